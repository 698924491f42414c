/*
 * Builds the client's business services, wires them to each other and to the network core, and
 * turns small JSON commands into calls on them. The constructor fixes the order in which services
 * join the observer bus, then hands out the links that need both ends to exist. A command travels
 * from execute through a name lookup to one private handler, which reads its fields leniently and
 * calls a service. Outcomes do not come back through execute. Teardown runs in two phases:
 * shutdown stops the workers while every service still exists, then the destructor deletes the
 * services in reverse order.
 */
#include "network/controller/BusFacade.h"

#include "extras/BusCompanyApp.h"
#include "extras/BusRemoteControl.h"
#include "extras/UpdateVersion.h"
#include "files/BusCloudDisk.h"
#include "files/BusCloudFile.h"
#include "files/BusFile.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/StringUtil.h"
#include "model/store/DataCenter.h"
#include "network/BusinessObserverManager.h"
#include "network/Communication.h"
#include "network/MessageQueue.h"
#include "network/MessageTimeOut.h"
#include "network/controller/AttachmentTransfers.h"
#include "network/controller/BusLogin.h"
#include "network/controller/SchemaUpgrader.h"
#include "network/http/HttpClient.h"
#include "services/BusBlend.h"
#include "services/BusCircle.h"
#include "services/BusFriend.h"
#include "services/BusGroup.h"
#include "services/BusMessage.h"
#include "services/BusPartner.h"
#include "services/BusPhoto.h"
#include "services/BusSearchGroupMember.h"
#include "services/BusServerConfig.h"
#include "services/BusState.h"
#include "services/BusStructure.h"
#include "services/BusUser.h"

#include <QStringList>

#include <algorithm>

namespace {

// Indexed by the numeric value of FacadeCommand, so the entries must stand in the enum's order.
// The assertion below checks only their number: two swapped names would still compile and send
// each command to the other's handler.
const wchar_t* const kCommandNames[] = {
    L"login",
    L"logout",
    L"subscribeState",
    L"cancelSubscribe",
    L"createGroup",
    L"modifyGroup",
    L"setGroup",
    L"delGroup",
    L"quitGroup",
    L"addGroupMember",
    L"removeGroupMember",
    L"addGroupAdmin",
    L"delGroupAdmin",
    L"searchGroupMember",
    L"addFriend",
    L"acceptFriend",
    L"getPartners",
    L"getPartnerUsers",
    L"searchUser",
    L"setUser",
    L"getGroupFiles",
    L"setQuickReply",
    L"delFriend",
    L"delFile",
};
// The enum counts up from 0 without gaps and none comes last, so its value, 24, is also the number
// of real commands. A new command goes before none, with its name at the same position in the
// table.
constexpr int kCommandCount = static_cast<int>(FacadeCommand::none);
static_assert(sizeof(kCommandNames) / sizeof(kCommandNames[0]) == kCommandCount, "one name per command");

// A missing key and a value that is not a string both read as the empty text, so an id sent as the
// number 5 arrives empty. Callers must insert ids as strings.
std::wstring textOf(const QJsonObject& command, const char* key)
{
    return command.value(QLatin1String(key)).toString().toStdWString();
}

// Only a JSON true counts. A missing key, the number 1 and the string "true" all read as false.
bool flagOf(const QJsonObject& command, const char* key)
{
    return command.value(QLatin1String(key)).toBool();
}

// A missing "users", or one that is not an array, gives an empty list. An element that is not a
// string stays in the list as an empty text.
std::list<std::wstring> usersOf(const QJsonObject& command)
{
    return jsonArrayToList(command.value(QStringLiteral("users")).toArray());
}

// Takes the pointer by reference so that the member itself becomes null, which the null checks in
// shutdown and the destructor rely on. T must be a complete type here, or its destructor would not
// run; the service headers included above provide that.
template <class T>
void destroy(T*& member)
{
    delete member;
    member = nullptr;
}

} // namespace

std::wstring facadeCommandName(FacadeCommand command)
{
    const int index = static_cast<int>(command);
    // none has the value kCommandCount, so it is turned away here together with values cast from
    // outside the enum.
    if (index < 0 || index >= kCommandCount)
        return std::wstring();
    return kCommandNames[index];
}

FacadeCommand facadeCommandFromName(const std::wstring& name)
{
    // Both sides are upper-cased, so "LOGIN" and "login" find the same command. An empty name
    // equals no entry and ends as none.
    const std::wstring wanted = toUpperW(name);
    for (int i = 0; i < kCommandCount; ++i) {
        if (toUpperW(kCommandNames[i]) == wanted)
            return static_cast<FacadeCommand>(i);
    }
    return FacadeCommand::none;
}

std::list<std::wstring> jsonArrayToList(const QJsonArray& array)
{
    std::list<std::wstring> list;
    for (const QJsonValue& value : array)
        list.push_back(value.toString().toStdWString());
    return list;
}

QJsonArray listToJsonArray(const std::list<std::wstring>& list)
{
    QJsonArray array;
    for (const std::wstring& item : list)
        array.append(QString::fromStdWString(item));
    return array;
}

CBusFacade::CBusFacade(const CFacadeParts& parts)
{
    CBusinessObserverManager* bus = parts.bus;
    // Each business service registers with the bus as it is built; the list
    // keeps that order.
    const auto enlist = [this](auto* service) {
        // The vector holds base pointers and owns nothing; deletion goes through the typed
        // members. Returning the argument keeps its concrete type for the member being assigned.
        m_businessServices.push_back(service);
        return service;
    };
    // The watch is the first observer, so a reply ends its timing before
    // any service handles it.
    timeOut = enlist(new CMessageTimeOut(bus));
    if (parts.queue)
        parts.queue->setTimeOutWatch(timeOut);
    login = enlist(new CBusLogin(bus, parts.connection));
    // Not enlisted, as it takes no bus: it is absent from businessServices and receives no message
    // queue below. The same holds for attach, companyApp and cloudDisk.
    schemaUpgrader = new CSchemaUpgrader;
    serverConfig = enlist(new CBusServerConfig(bus));
    // Messages before the structure: on the login reply the message service
    // asks for the last contacts right after the login service has loaded
    // the recent list.
    message = enlist(new CBusMessage(bus));
    structure = enlist(new CBusStructure(bus));
    user = enlist(new CBusUser(bus));
    friends = enlist(new CBusFriend(bus));
    group = enlist(new CBusGroup(bus));
    state = enlist(new CBusState(bus));
    partner = enlist(new CBusPartner(bus));
    photo = enlist(new CBusPhoto(bus));
    // Built on the message service, so it must come after it here and go before it in the
    // destructor.
    attach = new CBusAttach(message);
    message->setConnection(parts.connection);
    user->setConnection(parts.connection);
    // The user and photo services refer to each other, so neither can receive the other in its
    // constructor; the links are set once both exist.
    user->setPhotoService(photo);
    photo->setUserService(user);
    // The callbacks copy the photo pointer rather than capture this. The destructor deletes photo
    // before group and structure, so neither may ask for a head refresh from then on.
    structure->setHeadRefresh([photo = photo](const std::wstring& userId) { photo->refreshUserHead(userId); });
    group->setHeadRefresh([photo = photo](const std::wstring& groupId) { photo->refreshGroupHead(groupId); });
    if (parts.connection) {
        // The side channel (history pulls, user search) is a plain HTTPS GET,
        // cancelled with the connection's side channel at shutdown.
        CCommunication* connection = parts.connection;
        // Each call builds its own client, so requests running at the same time share no client
        // state, and fetches the cancel token anew. The answer's text goes into reply.
        parts.connection->setHttpGet([connection](const std::wstring& url, std::wstring& reply) {
            CHttpClient client;
            client.setCancelToken(connection->sideCancelToken());
            return client.getAnswer(url, reply);
        });
    }
    message->setTransfers(attach);
    searchGroupMember = enlist(new CBusSearchGroupMember(bus));
    updateVersion = enlist(new CUpdateVersion(bus));
    cloudFile = enlist(new CBusCloudFile(bus));
    blend = enlist(new CBusBlend(bus));
    file = enlist(new CBusFile(bus));
    remoteControl = enlist(new CBusRemoteControl(bus));
    circle = enlist(new CBusCircle(bus));
    companyApp = new CBusCompanyApp;
    cloudDisk = new CBusCloudDisk;

    // Runs after the last enlist, so the loop reaches every service on the bus. A service enlisted
    // below this point would be left without a queue.
    if (parts.queue) {
        for (CBusinessBase* service : m_businessServices)
            service->setMessageQueue(parts.queue);
        file->setServiceQueue(parts.queue);
    }
    // Login is built near the start, before all of its peers, and so gets them last. The values
    // are positional and must follow the field order of CLoginPeers. CBusLogin checks each peer
    // for null before using it.
    login->setPeers(CLoginPeers{serverConfig, structure, group, cloudDisk, photo});
}

CBusFacade::~CBusFacade()
{
    // Repeats the stop in case the owner has not called it, so each service's shutdown must bear a
    // second call. No worker should be running once the first service is deleted.
    shutdown();
    destroy(cloudDisk);
    destroy(companyApp);
    destroy(circle);
    destroy(remoteControl);
    destroy(file);
    destroy(blend);
    destroy(cloudFile);
    destroy(updateVersion);
    destroy(searchGroupMember);
    // The message service outlives the transfers by several steps, so its pointer to them is
    // cleared before they are deleted.
    if (message)
        message->setTransfers(nullptr);
    destroy(attach);
    destroy(photo);
    destroy(partner);
    destroy(state);
    destroy(group);
    destroy(friends);
    destroy(user);
    destroy(structure);
    destroy(message);
    destroy(serverConfig);
    destroy(schemaUpgrader);
    destroy(login);
    destroy(timeOut);
}

// Login goes first: its shutdown gives up a pending attempt and waits for the login thread, so no
// reconnect starts while the others stop. The null checks let this run on a partly filled facade.
// Nothing is deleted here, so services can still reach one another while they wind down.
void CBusFacade::shutdown()
{
    if (login)
        login->shutdown();
    // The pull after login and the filling of holes (the side channel is
    // cancelled already, so a request under way ends within a second).
    if (message)
        message->stopPulls();
    if (companyApp)
        companyApp->stop();
    if (cloudDisk)
        cloudDisk->stop();
    if (updateVersion)
        updateVersion->shutdown();
    // User searches ask the server on threads of their own.
    if (user)
        user->shutdown();
    if (photo)
        photo->shutdown();
    if (attach)
        attach->shutdown();
    if (file)
        file->shutdown();
    if (cloudFile)
        cloudFile->shutdown();
    if (timeOut)
        timeOut->shutdown();
}

// Takes ownership: the released pointer is later deleted by the destructor or by the next
// replacement. Passing null leaves the facade without transfers, which shutdown and the destructor
// allow for. This is the one service pointer that can change between construction and destruction.
void CBusFacade::setAttachmentTransfers(std::unique_ptr<IAttachmentTransfers> transfers)
{
    if (attach) {
        attach->shutdown();
        delete attach;
    }
    attach = transfers.release();
    if (message)
        message->setTransfers(attach);
}

// For login this gives {"type": "login"}. For none the type is the empty text, which execute maps
// back to none and ignores.
QJsonObject CBusFacade::makeCommand(FacadeCommand command)
{
    return QJsonObject{{QStringLiteral("type"), QString::fromStdWString(facadeCommandName(command))}};
}

bool CBusFacade::execute(const QJsonObject& command)
{
    // Handlers run on the caller's thread and use the service pointers unchecked, since the
    // constructor has set them all. With no default label, a compiler can warn when a new command
    // lacks its case.
    switch (facadeCommandFromName(textOf(command, "type"))) {
    case FacadeCommand::login:
        loginCommand(command);
        break;
    case FacadeCommand::logout:
        logout(command);
        break;
    case FacadeCommand::subscribeState:
        subscribeState(command);
        break;
    case FacadeCommand::cancelSubscribe:
        cancelSubscribe(command);
        break;
    case FacadeCommand::createGroup:
        createGroup(command);
        break;
    case FacadeCommand::modifyGroup:
        modifyGroup(command);
        break;
    case FacadeCommand::setGroup:
        setGroup(command);
        break;
    case FacadeCommand::delGroup:
        delGroup(command);
        break;
    case FacadeCommand::quitGroup:
        quitGroup(command);
        break;
    case FacadeCommand::addGroupMember:
        addGroupMember(command);
        break;
    case FacadeCommand::removeGroupMember:
        removeGroupMember(command);
        break;
    case FacadeCommand::addGroupAdmin:
        addGroupAdmin(command);
        break;
    case FacadeCommand::delGroupAdmin:
        delGroupAdmin(command);
        break;
    case FacadeCommand::searchGroupMember:
        searchGroupMemberCommand(command);
        break;
    case FacadeCommand::addFriend:
        addFriend(command);
        break;
    case FacadeCommand::acceptFriend:
        acceptFriend(command);
        break;
    case FacadeCommand::getPartners:
        getPartners(command);
        break;
    case FacadeCommand::getPartnerUsers:
        getPartnerUsers(command);
        break;
    case FacadeCommand::searchUser:
        searchUser(command);
        break;
    case FacadeCommand::setUser:
        setUser(command);
        break;
    case FacadeCommand::getGroupFiles:
        getGroupFiles(command);
        break;
    case FacadeCommand::setQuickReply:
        setQuickReply(command);
        break;
    case FacadeCommand::delFriend:
        delFriend(command);
        break;
    case FacadeCommand::delFile:
        delFile(command);
        break;
    case FacadeCommand::none:
        break;
    }
    return true;
}

void CBusFacade::logout(const QJsonObject&)
{
    // Ends the session first: CBusLogin::logout goes offline, closes the connection, stops its
    // thread and resets the data centre. The group service is cleared only after that.
    login->logout();
    // What the group pushes of this login left in memory goes with it.
    group->endLogin();
}

void CBusFacade::subscribeState(const QJsonObject&)
{
    state->listOnline();
}

void CBusFacade::cancelSubscribe(const QJsonObject&)
{
    state->unsubscribe();
}

void CBusFacade::createGroup(const QJsonObject& command)
{
    group->createGroup(textOf(command, "name"), usersOf(command));
}

void CBusFacade::modifyGroup(const QJsonObject& command)
{
    group->modGroup(textOf(command, "id"), textOf(command, "name"), textOf(command, "intro"));
}

void CBusFacade::setGroup(const QJsonObject& command)
{
    // All four flags are passed every time, and an absent one reads as false. A command carrying
    // only "top": true therefore also passes false for fixed, disturb and showName, so the caller
    // must send the full set.
    group->setGroup(textOf(command, "id"), flagOf(command, "fixed"), flagOf(command, "disturb"),
        flagOf(command, "top"), flagOf(command, "showName"));
}

void CBusFacade::delGroup(const QJsonObject& command)
{
    group->removeGroup(textOf(command, "id"));
}

void CBusFacade::quitGroup(const QJsonObject& command)
{
    group->quitGroup(textOf(command, "id"));
}

void CBusFacade::addGroupMember(const QJsonObject& command)
{
    group->addGroupMember(textOf(command, "id"), usersOf(command));
}

void CBusFacade::removeGroupMember(const QJsonObject& command)
{
    group->removeGroupMember(textOf(command, "id"), usersOf(command));
}

void CBusFacade::addGroupAdmin(const QJsonObject& command)
{
    group->addGroupAdmin(textOf(command, "id"), usersOf(command));
}

void CBusFacade::delGroupAdmin(const QJsonObject& command)
{
    group->removeGroupAdmin(textOf(command, "id"), usersOf(command));
}

void CBusFacade::searchGroupMemberCommand(const QJsonObject& command)
{
    searchGroupMember->search(textOf(command, "id"), textOf(command, "key"));
}

void CBusFacade::addFriend(const QJsonObject& command)
{
    friends->addFriend(textOf(command, "userId"), textOf(command, "userName"), textOf(command, "msg"));
}

void CBusFacade::acceptFriend(const QJsonObject& command)
{
    // Keyed by the "msgId" field, unlike addFriend and delFriend, which read "userId".
    friends->acceptFriend(textOf(command, "msgId"));
}

void CBusFacade::getPartners(const QJsonObject&)
{
    partner->socialCorp();
}

void CBusFacade::getPartnerUsers(const QJsonObject& command)
{
    partner->socialUser(textOf(command, "id"));
}

void CBusFacade::searchUser(const QJsonObject& command)
{
    user->searchUser(textOf(command, "key"));
}

void CBusFacade::setUser(const QJsonObject& command)
{
    user->setUser(textOf(command, "id"), flagOf(command, "top"));
}

void CBusFacade::getGroupFiles(const QJsonObject& command)
{
    cloudFile->listGroupFiles(textOf(command, "id"));
}

void CBusFacade::delFriend(const QJsonObject& command)
{
    friends->removeFriend(textOf(command, "userId"));
}

void CBusFacade::delFile(const QJsonObject& command)
{
    cloudFile->removeFile(textOf(command, "id"));
}

void CBusFacade::loginCommand(const QJsonObject& command)
{
    const std::wstring name = textOf(command, "name");
    CDataCenter* data = dataCenter();
    // Set before start, which launches the login thread, so the name is in place before that
    // thread runs.
    if (data)
        data->setLoginName(name);
    // Returns without waiting for the server; the result arrives as a Login notice to the UI. A
    // duplicate login is refused inside start by such a notice, and the steps below still run.
    login->start(name, textOf(command, "password"), flagOf(command, "auto"));
    if (!data)
        return;
    // The login window lists the name at once; its password and automatic
    // login are kept only once the server has accepted them. The secret
    // store is not asked here: a keyring that prompts would hold the window.
    CGlobalConfig& global = data->localEnvironment().globalConfig();
    const std::list<CRememberedUser> remembered = global.users();
    // The comparison is exact, so "Ann" and "ann" count as two names. A name already remembered is
    // not listed again, which leaves its entry as it is.
    const bool known = std::any_of(remembered.begin(), remembered.end(),
        [&name](const CRememberedUser& entry) { return entry.n == name; });
    if (!known)
        global.listUser(name);
}

void CBusFacade::setQuickReply(const QJsonObject& command)
{
    // Split at every "|", empty pieces kept; no text at all is no phrase.
    const QString values = command.value(QStringLiteral("values")).toString();
    // "hi||bye" gives "hi", "" and "bye". The check for empty text is needed because splitting an
    // empty QString yields one empty piece, which would count as a phrase.
    blend->setQuickReply(values.isEmpty() ? QStringList() : values.split(QLatin1Char('|')));
}
