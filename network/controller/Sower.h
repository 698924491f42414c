#pragma once

#include "foundation/LocalEnvironment.h"
#include "network/CThread.h"
#include "network/controller/DeploymentSettings.h"
#include "network/controller/TokenCertificates.h"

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
// business layer. It builds the process-wide network core, owns the facade
// with every service, loads pages of history on a worker of its own, and
// stops every worker at the end of the program.
//
// Every operation runs on the caller's thread, the GUI thread; those that
// send a request return before the reply, whose result arrives as a UI
// notification.
class CSower : public CThread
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

    CLocalEnvironment* localEnvironment();
    bool queueHistoryRequest(const std::wstring& conversationId, const std::wstring& messageId, int kind);
    void pushRequest(RequestMessageInfo* request);
    bool popRequest(RequestMessageInfo& out);
    void cancelAllTransfers();
    void clearLoginGuard();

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

    // ---- login and settings -----------------------------------------------------

    void login(const std::wstring& name, const std::wstring& password, bool autoLogin);
    void logout();
    // True when a login was started.
    bool ssoLogin(const QString& name, const QString& token);
    void loginWithToken(const std::wstring& token);
    std::wstring fetchDesktopToken();
    bool readKeyCertificates(std::list<TokenIdentity>& identities);
    void setServer(const std::wstring& host, int port);
    bool getCurrentUser(CUser& out);
    void modifyUser(const CUser& user);
    void setPhotoSettings(const std::wstring& user, const std::wstring& group, const std::wstring& systemGroup,
        const std::wstring& app);
    void requestPhoto(const std::wstring& id, int kind, CPhoto& out);

    // ---- organisation, users and presence ------------------------------------------

    bool getDepartment(CDepartment& out, const std::wstring& id, bool refresh);
    bool getUser(CUser& out, const std::wstring& id, bool refresh);
    bool canTalkTo(const std::wstring& userId);
    bool userTalkFlag(const CUser* user) const;
    bool groupFlag(const CUser* user) const;
    int getState(const std::wstring& userId);
    int onlineCount(const std::wstring& departmentPath);
    void subscribeState();
    void cancelSubscribe();
    void getPartners();
    void getPartnerUsers(const std::wstring& id);
    void searchUser(const std::wstring& key);
    void setUser(const std::wstring& id, bool top);

    // ---- friends ---------------------------------------------------------------------

    bool getFriends(std::list<CUser*>& out, bool refresh);
    bool isFriend(const std::wstring& userId);
    bool getHellos(std::list<CHello*>& out);
    void addFriend(const std::wstring& userId, const std::wstring& userName, const std::wstring& msg);
    void acceptFriend(const std::wstring& msgId);
    void delFriend(const std::wstring& userId);

    // ---- groups ----------------------------------------------------------------------

    bool getGroups(std::list<CGroup*>& out, bool refresh);
    bool getGroup(CGroup& out, const std::wstring& id, bool refresh);
    void createGroup(const std::wstring& name, const std::list<std::wstring>& users);
    void modifyGroup(const std::wstring& id, const std::wstring& name, const std::wstring& intro);
    void setGroup(const std::wstring& id, bool fixed, bool disturb, bool top, bool showName);
    void delGroup(const std::wstring& id);
    void quitGroup(const std::wstring& id);
    void addGroupMember(const std::wstring& id, const std::list<std::wstring>& users);
    void removeGroupMember(const std::wstring& id, const std::list<std::wstring>& users);
    void addGroupAdmin(const std::wstring& id, const std::list<std::wstring>& users);
    void delGroupAdmin(const std::wstring& id, const std::list<std::wstring>& users);
    void searchGroupMember(const std::wstring& id, const std::wstring& key);
    void getGroupFiles(const std::wstring& id);
    void delFile(const std::wstring& id);

    // ---- quick replies and work circle --------------------------------------------------

    QStringList getQuickReplies();
    void setQuickReply(const QStringList& phrases);
    void requestCircle();
    void clearCircleUnread();
    std::wstring circleUrl();

    // ---- conversations ----------------------------------------------------------------

    void openSession(const std::wstring& id, int kind, CSession* out);
    void addSession(const CSession& session);
    bool getSession(const std::wstring& id, CSession& out);
    void getSessions(std::list<CSession*>& out);
    void removeSession(const std::wstring& id);
    bool setUnread(const std::wstring& id, int count);
    int unreadTotal();

    // ---- messages ----------------------------------------------------------------------

    void sendText(const std::wstring& targetId, int kind, const std::wstring& text, int flag, CMessage* out);
    void sendImage(const std::wstring& targetId, int kind, const std::wstring& path, int flag, CMessage* out);
    void sendFile(const std::wstring& targetId, int kind, const std::wstring& path, int flag, CMessage* out);
    std::wstring sendShake(const std::wstring& targetId, int kind, CMessage* out);
    void sendMessage(const CMessage& message);
    void sendBurnReceipt(const CMessage& message);
    void sendFileMessage(const std::wstring& targetId, int kind, const CCloudFile& file);
    std::wstring forwardMessage(CMessage* message, const std::wstring& targetId, int kind);
    void recallMessage(const std::wstring& conversationId, int kind, const std::wstring& recalledId, CMessage* out);
    bool deleteMessage(const std::wstring& conversationId, const std::wstring& messageId);
    bool setMessageStatus(const std::wstring& conversationId, const std::wstring& messageId, int status);
    bool getMessage(CMessage& out, const std::wstring& conversationId, const std::wstring& messageId, int kind);
    bool getMessagePage(std::list<CMessage*>& out, const std::wstring& conversationId, int kind,
        const std::wstring& messageId, bool before, int count, int typeFilter);
    bool getMessagesAround(std::list<CMessage*>& out, const std::wstring& conversationId, int kind,
        const std::wstring& messageId, int count);
    bool getMessagesByDate(std::list<CMessage*>& out, const std::wstring& conversationId, int kind,
        std::int64_t dayStart, int limit, int typeFilter);
    bool searchMessages(std::list<CMessage*>& out, const std::wstring& conversationId, const std::wstring& keyword,
        int limit);
    bool getNeighbourImage(CMessage& out, const std::wstring& conversationId, const std::wstring& messageId, int kind,
        bool previous);
    std::wstring attachmentPath(const std::wstring& conversationId, const std::wstring& messageId, int kind);
    void downloadAttachment(const CMessage& message, const std::wstring& targetPath, int mode);
    std::wstring locationUrl(const CMessage& message);
    std::wstring checkSendFile(const std::wstring& path);

    // ---- transfers ----------------------------------------------------------------------

    std::wstring uploadFile(const std::wstring& transferId, const std::wstring& localPath, int uploadType,
        const std::wstring& target);
    int getTransferState(const std::wstring& transferId);
    void cancelTransfer(const std::wstring& transferId);
    void downloadCloudFile(const CCloudFile& file);
    std::wstring sendOfflineFile(const std::wstring& targetId, int belong, const std::wstring& localPath, int callback,
        CFileInfo* out);
    void receiveFile(const QString& fileId, const QString& savePath);
    void cancelFileTransfer(const QString& fileId);
    void switchToOffline(const QString& fileId);
    bool hasFileTransfers();
    bool hasFileTransfersWith(const QString& peerId, std::list<CFileInfo*>& out);

    // ---- cloud disk ---------------------------------------------------------------------

    std::wstring cloudDiskName();
    std::wstring cloudAccessToken();
    void listCloudAuthorization(const std::wstring& path, int role);
    void addCloudAuthorization(const std::wstring& path, const std::wstring& userIds,
        const std::wstring& departmentIds, int role);
    void deleteCloudAuthorization(const std::wstring& ids);
    void searchCloudDisk(const std::wstring& path, const std::wstring& keyword, int page);

    // ---- applications and links ---------------------------------------------------------

    void requestAppList(const std::wstring& category);
    void openApp(const std::wstring& appId);
    std::wstring appUrl(const std::wstring& url, const std::wstring& rootDepartmentId);
    std::wstring editPasswordUrl();

    // ---- updates and remote assistance ------------------------------------------------------

    bool newestVersion(std::wstring& version, std::wstring& notes, std::wstring& installerPath);
    QString verifyUpdatePackage(const QString& installerPath);
    void requestRemoteControl(const std::wstring& peerId, quintptr window);
    void acceptRemoteControl(const std::wstring& peerId, quintptr window);
    void refuseRemoteControl(const std::wstring& peerId);
    void cancelRemoteControl(const std::wstring& peerId);
    bool isRemoteControlPeer(const std::wstring& userId);

protected:
    // The history worker.
    void run() override;

private:
    void runCommand(const QJsonObject& command);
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
