#pragma once

#include <QString>

class CMessage;

// What the message rows need of the core: who the current user is, a stored
// message by id, deleting one, and the state of a transfer. The chat window
// hands the view an object that answers these through the controller's
// window-facing interface; tests hand it a recording fake.
class IChatRowControl
{
public:
    virtual ~IChatRowControl() = default;

    virtual QString currentUserId() const = 0;
    // Fills the message of the conversation; false when there is none.
    virtual bool getMessage(CMessage& out, const QString& sessionId, const QString& messageId, int sessionKind) = 0;
    virtual bool deleteMessage(const QString& sessionId, const QString& messageId) = 0;
    // 2 queued or running, 0 finished, 1 failed, 3 no such transfer.
    virtual int transferState(const QString& transferId) = 0;
};
