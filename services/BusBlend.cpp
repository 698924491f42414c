/*
 * Keeps the locally saved quick replies matched to the server's by comparing digests. An applied
 * login reply triggers a request carrying the local digest, and the answer replaces the saved
 * record only when its digest differs. An edit is saved first and sent second; its reply is
 * matched to the sent request by id, and the outcome is posted to the UI. The data centre can be
 * absent, so each use of it is guarded.
 */
#include "services/BusBlend.h"

#include "foundation/Log.h"
#include "model/QuickReply.h"
#include "model/store/DataCenter.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"

const QChar CBusBlend::kSeparator = QLatin1Char('|');
const QChar CBusBlend::kSeparatorStandIn = QChar(0xFF5C);

namespace {

QStringList splitPhrases(const QString& values)
{
    // Empty pieces are kept: an empty text is one empty phrase.
    return values.split(CBusBlend::kSeparator);
}

} // namespace

CBusBlend::CBusBlend(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusBlend::~CBusBlend()
{
    // Called while the object is still a CBusBlend; once the base destructor runs, virtual calls
    // no longer reach this onResponse.
    leaveBus();
}

void CBusBlend::requestQuickReplies()
{
    CQuickReply local;
    if (CDataCenter* data = dataCenter())
        data->loadQuickReplies(local);
    // Sent even without a data centre, then with the digest of a fresh record.
    sendRequest(ActionCode::quickReply, QJsonObject{{QStringLiteral("md5"), QString::fromStdWString(local.md5)}});
}

void CBusBlend::setQuickReply(const QStringList& phrases)
{
    QStringList cleaned;
    // Works on a copy, as replace() edits in place. The phrases "a|b" and "c" are joined as
    // "a｜b|c" and split back into two, not three.
    for (QString phrase : phrases)
        cleaned.append(phrase.replace(kSeparator, kSeparatorStandIn));
    if (CDataCenter* data = dataCenter()) {
        CQuickReply record;
        // Loaded first so that the record keeps its digest: only the phrases change here, and no
        // digest is computed on this side.
        data->loadQuickReplies(record);
        record.values = cleaned;
        data->saveQuickReplies(record);
    }
    sendRequest(ActionCode::setQuickReply, QJsonObject{{QStringLiteral("values"), cleaned.join(kSeparator)}});
}

bool CBusBlend::onResponse(const QJsonObject& reply)
{
    switch (actionFromName(reply.value(QStringLiteral("type")).toString())) {
    case ActionCode::login:
        onLoginReply(reply);
        break;
    case ActionCode::quickReply:
        onQuickReplyReply(reply);
        break;
    case ActionCode::setQuickReply:
        onSetQuickReplyReply(reply);
        break;
    default:
        break;
    }
    return true;
}

void CBusBlend::onLoginReply(const QJsonObject& reply)
{
    if (isAppliedLoginReply(reply))
        requestQuickReplies();
}

void CBusBlend::onQuickReplyReply(const QJsonObject& reply)
{
    CDataCenter* data = dataCenter();
    if (!checkReply(reply).empty() || !data)
        return;
    const QJsonValue md5 = replyData(reply, QStringLiteral("md5"));
    const QJsonValue values = replyData(reply, QStringLiteral("values"));
    // Missing or null values are accepted and read as empty text, which becomes one empty phrase.
    // The digest is required, because the record could not be compared without it.
    if (!md5.isString() || !(values.isString() || values.isUndefined() || values.isNull())) {
        writeErrorLogQ(QStringLiteral("快捷回复"), QStringLiteral("reply without md5 or with values that are no text"));
        return;
    }
    CQuickReply record;
    data->loadQuickReplies(record);
    // An equal digest ends here, even if the reply carries phrases, and spares a save.
    if (md5.toString().toStdWString() == record.md5)
        return;
    // Phrases and digest are written together, so the digest never claims
    // phrases that were not saved.
    record.md5 = md5.toString().toStdWString();
    record.values = splitPhrases(values.toString());
    data->saveQuickReplies(record);
}

void CBusBlend::onSetQuickReplyReply(const QJsonObject& reply)
{
    const std::wstring error = replyError(reply);
    if (!error.empty()) {
        // The edit saved by setQuickReply is not taken back; the UI only learns the error text.
        postUi(UiNotifyModule::QuickReplies, UiNotifyResult::Failed, std::wstring(), error);
        return;
    }
    CDataCenter* data = dataCenter();
    CQuickReply record;
    if (data)
        data->loadQuickReplies(record);
    CMessageQueue* queue = messageQueue();
    // The phrases are taken from the request that was sent, not from the reply. A missing queue
    // gives an empty object and is treated like a late reply.
    const QJsonObject request =
        queue ? queue->findRequest(reply.value(QStringLiteral("id")).toString().toStdWString()) : QJsonObject();
    if (request.isEmpty()) {
        // A late success: the request is gone, but the saved phrases already
        // hold the edit it confirms.
        writeLogQ(QStringLiteral("快捷回复"), QStringLiteral("late reply; the saved phrases stay"));
    } else {
        record.values = splitPhrases(
            request.value(QStringLiteral("data")).toObject().value(QStringLiteral("values")).toString());
        if (data)
            data->saveQuickReplies(record);
    }
    // Posted for a late reply too, with the phrases loaded above, so the UI gets a record in
    // either case.
    postUi(UiNotifyModule::QuickReplies, UiNotifyResult::Succeeded, std::wstring(), std::wstring(), &record);
}
