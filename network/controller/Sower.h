#pragma once

#include "foundation/LocalEnvironment.h"
#include "network/CThread.h"
#include "network/controller/DeploymentSettings.h"
#include "platform/TokenCertificates.h"
#include "network/controller/api/IWindowControls.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CBusFacade;
class CBusinessObserverManager;
class CCloudFile;
class CCommunication;
class CDataCenter;
class CDepartment;
class CFileInfo;
class CGroup;
class CHello;
class CMessage;
class CMessageQueue;
class CPhoto;
class CSession;
class CTransferObserverManager;
class CUIObserverManager;
class CUser;
class RequestMessageInfo;

// Reads the identities of the USB key into the list; the empty text on
// success, otherwise the reason to show (UTF-8).
using TokenCertificateReader = std::function<std::string(std::list<TokenIdentity>& identities)>;

// How the core is built: where the local data lives and which settings it
// starts from. The defaults are the product's.
struct CSowerOptions
{
    CLocalEnvironmentOptions environment;
    // The deployment settings file; empty: "deployment.ini" in the data root.
    QString deploymentFile;
};

// The controller: the one object through which every window reaches the
// business layer, through the area interfaces of IWindowControls. It builds the process-wide network core, owns the facade
// with every service, loads pages of history on a worker of its own, and
// stops every worker at the end of the program.
//
// Every operation runs on the caller's thread, the GUI thread; those that
// send a request return before the reply, whose result arrives as a UI
// notification.
class CSower : public CThread,
               public IWindowControls,
               public IAccountControl,
               public IContactsControl,
               public IChatControl,
               public IFilesControl,
               public IExtrasControl
{
public:
    // The conversation kind whose history exists only locally.
    static constexpr int kLocalHistoryLimit = 50;

    CSower();
    // Stops every worker, then frees the core in the reverse order of its
    // creation. The process-wide controller is never destroyed.
    ~CSower() override;

    // ---- start-up, history worker and shutdown --------------------------------

    // Builds the core once, on the GUI thread (an application object must
    // exist). A second call does nothing and answers false.
    bool init(const CSowerOptions& options = CSowerOptions());
    bool isInitialised() const { return m_facade != nullptr; }
    // Stops every worker thread of the core: the login and its reconnect
    // loop, the history worker, the services' workers and task threads, the
    // socket reader, the dispatcher, the time-out watch and the send queue.
    // Called once at the end of main; the objects stay allocated.
    void shutdown() override;
    // Closes the account's database after shutdown, once nothing writes to
    // it any more: the log is written into the file and removed, so the file
    // alone holds the account's data.
    void closeStore();

    CLocalEnvironment* localEnvironment() override;
    void clearLoginGuard() override;
    void pushRequest(RequestMessageInfo* request);
    bool popRequest(RequestMessageInfo& out);

    // ---- IWindowControls: the controller serves every area itself --------------

    IAccountControl& account() override { return *this; }
    IContactsControl& contacts() override { return *this; }
    IChatControl& chat() override { return *this; }
    IFilesControl& files() override { return *this; }
    IExtrasControl& extras() override { return *this; }

    CBusFacade* facade() const { return m_facade; }
    CCommunication* connection() const { return m_connection; }
    CMessageQueue* messageQueue() const { return m_queue; }
    CBusinessObserverManager* businessBus() const { return m_bus; }
    CUIObserverManager* uiBus() const { return m_ui; }
    CDataCenter* dataCenter() const { return m_data; }
    const CDeploymentSettings& deploymentSettings() const { return m_deployment; }

    // Replaces the reader of USB-key certificates (tests); by default the
    // token library is asked with the module of the deployment settings.
    void setTokenCertificateReader(TokenCertificateReader reader);

    // ---- IAccountControl ---------------------------------------------------------

    void prepareLogin() override;
    bool expectedAccount(std::wstring& userId, std::vector<CSession>& sessions) override;
    void setExpectedAccountHandler(std::function<void()> changed) override;
    void login(const std::wstring& name, const std::wstring& password, bool autoLogin) override;
    void logout() override;
    bool ssoLogin(const QString& name, const QString& token) override;
    void loginWithToken(const std::wstring& token) override;
    std::wstring fetchDesktopToken() override;
    bool readKeyCertificates(std::list<TokenIdentity>& identities) override;
    void setServer(const std::wstring& host, int port) override;
    bool getCurrentUser(CUser& out) override;
    void modifyUser(const CUser& user) override;
    std::wstring editPasswordUrl() override;
    std::wstring serverAppUrl() override { return editPasswordUrl(); }

    // ---- IContactsControl ------------------------------------------------------------

    bool getDepartment(CDepartment& out, const std::wstring& id, bool refresh) override;
    bool getUser(CUser& out, const std::wstring& id, bool refresh) override;
    bool canTalkTo(const std::wstring& userId) override;
    bool userTalkFlag(const CUser* user) const override;
    bool groupFlag(const CUser* user) const override;
    PresenceStatus getState(const std::wstring& userId) override;
    int onlineCount(const std::wstring& departmentId) override;
    void subscribeState() override;
    void cancelSubscribe() override;
    void getPartners() override;
    void getPartnerUsers(const std::wstring& id) override;
    void searchUser(const std::wstring& key) override;
    void setUser(const std::wstring& id, bool top) override;

    bool getFriends(EntityList<CUser>& out, bool refresh) override;
    bool isFriend(const std::wstring& userId) override;
    bool getHellos(EntityList<CHello>& out) override;
    void addFriend(const std::wstring& userId, const std::wstring& userName, const std::wstring& msg) override;
    void acceptFriend(const std::wstring& msgId) override;
    void delFriend(const std::wstring& userId) override;

    bool getGroups(EntityList<CGroup>& out, bool refresh) override;
    bool getGroup(CGroup& out, const std::wstring& id, bool refresh) override;
    void createGroup(const std::wstring& name, const std::list<std::wstring>& users) override;
    void modifyGroup(const std::wstring& id, const std::wstring& name, const std::wstring& intro) override;
    void setGroup(const std::wstring& id, const GroupSettings& settings) override;
    void delGroup(const std::wstring& id) override;
    void quitGroup(const std::wstring& id) override;
    void addGroupMember(const std::wstring& id, const std::list<std::wstring>& users) override;
    void removeGroupMember(const std::wstring& id, const std::list<std::wstring>& users) override;
    void addGroupAdmin(const std::wstring& id, const std::list<std::wstring>& users) override;
    void delGroupAdmin(const std::wstring& id, const std::list<std::wstring>& users) override;
    void searchGroupMember(const std::wstring& id, const std::wstring& key) override;

    void setPhotoSettings(const std::wstring& user, const std::wstring& group, const std::wstring& systemGroup,
        const std::wstring& app) override;
    void requestPhoto(const std::wstring& id, AvatarKind kind, CPhoto& out) override;
    void requestShownPhoto(const std::wstring& id, AvatarKind kind, CPhoto& out) override;

    // ---- IChatControl ------------------------------------------------------------------

    void openSession(const std::wstring& id, SessionType kind, CSession* out) override;
    void addSession(const CSession& session) override;
    bool getSession(const std::wstring& id, CSession& out) override;
    void getSessions(EntityList<CSession>& out) override;
    void removeSession(const std::wstring& id) override;
    bool setUnread(const std::wstring& id, int count) override;
    int unreadTotal() override;

    void sendText(const std::wstring& targetId, SessionType kind, const std::wstring& text, SendMode mode,
        CMessage* out) override;
    void sendImage(const std::wstring& targetId, SessionType kind, const std::wstring& path, SendMode mode,
        CMessage* out) override;
    void sendFile(const std::wstring& targetId, SessionType kind, const std::wstring& path, SendMode mode,
        CMessage* out) override;
    std::wstring sendShake(const std::wstring& targetId, SessionType kind, CMessage* out) override;
    void sendMessage(const CMessage& message) override;
    void sendBurnReceipt(const CMessage& message) override;
    void sendFileMessage(const std::wstring& targetId, SessionType kind, const CCloudFile& file) override;
    std::wstring forwardMessage(const CMessage& message, const std::wstring& targetId, SessionType kind) override;
    void recallMessage(const std::wstring& conversationId, SessionType kind, const std::wstring& recalledId,
        CMessage* out) override;
    std::wstring checkSendFile(const std::wstring& path) override;

    bool deleteMessage(const std::wstring& conversationId, const std::wstring& messageId) override;
    bool setMessageStatus(const std::wstring& conversationId, const std::wstring& messageId,
        MessageStatus status) override;
    bool getMessage(CMessage& out, const std::wstring& conversationId, const std::wstring& messageId,
        SessionType kind) override;
    bool getMessagePage(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType kind,
        const std::wstring& keyMessageId, PageDirection direction, int count, MsgType filter) override;
    bool getMessagesAround(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType kind,
        const std::wstring& messageId, int count) override;
    bool getMessagesByDate(EntityList<CMessage>& out, const std::wstring& conversationId, SessionType kind,
        std::int64_t dayStart, int count, MsgType filter) override;
    bool getNeighbourImage(CMessage& out, const std::wstring& conversationId, const std::wstring& messageId,
        SessionType kind, PageDirection direction) override;
    bool queueHistoryRequest(const std::wstring& conversationId, const std::wstring& messageId,
        SessionType kind) override;
    bool searchMessages(const std::wstring& conversationId, SessionType kind, const std::wstring& keyword,
        int limit) override;

    std::wstring attachmentPath(const std::wstring& conversationId, const std::wstring& messageId,
        SessionType kind) override;
    void downloadAttachment(const CMessage& message, const std::wstring& targetPath, AttachmentPart part) override;
    std::wstring locationUrl(const CMessage& message) override;

    QStringList getQuickReplies() override;
    void setQuickReply(const QStringList& phrases) override;

    // ---- IFilesControl ----------------------------------------------------------------

    std::wstring uploadFile(const std::wstring& transferId, const std::wstring& localPath, UploadKind kind,
        const std::wstring& target) override;
    TransferStatus getTransferState(const std::wstring& transferId) override;
    void cancelTransfer(const std::wstring& transferId) override;
    void downloadCloudFile(const CCloudFile& file) override;
    std::wstring sendOfflineFile(const std::wstring& targetId, SessionType kind, const std::wstring& localPath,
        SendMode mode, CFileInfo* out) override;
    void receiveFile(const QString& fileId, const QString& savePath) override;
    void cancelFileTransfer(const QString& fileId) override;
    void switchToOffline(const QString& fileId) override;
    void cancelAllTransfers() override;
    bool hasFileTransfers() override;
    bool hasFileTransfersWith(const QString& peerId, EntityList<CFileInfo>& out) override;
    void getGroupFiles(const std::wstring& groupId) override;
    void delFile(const std::wstring& fileId) override;
    std::wstring cloudDiskName() override;
    std::wstring cloudAccessToken() override;
    void listCloudAuthorization(const std::wstring& path, ShareRole role) override;
    void addCloudAuthorization(const std::wstring& path, const std::wstring& userIds,
        const std::wstring& departmentIds, ShareRole role) override;
    void deleteCloudAuthorization(const std::wstring& ids) override;
    void searchCloudDisk(const std::wstring& path, const std::wstring& keyword, int page) override;

    // ---- IExtrasControl ---------------------------------------------------------------

    void requestAppList(const std::wstring& departmentId) override;
    void openApp(const std::wstring& appId) override;
    std::wstring appUrl(const std::wstring& url, const std::wstring& rootDepartmentId) override;
    void requestCircle() override;
    void clearCircleUnread() override;
    std::wstring circleUrl() override;
    bool newestVersion(std::wstring& version, std::wstring& notes, std::wstring& installerPath) override;
    QString verifyUpdatePackage(const QString& installerPath) override;
    UpdatePackage updatePackage(std::wstring& refusal) override;
    void requestRemoteControl(const std::wstring& peerId, quintptr window) override;
    void acceptRemoteControl(const std::wstring& peerId, quintptr window) override;
    void refuseRemoteControl(const std::wstring& peerId) override;
    void cancelRemoteControl(const std::wstring& peerId) override;
    bool isRemoteControlPeer(const std::wstring& userId) override;

protected:
    // The history worker.
    void run() override;

private:
    // The deployment file's [support] windowsShare and [update] pins over the
    // built-in configuration (init, once the facade exists).
    void applyDeploymentOverrides();
    void runCommand(const QJsonObject& command);
    void runSearch(const RequestMessageInfo& request);
    void destroyCore();

    CDataCenter* m_data = nullptr;
    CBusinessObserverManager* m_bus = nullptr;
    CCommunication* m_connection = nullptr;
    CMessageQueue* m_queue = nullptr;
    CUIObserverManager* m_ui = nullptr;
    CTransferObserverManager* m_transfers = nullptr;
    CBusFacade* m_facade = nullptr;

    std::list<RequestMessageInfo*> m_historyQueue;
    std::mutex m_queueLock;

    CDeploymentSettings m_deployment;
    TokenCertificateReader m_tokenReader;
};

// The process-wide controller, created during static initialisation and
// never destroyed.
CSower* sower();
