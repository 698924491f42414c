/*
 * Drives one transfer between three sides: the engine's callbacks, the "ICE" messages on the bus
 * and the owner that gets the result. Once the relay is reached, the local candidate goes to the
 * peer; the peer's own message supplies its candidate and, on the receiving side, starts the
 * download. The local path and the receiving flag must therefore be set before that message
 * arrives. Data is received under a temporary name and renamed on success.
 */
#include "files/OnlineFile.h"

#include "foundation/Log.h"
#include "network/ActionCode.h"
#include "network/http/HttpClient.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>
#include <utility>

COnlineFile::COnlineFile(CBusinessObserverManager* bus, std::wstring fileId, std::wstring peerId,
    FileInterface* owner, const TurnSettings& turn)
    : CServiceBase(bus)
    , m_fileId(std::move(fileId))
    , m_peerId(std::move(peerId))
    , m_engine(std::make_unique<CP2P>(this))
    , m_owner(owner)
{
    // Started in the body because m_owner is initialized after m_engine; a callback during the
    // connect already finds it set.
    m_engine->connectTurn(turn);
}

COnlineFile::~COnlineFile()
{
    // Leaves the bus while the members still exist, since onRequest reads m_fileId and uses
    // m_engine.
    leaveBus();
}

std::wstring COnlineFile::iceData(const std::wstring& info, bool failed) const
{
    const QJsonObject data{{QStringLiteral("fileId"), QString::fromStdWString(m_fileId)},
        {QStringLiteral("info"), QString::fromStdWString(info)}, {QStringLiteral("isfail"), failed}};
    return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)).toStdWString();
}

// The payload travels as JSON text inside the JSON request, which is why onRequest parses a second
// time.
void COnlineFile::sendIce(const std::wstring& info, bool failed)
{
    sendRequest(ActionCode::ICE,
        QJsonObject{{QStringLiteral("targetId"), QString::fromStdWString(m_peerId)},
            {QStringLiteral("data"), QString::fromStdWString(iceData(info, failed))}});
}

void COnlineFile::reportResult(int code, const std::wstring& text)
{
    if (m_owner)
        m_owner->onTransferResult(m_fileId, code, text);
}

bool COnlineFile::onRequest(const QJsonObject& push)
{
    if (actionFromName(push.value(QStringLiteral("type")).toString()) != ActionCode::ICE)
        return true;
    const QJsonValue dataValue = push.value(QStringLiteral("data"));
    if (!dataValue.isObject())
        return true;
    const QString text = dataValue.toObject().value(QStringLiteral("data")).toString();
    // Text that does not parse gives an empty object, whose fileId reads as an empty string and
    // fails the check below for any non-empty m_fileId.
    const QJsonObject ice = QJsonDocument::fromJson(text.toUtf8()).object();
    if (ice.value(QStringLiteral("fileId")).toString().toStdWString() != m_fileId)
        return true;
    if (ice.value(QStringLiteral("isfail")).toBool()) {
        reportResult(6, L"发送方出现异常!");
        return true;
    }
    // The candidate is handed over before receiving starts, as the engine needs to know the peer
    // first.
    m_engine->setPeerCandidate(ice.value(QStringLiteral("info")).toString().toStdWString());
    // "a.txt" is received as "a.txt.zutemp". placeReceivedFile builds the same name from
    // CHttpClient::kTempSuffix, so the two suffixes must agree.
    if (m_receiving)
        m_engine->receiveFile(m_localPath + L"." + L"zutemp");
    return true;
}

void COnlineFile::onTurnConnected(const std::wstring& text, int result)
{
    if (result == 1) {
        writeLog(L"P2P-连接turnServer成功", text);
        sendIce(m_engine->localCandidate(), false);
        return;
    }
    writeLog(L"P2P-连接turnServer失败", text);
    // sendIce still uses this object after the report, so the owner must not delete it inside
    // onTransferResult. The failed flag makes the peer report code 6 on its side.
    reportResult(1, L"连接文件服务器异常");
    sendIce(std::wstring(), true);
}

void COnlineFile::onPeerConnected(const std::wstring& text, int result)
{
    if (result == 1) {
        writeLog(L"P2P-连接终端成功", text);
        return;
    }
    writeLog(L"P2P-连接P2P终端失败", text);
    reportResult(2, L"建立P2P通道异常");
    sendIce(std::wstring(), true);
}

void COnlineFile::onProgress(const std::wstring&, std::int64_t total, std::int64_t done)
{
    if (m_owner)
        m_owner->onTransferProgress(m_fileId, total, done);
}

bool COnlineFile::placeReceivedFile()
{
    const QByteArray target = QFile::encodeName(QString::fromStdWString(m_localPath));
    // The temporary file lies in the target's own folder, so the rename does not cross file
    // systems.
    const QByteArray temporary = target + CHttpClient::kTempSuffix;
    // rename() replaces the old file in one step, or leaves it untouched.
    return !target.isEmpty() && std::rename(temporary.constData(), target.constData()) == 0;
}

// Maps engine results to owner codes: 2 becomes 0, 3 becomes 6, 4 becomes 3, and any other value
// becomes 6 without a text.
void COnlineFile::onTransferDone(const std::wstring& text, int result)
{
    switch (result) {
    case P2PSucceeded:
        writeLog(L"P2P-文件传输成功", text);
        // Only the receiver has a temporary file to move. Success is reported after the move, so
        // code 0 means that the file is at its local path.
        if (m_receiving && !placeReceivedFile()) {
            writeErrorLog(L"P2P-文件传输失败", L"received file could not be put in place");
            reportResult(6, L"请检查网络是否异常!");
            return;
        }
        reportResult(0, std::wstring());
        return;
    case P2PFailed:
        writeLog(L"P2P-文件传输失败", text);
        reportResult(6, L"请检查网络是否异常!");
        return;
    case P2PCancelled:
        writeLog(L"P2P-文件传输取消", text);
        reportResult(3, std::wstring());
        return;
    default:
        writeLog(L"P2P-文件传输失败", text);
        reportResult(6, std::wstring());
        return;
    }
}
