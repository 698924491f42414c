#include "network/BusinessBase.h"

#include "network/MessageQueue.h"

#include "foundation/IdUtil.h"
#include "foundation/Log.h"
#include "foundation/Redact.h"
#include "foundation/StringUtil.h"

#include <QJsonArray>
#include <QJsonDocument>

CBusinessBase::CBusinessBase() = default;

CBusinessBase::CBusinessBase(CBusinessObserverManager* bus)
    : CBusinessObserver(bus)
{
}

CBusinessBase::~CBusinessBase()
{
    leaveBus();
}

MessageEnvelope CBusinessBase::makeEnvelope(ActionCode code, EnvelopeAction action)
{
    QJsonObject envelope;
    envelope.insert(QLatin1String("type"), actionNameQ(code));
    envelope.insert(QLatin1String("action"), actionWordQ(action));
    envelope.insert(QLatin1String("id"), QString::fromStdWString(newRequestId()));
    return envelope;
}

std::wstring CBusinessBase::newRequestId()
{
    return newLocalId();
}

std::wstring CBusinessBase::checkReply(const QJsonObject& reply)
{
    if (reply.isEmpty()) {
        writeErrorLogUtf8(std::string(), redactSecretsUtf8(jsonToUtf8(reply)));
        return L"服务器返回数据为空！！";
    }
    std::wstring error = replyError(reply);
    if (!error.empty())
        return error;
    if (reply.value(QLatin1String("data")).isObject())
        return std::wstring();
    writeErrorLogUtf8(std::string(), redactSecretsUtf8(jsonToUtf8(reply)));
    return L"服务器返回数据为空！";
}

std::wstring CBusinessBase::replyError(const QJsonObject& reply)
{
    if (reply.value(QLatin1String("code")).toString() == QLatin1String("0000"))
        return std::wstring();
    QString reason = reply.value(QLatin1String("msg")).toString();
    if (reason.isEmpty())
        reason = QStringLiteral("未知错误！");
    writeLogUtf8(reason.toStdString(), redactSecretsUtf8(jsonToUtf8(reply)));
    return reason.toStdWString();
}

QJsonValue CBusinessBase::replyData(const QJsonObject& reply, const QString& key)
{
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (!data.isObject())
        return QJsonValue(QJsonValue::Null);
    return data.toObject().value(key);
}

namespace {

// One text per JSON value, so that values of one kind compare by value and a
// missing member equals the empty text.
QString comparableText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

} // namespace

bool CBusinessBase::replyMatches(const QJsonObject& reply, const QString& key) const
{
    const QString a = comparableText(replyData(reply, key));
    QJsonObject request;
    if (CMessageQueue* queue = messageQueue())
        request = queue->findRequest(reply.value(QLatin1String("id")).toString().toStdWString());
    const QString b = comparableText(replyData(request, key));
    return a == b;
}

CMessageQueue* CBusinessBase::messageQueue() const
{
    return m_queue ? m_queue : CMessageQueue::current();
}

std::wstring joinWithComma(std::list<std::wstring>& items)
{
    std::wstring joined;
    bool first = true;
    while (!items.empty()) {
        if (!first)
            joined += L',';
        first = false;
        joined += items.front();
        items.pop_front();
    }
    return joined;
}
