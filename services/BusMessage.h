#pragma once

#include "network/http/IZUHttpTransfer.h"
#include "services/ServiceBase.h"

#include <string>

class CCloudFile;
class CMessage;

// Chat messages: sending, read state, recall and the history pages. It is
// also the listener of the attachment transfers of the messages it sends.
class CBusMessage : public CServiceBase, public IZUHttpTransfer
{
public:
    // The page size of a history request.
    static constexpr int kHistoryPage = 10;

    CBusMessage() = default;
    explicit CBusMessage(CBusinessObserverManager* bus);
    ~CBusMessage() override;

    void sendText(const std::wstring& targetId, int conversationKind, const std::wstring& text, int callback,
        CMessage* message);
    void sendImage(const std::wstring& targetId, int conversationKind, const std::wstring& imagePath, int callback,
        CMessage* message);
    void sendFile(const std::wstring& targetId, int conversationKind, const std::wstring& filePath, int callback,
        CMessage* message);
    // Empty when the nudge went out, else why it did not.
    std::wstring sendShake(const std::wstring& targetId, int conversationKind, CMessage* message);
    void resendMessage(const CMessage& message);
    // Empty on success, else why the copy was not sent.
    std::wstring forwardMessage(CMessage* message, const std::wstring& targetId, int conversationKind);
    void sendFileInfoMessage(const std::wstring& targetId, int conversationKind, const CCloudFile& sharedFile);
    void sendBurnReceipt(const CMessage& message);
    void recallMessage(const std::wstring& conversationId, int conversationKind, const std::wstring& recalledId,
        CMessage* message);

    // Sends "read" {id, type}, clears the conversation's unread count and
    // posts module 8 with the conversation.
    void sendRead(const std::wstring& conversationId, int conversationKind);

    // A page of history older than the message (the newest page when the id
    // is empty); posts module 10. Runs on the controller's history worker.
    void loadHistory(const std::wstring& conversationId, int conversationKind, const std::wstring& fromMessageId);

    // Sends "listLastContact" {fromTime}.
    void requestLastContacts(double fromTime);

    bool onResponse(const QJsonObject& reply) override;

private:
    // After a login: the conversations that changed since the recent list's last time.
    void onLoginReply(const QJsonObject& reply);
};
