/*
 * Builds the envelopes services send, judges the replies they get back and turns those replies
 * into log lines. checkReply first lets replyError look at the code and then asks for a data
 * object; both log what they turn down through replyForLog, which prints the head fields
 * separately and may blank the texts in the rest. replyMatches compares a reply with the request
 * still held in flight by the send queue, so it gives a real comparison only until that request is
 * retired.
 */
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
    // Leaves the bus while this part of the object still exists. The base destructor calls
    // leaveBus again, which then finds no bus and does nothing.
    leaveBus();
}

// A code without a name, such as unnamed19 or None, gives an envelope whose type is the empty
// text.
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

namespace {

// How much of each head field of a reply goes to the log.
constexpr size_t kLoggedHeadBytes = 64;
constexpr size_t kLoggedMsgBytes = 200;

// Replies whose data carry what people wrote or sent: chat messages and
// their history, the last message of each conversation, file names, quick
// replies and circle posts.
bool carriesWhatPeopleWrote(ActionCode code)
{
    switch (code) {
    case ActionCode::quickReply:
    case ActionCode::setQuickReply:
    case ActionCode::unread:
    case ActionCode::listMessage:
    case ActionCode::ackMessage:
    case ActionCode::getMessage:
    case ActionCode::message:
    case ActionCode::file:
    case ActionCode::offlineFile:
    case ActionCode::removeMessage:
    case ActionCode::listLastContact:
    case ActionCode::listFreqContact:
    case ActionCode::listGroupFile:
    case ActionCode::cloudFolder:
    case ActionCode::listCloudFolder:
    case ActionCode::listCloudFile:
    case ActionCode::pushCloudFile:
    case ActionCode::suggestion:
    case ActionCode::circleNews:
    case ActionCode::circleMyNews:
    case ActionCode::circleMyMessage:
        return true;
    default:
        return false;
    }
}

// Ids stay, so a log still tells which message or file went where.
bool keepsText(const QString& key)
{
    // The ending is compared with its case: the text under "groupId" stays, the one under
    // "groupid" is blanked.
    return key == QLatin1String("id") || key.endsWith(QLatin1String("Id")) || key == QLatin1String("attachExt");
}

// Walks the value recursively and returns a changed copy. Texts become empty while keys, numbers,
// booleans and nulls stay, so the shape can still be read: {"id":"q1","text":"hi","size":3}
// becomes {"id":"q1","text":"","size":3}.
QJsonValue blankTexts(const QJsonValue& value, const QString& key)
{
    switch (value.type()) {
    case QJsonValue::String:
        return keepsText(key) ? value : QJsonValue(QString());
    case QJsonValue::Object: {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = blankTexts(it.value(), it.key());
        return object;
    }
    case QJsonValue::Array: {
        // Elements have no key of their own and get the empty one, so a plain text in an array is
        // blanked even when the array's key ends in "Id". Objects in the array still keep their
        // own ids.
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = blankTexts(*it, QString());
        return array;
    }
    default:
        return value;
    }
}

// A head field as the log shows it: a text or number cut short, anything
// else by its kind only.
std::string headField(const QJsonValue& value, size_t maxBytes)
{
    switch (value.type()) {
    case QJsonValue::String:
        return peerLineForLog(value.toString().toStdString(), maxBytes);
    case QJsonValue::Double:
        // With 17 significant digits a large whole number is written out, 1234567890123 for
        // instance, where the default of six would give 1.23457e+12.
        return QString::number(value.toDouble(), 'g', 17).toStdString();
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::Object:
        return "(object)";
    case QJsonValue::Array:
        return "(array)";
    case QJsonValue::Null:
        return "null";
    // A member that is missing ends as "(none)", which the log thereby tells apart from an
    // explicit null.
    case QJsonValue::Undefined:
        break;
    }
    return "(none)";
}

} // namespace

std::string replyForLog(const QJsonObject& reply)
{
    const QJsonValue type = reply.value(QLatin1String("type"));
    std::string line = "type " + headField(type, kLoggedHeadBytes) + ", id "
        + headField(reply.value(QLatin1String("id")), kLoggedHeadBytes) + ", code "
        + headField(reply.value(QLatin1String("code")), kLoggedHeadBytes) + ", msg "
        + headField(reply.value(QLatin1String("msg")), kLoggedMsgBytes);
    // Works on a copy without the head fields, so they are not printed twice. "action" is taken
    // out too, although the line does not show it.
    QJsonObject rest = reply;
    for (const char* head : {"type", "action", "id", "code", "msg"})
        rest.remove(QLatin1String(head));
    if (rest.isEmpty())
        return line;
    if (carriesWhatPeopleWrote(actionFromName(type.toString())))
        rest = blankTexts(rest, QString()).toObject();
    return line + ", " + peerReplyForLog(jsonToUtf8(rest));
}

// The order decides which reason the user sees. An empty reply is caught before replyError would
// call it an unknown error, and a refused reply gives its own msg even when it has no data either.
std::wstring CBusinessBase::checkReply(const QJsonObject& reply)
{
    if (reply.isEmpty()) {
        writeErrorLogUtf8("回复", "empty reply");
        return L"服务器返回数据为空！！";
    }
    std::wstring error = replyError(reply);
    if (!error.empty())
        return error;
    if (reply.value(QLatin1String("data")).isObject())
        return std::wstring();
    writeErrorLogUtf8("回复", "no data object: " + replyForLog(reply));
    return L"服务器返回数据为空！";
}

std::wstring CBusinessBase::replyError(const QJsonObject& reply)
{
    // toString gives an empty text for anything but a JSON string, so a code sent as the number 0
    // counts as a failure.
    if (reply.value(QLatin1String("code")).toString() == QLatin1String("0000"))
        return std::wstring();
    QString reason = reply.value(QLatin1String("msg")).toString();
    if (reason.isEmpty())
        reason = QStringLiteral("未知错误！");
    // The reason travels in the line (cut short), not as its tag.
    writeLogUtf8("回复", "refused: " + replyForLog(reply));
    return reason.toStdWString();
}

QJsonValue CBusinessBase::replyData(const QJsonObject& reply, const QString& key)
{
    // An empty reply may be passed: its "data" is undefined, hence no object, and the answer is
    // null. replyMatches relies on this when it has no request.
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
    // Values of different kinds can come out equal: the number 5 and the text "5" both give 5, and
    // null gives the same empty text as a missing member. Objects compare regardless of the order
    // their members arrived in, since QJsonObject keeps its keys sorted.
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

// To be called from a handler: the dispatcher takes the request out of the queue once all
// observers have seen the reply. Without a queue the request stays empty, and only a reply whose
// member is missing, null or empty matches.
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
    // Looked up at each call, so a queue that becomes the current one after this service was built
    // is still found.
    return m_queue ? m_queue : CMessageQueue::current();
}

std::wstring joinWithComma(std::list<std::wstring>& items)
{
    std::wstring joined;
    // A flag, not a test for an empty result, decides on the comma, so empty items keep their
    // place: "", "a" gives ",a" and "a", "", "b" gives "a,,b".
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
