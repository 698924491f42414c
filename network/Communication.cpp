#include "network/Communication.h"

#include "network/BusinessObserver.h"
#include "network/BusinessObserverManager.h"
#include "network/SessionCipher.h"
#include "network/WireCodec.h"

#include "foundation/Log.h"
#include "foundation/Redact.h"
#include "foundation/StringUtil.h"

#include <algorithm>

namespace {

// The text of a line for the log: without its line end and the sender's
// cipher padding (control bytes at the end). The log front ends blank every
// secret before anything is written.
std::string forLog(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) < 0x20)
        --end;
    return text.substr(0, end);
}

// At most this much of an undecipherable line goes to the log.
constexpr size_t kLoggedGarbageBytes = 512;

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
    {
        std::lock_guard<std::mutex> lock(m_keyMutex);
        m_key = utf8;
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

std::string CCommunication::sessionKeyUtf8() const
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    return m_key;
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
}

void CCommunication::post(const QJsonObject& object, int kind)
{
    CBusinessObserverManager* bus = m_bus ? m_bus : CBusinessObserverManager::current();
    if (bus)
        bus->post(object, kind);
}

void CCommunication::onState(int state)
{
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
    const CLineFramer::Result result =
        m_framer.feed(data, size, [this](const std::string& line) { handleLine(line); });
    if (result == CLineFramer::Result::Overflow) {
        writeErrorLogUtf8("接收", "一行超过" + std::to_string(m_framer.maxLineBytes()) + "字节仍无行尾，关闭连接");
        CSocketClient::disconnect();
    }
}

void CCommunication::handleLine(const std::string& line)
{
    ReceivedLine received = decodeReceivedLine(line, sessionKeyUtf8());
    switch (received.kind) {
    case ReceivedLine::Kind::KeepAlive:
        keepAlive();
        return;
    case ReceivedLine::Kind::Undecipherable: {
        std::string shown = line.substr(0, kLoggedGarbageBytes);
        if (line.size() > kLoggedGarbageBytes)
            shown += "…(" + std::to_string(line.size()) + " bytes)";
        writeLogUtf8("无法解密", forLog(shown));
        return;
    }
    case ReceivedLine::Kind::Envelope:
        break;
    }
    writeLogUtf8("接收", forLog(received.text));
    const std::string ack = ackForServerRequest(received.object);
    if (!ack.empty())
        sendUtf8(ack);
    post(received.object, BusinessNotifyKind::Received);
}

bool CCommunication::keepAlive()
{
    return sendUtf8(std::string());
}

bool CCommunication::send(const std::wstring& text)
{
    return sendUtf8(wstringToUtf8(text));
}

bool CCommunication::sendUtf8(const std::string& utf8)
{
    const std::string shown = redactSecretsUtf8(utf8);
    writeLogUtf8("发送", shown);
    std::string line = utf8;
    const std::string key = sessionKeyUtf8();
    if (!line.empty() && !key.empty()) {
        if (!isUsableDesKey(key)) {
            writeErrorLogUtf8("加密", "会话密钥无效，不发送");
            return false;
        }
        line = desEncryptBase64(utf8, key);
        if (line.empty()) {
            writeErrorLogUtf8("加密", "加密失败，不发送");
            return false;
        }
        // The cipher text of a line that carried a secret is that secret
        // under a key that crossed the wire in the clear: log its size only.
        if (shown != utf8)
            writeLogUtf8("加密", std::to_string(line.size()) + " bytes");
        else
            writeLogUtf8("加密", line);
    }
    line += "\r\n";
    return write(line);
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
