#pragma once

#include "files/AccountFileEndpoint.h"
#include "network/http/IZUHttpTransfer.h"
#include "services/ServiceBase.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

class CFileInfo;
class CFileTransferList;
class CMessage;
class CZUHttpTransferMamager;
class IFileServerEndpoint;

// Sends a file in a chat: uploads it to the file server on its own transfer
// manager, then sends the "message" request (msgType 6) whose envelope id is
// the transfer id; the reply stores the file message. Failures and
// cancellations become prompt lines in the conversation, shown, not stored.
class CBusOfflineFileTransfer : public CServiceBase, public IZUHttpTransfer
{
public:
    // endpoint: where the file server is (null: the signed-in account's).
    explicit CBusOfflineFileTransfer(CBusinessObserverManager* bus, const IFileServerEndpoint* endpoint = nullptr);
    ~CBusOfflineFileTransfer() override;

    void setTransferList(CFileTransferList* list) { m_list = list; }

    // Starts uploading the record's local file (a file that does not open
    // ends at once with status -1 and a prompt).
    void upload(const CFileInfo& record);
    // Cancels the upload task of the record; it then finishes with 101.
    void cancelUpload(const CFileInfo& record);

    // The connection was lost, or the user cancels, while the record is
    // listed. Decides, against a finishing upload, who reports the record:
    // true when the upload has not yet handed its file message to the send
    // queue, so the caller reports the end (and the upload is cancelled
    // here, its own end reporting nothing); false when the message is
    // already queued and its reply or time-out decides.
    bool takeOverUploadEnd(const CFileInfo& record);

    // Stops the transfer manager's workers; no callback runs afterwards.
    void shutdown();

    bool onResponse(const QJsonObject& reply) override;

    void onProgress(const std::wstring& id, int percent) override;
    void onText(const std::wstring& id, const std::wstring& text) override;
    void onFinished(const std::wstring& id, int status, const std::wstring& text) override;

    // The prompt line of an upload that ended with that status (not 200/206).
    static std::wstring finishPrompt(const std::wstring& fileName, int status, const std::wstring& text);
    // The outgoing message of the record without attachment; callback as given.
    static void newOutgoingMessage(const CFileInfo& record, int callback, CMessage& out);
    // The file message of the record.
    static void newFileMessage(const CFileInfo& record, CMessage& out);
    // The summary a listed conversation's row shows while the file is sent.
    static std::wstring sendingSummary(const std::wstring& fileName);

private:
    // Posts the message with a prompt attachment carrying the text (not
    // stored); the conversation's row, when it still shows the file on its
    // way, shows the text instead.
    static void postPrompt(const CFileInfo& record, const std::wstring& text);
    void sendFileMessage(const CFileInfo& record);

    CFileTransferList* m_list = nullptr;
    CAccountFileEndpoint m_accountEndpoint;
    std::unique_ptr<CZUHttpTransferMamager> m_manager;
    // Whose turn it is to report a record when the connection drops while
    // its upload ends: ids whose message went to the send queue, and ids
    // already reported failed. Never locked together with the list.
    std::mutex m_stateLock;
    std::set<std::wstring> m_awaitingReply;
    std::set<std::wstring> m_failed;
};
