#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <list>
#include <memory>
#include <string>
#include <vector>

class CBusBlend;
class CBusCircle;
class CBusCloudDisk;
class CBusCloudFile;
class CBusCompanyApp;
class CBusFile;
class CBusFriend;
class CBusGroup;
class CBusLogin;
class CBusMessage;
class CBusPartner;
class CBusPhoto;
class CBusRemoteControl;
class CBusSearchGroupMember;
class CBusServerConfig;
class CBusState;
class CBusStructure;
class CBusUser;
class CBusinessBase;
class CBusinessObserverManager;
class CCommunication;
class CMessageQueue;
class CMessageTimeOut;
class CSchemaUpgrader;
class CUpdateVersion;
class IAttachmentTransfers;

// The commands of the facade's interpreter; the value of a command's "type"
// is the name in the comment. none stands for no command at all.
enum class FacadeCommand : int {
    login = 0,              // "login"
    logout = 1,             // "logout"
    subscribeState = 2,     // "subscribeState"
    cancelSubscribe = 3,    // "cancelSubscribe"
    createGroup = 4,        // "createGroup"
    modifyGroup = 5,        // "modifyGroup"
    setGroup = 6,           // "setGroup"
    delGroup = 7,           // "delGroup"
    quitGroup = 8,          // "quitGroup"
    addGroupMember = 9,     // "addGroupMember"
    removeGroupMember = 10, // "removeGroupMember"
    addGroupAdmin = 11,     // "addGroupAdmin"
    delGroupAdmin = 12,     // "delGroupAdmin"
    searchGroupMember = 13, // "searchGroupMember"
    addFriend = 14,         // "addFriend"
    acceptFriend = 15,      // "acceptFriend"
    getPartners = 16,       // "getPartners"
    getPartnerUsers = 17,   // "getPartnerUsers"
    searchUser = 18,        // "searchUser"
    setUser = 19,           // "setUser"
    getGroupFiles = 20,     // "getGroupFiles"
    setQuickReply = 21,     // "setQuickReply"
    delFriend = 22,         // "delFriend"
    delFile = 23,           // "delFile"
    none = 24,
};

// The command's name; the empty text for none or anything beyond.
std::wstring facadeCommandName(FacadeCommand command);
// The first command whose name equals the text when both are upper-cased;
// none when there is no such command.
FacadeCommand facadeCommandFromName(const std::wstring& name);

// Each element's string value in array order (the empty text for others).
std::list<std::wstring> jsonArrayToList(const QJsonArray& array);
QJsonArray listToJsonArray(const std::list<std::wstring>& list);

// What the services need of the network core, which exists before them.
struct CFacadeParts
{
    CBusinessObserverManager* bus = nullptr;
    CCommunication* connection = nullptr;
    CMessageQueue* queue = nullptr;
};

// Owns every business service, created once in a fixed order: the business
// services register with the observer bus as they are built, so this order
// is also the order in which every received object is offered to them
// (time-out watch, login, client configuration, messages, structure, ...).
// It also runs the small JSON commands the controller builds.
class CBusFacade
{
public:
    explicit CBusFacade(const CFacadeParts& parts);
    // Destroys the services in the reverse order of their creation; their
    // workers must have been stopped (shutdown) before.
    ~CBusFacade();
    CBusFacade(const CBusFacade&) = delete;
    CBusFacade& operator=(const CBusFacade&) = delete;

    // {"type": the command's name}; the caller inserts the fields.
    static QJsonObject makeCommand(FacadeCommand command);
    // Runs the command named by "type"; an unknown or missing one does
    // nothing. Always true.
    bool execute(const QJsonObject& command);

    // Stops every worker the services run.
    void shutdown();

    // Replaces the attachment transfers (tests); the old ones are shut down.
    void setAttachmentTransfers(std::unique_ptr<IAttachmentTransfers> transfers);

    // The business services in the order they were built, which is the order
    // in which they registered with the observer bus and so the order in
    // which every received object is offered to them.
    const std::vector<CBusinessBase*>& businessServices() const { return m_businessServices; }

    // The services, in declaration order; never changed after construction.
    CMessageTimeOut* timeOut = nullptr;
    CBusLogin* login = nullptr;
    CSchemaUpgrader* schemaUpgrader = nullptr;
    CBusServerConfig* serverConfig = nullptr;
    CBusStructure* structure = nullptr;
    CBusUser* user = nullptr;
    CBusFriend* friends = nullptr;
    CBusGroup* group = nullptr;
    CBusMessage* message = nullptr;
    CBusState* state = nullptr;
    CBusPartner* partner = nullptr;
    CBusPhoto* photo = nullptr;
    IAttachmentTransfers* attach = nullptr;
    CBusSearchGroupMember* searchGroupMember = nullptr;
    CUpdateVersion* updateVersion = nullptr;
    CBusCloudFile* cloudFile = nullptr;
    CBusBlend* blend = nullptr;
    CBusFile* file = nullptr;
    CBusRemoteControl* remoteControl = nullptr;
    CBusCircle* circle = nullptr;
    CBusCompanyApp* companyApp = nullptr;
    CBusCloudDisk* cloudDisk = nullptr;

private:
    // One handler per command, named after it and called only by execute.
    // Two commands share their name with a service member ("login",
    // "searchGroupMember"): their handlers carry "Command" after it.
    void loginCommand(const QJsonObject& command);
    void logout(const QJsonObject& command);
    void subscribeState(const QJsonObject& command);
    void cancelSubscribe(const QJsonObject& command);
    void createGroup(const QJsonObject& command);
    void modifyGroup(const QJsonObject& command);
    void setGroup(const QJsonObject& command);
    void delGroup(const QJsonObject& command);
    void quitGroup(const QJsonObject& command);
    void addGroupMember(const QJsonObject& command);
    void removeGroupMember(const QJsonObject& command);
    void addGroupAdmin(const QJsonObject& command);
    void delGroupAdmin(const QJsonObject& command);
    void searchGroupMemberCommand(const QJsonObject& command);
    void addFriend(const QJsonObject& command);
    void acceptFriend(const QJsonObject& command);
    void getPartners(const QJsonObject& command);
    void getPartnerUsers(const QJsonObject& command);
    void searchUser(const QJsonObject& command);
    void setUser(const QJsonObject& command);
    void getGroupFiles(const QJsonObject& command);
    void setQuickReply(const QJsonObject& command);
    void delFriend(const QJsonObject& command);
    void delFile(const QJsonObject& command);

    std::vector<CBusinessBase*> m_businessServices;
};
