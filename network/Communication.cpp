#include "network/Communication.h"

#include "network/BusinessObserver.h"
#include "network/BusinessObserverManager.h"
#include "network/SessionCipher.h"
#include "network/WireCodec.h"

#include "foundation/Log.h"
#include "foundation/Redact.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstring>

namespace {

// An id is looked for in at most this much of a line that is not read.
constexpr size_t kIdSearchBytes = 512;

} // namespace

CCommunication::CCommunication(CBusinessObserverManager* bus)
    : m_bus(bus)
{
}

CCommunication::~CCommunication()
{
    // The reader calls into this object: it ends before anything here goes.
    shutdown();
}

void CCommunication::connectServer(const std::wstring& host, int port)
{
    connectTo(wstringToUtf8(host), port);
}

void CCommunication::disconnect()
{
    // The close request comes first: from then on writes fail, so no line
    // can slip out in plain text once the key is gone.
    CSocketClient::disconnect();
    setSessionKey(std::wstring());
}

bool CCommunication::setSessionKey(const std::wstring& key)
{
    const std::string utf8 = wstringToUtf8(key);
    auto cipher = std::make_shared<const CDesCipher>(utf8);
    {
        std::lock_guard<std::mutex> lock(m_keyMutex);
        m_key = utf8;
        m_cipher = std::move(cipher);
    }
    if (!utf8.empty() && !isUsableDesKey(utf8)) {
        writeErrorLogUtf8("会话密钥", "密钥不足8字节，拒绝使用");
        return false;
    }
    return true;
}

bool CCommunication::hasSessionKey() const
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    return !m_key.empty();
}

std::shared_ptr<const CDesCipher> CCommunication::sessionCipher() const
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    if (!m_cipher)
        return std::make_shared<const CDesCipher>();
    return m_cipher;
}

void CCommunication::setTicket(const std::wstring& ticket, const std::wstring& mac)
{
    std::lock_guard<std::mutex> lock(m_sideMutex);
    m_ticket = ticket;
    m_mac = mac;
}

void CCommunication::setHttpServer(const std::wstring& host, int port)
{
    std::lock_guard<std::mutex> lock(m_sideMutex);
    m_httpHost = host;
    m_httpPort = port;
}

void CCommunication::setHttpGet(HttpGet get)
{
    std::lock_guard<std::mutex> lock(m_sideMutex);
    m_httpGet = std::move(get);
}

void CCommunication::setMaxLineBytes(size_t bytes)
{
    m_maxLine.store(bytes);
}

void CCommunication::onConnectionStarting()
{
    // Every connection starts in plain text and from an empty buffer: a
    // partial line left by a lost connection must not be glued to the first
    // line of the next one.
    setSessionKey(std::wstring());
    m_framer = CLineFramer(m_maxLine.load());
    m_lineDropped = false;
    m_linesLeft = 0;
    m_closeAsked = false;
}

CBusinessObserverManager* CCommunication::bus() const
{
    return m_bus ? m_bus : CBusinessObserverManager::current();
}

void CCommunication::post(const QJsonObject& object, int kind)
{
    if (CBusinessObserverManager* b = bus())
        b->post(object, kind);
}

void CCommunication::onState(int state)
{
    // What the ended connection still had to count goes to the log now.
    if (state != SocketState::Connected) {
        m_keepAlives.flush();
        m_acks.flush();
        m_droppedLines.flush();
    }
    // The dispatcher may hand a notice on after a later connection began:
    // the notice names its connection, so a late "lost" of an old one is
    // not taken for the new one.
    const QJsonObject about{{QStringLiteral("connection"), static_cast<double>(readerGeneration())}};
    switch (state) {
    case SocketState::Connected:
        post(about, BusinessNotifyKind::Connected);
        break;
    case SocketState::ConnectFailed:
    case SocketState::Closed:
        post(about, BusinessNotifyKind::ConnectionLost);
        break;
    case 1:
    case 3:
    case SocketState::NotConnected:
        post(about, BusinessNotifyKind::OtherState);
        break;
    default:
        break;
    }
}

void CCommunication::onData(const char* data, size_t size)
{
    // One look at the key for the whole chunk.
    m_chunkCipher = sessionCipher();
    m_inChunk = true;
    const CLineFramer::Result result =
        m_framer.feed(data, size, [this](std::string& line) { handleLineInChunk(line); });
    m_inChunk = false;
    m_chunkCipher.reset();
    finishChunk();
    closeAfterLostLines(result == CLineFramer::Result::Refused);
}

void CCommunication::closeAfterLostLines(bool overlong)
{
    if (m_closeAsked || !(overlong || m_lineDropped))
        return;
    m_closeAsked = true;
    // No line of the protocol comes near the limit: a peer that goes on
    // past it is not read to the line's end (it may never come).
    if (overlong) {
        writeErrorLogUtf8("接收", "一行超过" + std::to_string(m_framer.maxLineBytes()) + "字节，关闭连接");
    } else {
        // The lines before it are acknowledged and handed on by now.
        writeErrorLogUtf8("接收",
            "a line that could not be read may have held a message: the connection is closed, and the login "
            "again catches up on it and on the "
                + std::to_string(m_linesLeft) + " lines read after it");
    }
    closeServedConnection();
}

void CCommunication::handleLine(const std::string& line)
{
    std::string taken = line;
    if (m_inChunk) {
        handleLineInChunk(taken);
        return;
    }
    m_chunkCipher = sessionCipher();
    handleLineInChunk(taken);
    m_chunkCipher.reset();
    finishChunk();
    closeAfterLostLines(false);
}

void CCommunication::handleLineInChunk(std::string& line)
{
    // The connection ends at a line that could not be read, as if it had
    // been cut just before it: what came after it comes again, in order,
    // with the pull after the login again. Stored now, it would lie above
    // the gap the dropped line leaves, and that pull starts above what is
    // stored.
    if (m_lineDropped) {
        ++m_linesLeft;
        return;
    }
    // A keep-alive is answered with a bare CR LF; counted, not logged one
    // by one (a flood of them must cost little).
    if (line.size() == 2 && line[0] == '\r' && line[1] == '\n') {
        m_answers += "\r\n";
        ++m_keepAlivesInChunk;
        return;
    }
    // No line of the protocol holds a zero byte: such a line is dropped,
    // and the lines around it are read as usual. Zero bytes before a line's
    // first byte (after the CR LF of the one before, or a read of zero bytes
    // alone) belong to no line and are skipped; only zero bytes and CR LF
    // make no keep-alive.
    if (const void* zero = std::memchr(line.data(), 0, line.size())) {
        const size_t start = line.find_first_not_of('\0');
        if (zero == line.data() && start != std::string::npos && line.compare(start, std::string::npos, "\r\n") != 0) {
            line.erase(0, start);
            handleLineInChunk(line);
            return;
        }
        dropLine("无法读取", line.substr(0, kIdSearchBytes), line.size(), "holding a zero byte");
        return;
    }
    // The line's bytes become its text: what a dropped line's log needs of
    // them is kept first.
    const size_t size = line.size();
    const std::string start = line.substr(0, kIdSearchBytes);
    ReceivedLine received = readReceivedLine(line, *m_chunkCipher);
    switch (received.kind) {
    case ReceivedLine::Kind::KeepAlive:
        m_answers += "\r\n";
        ++m_keepAlivesInChunk;
        return;
    case ReceivedLine::Kind::Undecipherable:
        dropLine("无法解密", start, size, "not enciphered with the session key");
        return;
    case ReceivedLine::Kind::Envelope:
        break;
    }
    if (!received.head.object) {
        dropLine("无法读取", received.text, size, "no JSON object");
        return;
    }
    // Cut and escaped: a peer must not be able to fill the disk or write
    // raw control bytes into the log.
    writeLogUtf8Redacted("接收", peerLineForLog(received.text));
    if (received.repaired)
        writeLogUtf8Redacted("接收",
            "not well-formed UTF-8, read with replacement characters: id "
                + peerLineForLog(envelopeIdInText(received.text), 64));
    // The reader only deciphers and acknowledges: the dispatcher reads the
    // object. A head it cannot read as it stands (escapes, a name twice) is
    // read here, so the acknowledgement is always the object's own.
    std::string ack;
    CBusinessObserverManager::Received item;
    if (received.head.plain) {
        ack = ackForEnvelopeHead(received.head);
        item.text = std::move(received.text);
    } else {
        item.object = parseJsonObjectUtf8(received.text);
        if (item.object.isEmpty()) {
            dropLine("无法读取", received.text, size, "no JSON object");
            return;
        }
        ack = ackForServerRequest(item.object);
    }
    // The acknowledgement follows from the line logged above: it is
    // counted, not logged one by one.
    ++(ack.empty() ? m_othersInChunk : m_pushesInChunk);
    std::string wire;
    if (!ack.empty() && prepareLine(ack, wire, false)) {
        m_answers += wire;
        ++m_acksInChunk;
    }
    m_received.push_back(std::move(item));
}

void CCommunication::dropLine(const char* tag, const std::string& idSource, size_t size, const std::string& reason)
{
    m_lineDropped = true;
    // A line that names an id may be a lost request of the server: that is
    // an error, always written. A flood of other bad lines is logged one by
    // one only at its start, then summed up. What a line holds is never
    // logged: it may be what someone wrote.
    const std::string id = envelopeIdInText(idSource);
    const std::string what = " (" + reason + "), " + std::to_string(size) + " bytes";
    if (!id.empty())
        writeErrorLogUtf8(tag, "dropped the line of id " + peerLineForLog(id, 64) + what);
    else if (m_droppedLines.count())
        writeLogUtf8(tag, "dropped a line" + what);
}

void CCommunication::finishChunk()
{
    m_lastChunkPushedOnly = m_pushesInChunk > 0 && m_othersInChunk == 0;
    m_pushesInChunk = 0;
    m_othersInChunk = 0;
    if (m_keepAlivesInChunk > 0) {
        m_keepAlives.count(m_keepAlivesInChunk);
        m_keepAlivesInChunk = 0;
    }
    if (!m_answers.empty()) {
        if (!write(m_answers) && m_acksInChunk > 0)
            writeErrorLogUtf8("发送",
                std::to_string(m_acksInChunk) + " acknowledgements of the lines received last could not be written");
        m_answers.clear();
    }
    if (m_acksInChunk > 0) {
        m_acks.count(m_acksInChunk);
        m_acksInChunk = 0;
    }
    if (m_received.empty())
        return;
    if (CBusinessObserverManager* b = bus())
        b->postReceived(m_received);
    m_received.clear();
}

bool CCommunication::keepAlive()
{
    return sendUtf8(std::string());
}

bool CCommunication::send(const std::wstring& text)
{
    return sendUtf8(wstringToUtf8(text));
}

bool CCommunication::prepareLine(const std::string& utf8, std::string& wire, bool logged)
{
    if (utf8.empty()) {
        // A keep-alive answer: counted, not logged one by one.
        m_keepAlives.count();
        wire = "\r\n";
        return true;
    }
    const std::string shown = logged ? redactSecretsUtf8(utf8) : std::string();
    if (logged)
        writeLogUtf8Redacted("发送", shown);
    const std::shared_ptr<const CDesCipher> cipher = sessionCipher();
    if (!cipher->hasKey()) {
        wire = utf8 + "\r\n";
        return true;
    }
    if (!cipher->isUsable()) {
        writeErrorLogUtf8("加密", "会话密钥无效，不发送");
        return false;
    }
    wire = cipher->encryptBase64(utf8);
    if (wire.empty()) {
        writeErrorLogUtf8("加密", "加密失败，不发送");
        return false;
    }
    // The cipher text of a line that carried a secret or what someone wrote
    // is that text under a key that crossed the wire in the clear: log its
    // size only.
    // Base64 holds neither quotes nor separators: nothing in it to blank.
    if (logged && shown != utf8)
        writeLogUtf8Redacted("加密", std::to_string(wire.size()) + " bytes");
    else if (logged)
        writeLogUtf8Redacted("加密", wire);
    wire += "\r\n";
    return true;
}

bool CCommunication::sendUtf8(const std::string& utf8)
{
    std::string wire;
    return prepareLine(utf8, wire) && write(wire);
}

std::wstring CCommunication::askUrl(const std::wstring& param) const
{
    std::wstring oneLine = param;
    oneLine.erase(std::remove(oneLine.begin(), oneLine.end(), L'\n'), oneLine.end());
    std::lock_guard<std::mutex> lock(m_sideMutex);
    // Ticket and MAC are encoded as well: a value holding "&" or "#" must not
    // add parameters or cut the URL short.
    return L"https://" + m_httpHost + L":" + std::to_wstring(m_httpPort) + L"/base/ask.do?ticket="
        + percentEncode(m_ticket) + L"&mac=" + percentEncode(m_mac) + L"&param=" + percentEncode(oneLine);
}

bool CCommunication::ask(const std::wstring& param, std::wstring& reply)
{
    reply.clear();
    if (m_sideCancelled.load()) {
        writeLogUtf8("请求", "cancelled: the client is shutting down");
        return false;
    }
    writeLogUtf8("请求的参数", redactSecretsUtf8(wstringToUtf8(param)));
    const std::wstring url = askUrl(param);
    writeLogUtf8("请求", redactSecretsUtf8(wstringToUtf8(url)));
    HttpGet get;
    {
        std::lock_guard<std::mutex> lock(m_sideMutex);
        get = m_httpGet;
    }
    reply.clear();
    const int result = get ? get(url, reply) : -1;
    // Replies hold whole history pages and search results: the log keeps
    // their size, type and code, not what people wrote.
    const QJsonObject parsed = parseJsonObject(reply);
    writeLogUtf8("返回",
        std::to_string(wstringToUtf8(reply).size()) + " bytes, type "
            + redactSecretsUtf8(parsed.value(QStringLiteral("type")).toString().left(64).toStdString()) + ", code "
            + redactSecretsUtf8(parsed.value(QStringLiteral("code")).toString().left(16).toStdString()));
    return result == 0;
}
