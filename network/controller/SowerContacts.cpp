// Controller operations on friends, groups, quick replies and the work circle.
#include "network/controller/Sower.h"

#include "foundation/LocalEnvironment.h"
#include "model/CircleMessage.h"
#include "model/Group.h"
#include "model/Hello.h"
#include "model/QuickReply.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "network/controller/BusFacade.h"
#include "network/controller/EntityLists.h"
#include "services/BusCircle.h"
#include "services/BusFriend.h"
#include "services/BusGroup.h"

namespace {

// Group commands that take a group id and a list of user ids.
QJsonObject membersCommand(FacadeCommand type, const std::wstring& id, const std::list<std::wstring>& users)
{
    // The type goes in through makeCommand and the two fields are added here, so the four member
    // operations differ only in their command type.
    QJsonObject command = CBusFacade::makeCommand(type);
    command.insert(QStringLiteral("id"), QString::fromStdWString(id));
    command.insert(QStringLiteral("users"), listToJsonArray(users));
    return command;
}

// Base for commands that name one object by "id". modifyGroup, setGroup and searchGroupMember add
// their own fields to the returned object before running it; delGroup, quitGroup, getGroupFiles
// and delFile send it as it is.
QJsonObject idCommand(FacadeCommand type, const std::wstring& id)
{
    QJsonObject command = CBusFacade::makeCommand(type);
    command.insert(QStringLiteral("id"), QString::fromStdWString(id));
    return command;
}

} // namespace

// ---- friends -------------------------------------------------------------------

bool CSower::getFriends(EntityList<CUser>& out, bool refresh)
{
    // Without a data centre there are neither stored rows nor a digest to send, so out stays
    // untouched and no request goes out.
    if (!m_data)
        return false;
    // The store fills a list of raw pointers that the caller has to take over: here takeEntities
    // passes them on to out, while isFriend deletes them itself.
    std::list<CUser*> read;
    const bool stored = m_data->getFriends(read);
    takeEntities(read, out);
    // The caller gets the stored rows at once, and a request follows only when asked for or when
    // the local read failed. With refresh false and a good read nothing is sent. The digest saved
    // in the settings goes with the request.
    if ((refresh || !stored) && m_facade)
        m_facade->friends->listFriend(m_data->localEnvironment().userConfig().settings().friendsMd5);
    // Reports the local read alone: false can also mean that the list has just been requested.
    return stored;
}

// Answers from the stored friend list only and sends no request, so without a data centre everyone
// counts as no friend.
bool CSower::isFriend(const std::wstring& userId)
{
    std::list<CUser*> friends;
    if (m_data)
        m_data->getFriends(friends);
    bool found = false;
    // The loop does not stop at a match: each user read has to be deleted here, and leaving early
    // would leak the rest of the list.
    for (CUser* user : friends) {
        found = found || user->id == userId;
        deleteData(user);
    }
    return found;
}

// True needs both a successful read and at least one entry in out, so a caller cannot tell an
// empty table from a failed read by the result.
bool CSower::getHellos(EntityList<CHello>& out)
{
    // The store reads the rows newest first while holding its statement lock.
    std::list<CHello*> read;
    const bool stored = m_data && m_data->selectHellos(read);
    takeEntities(read, out);
    return stored && !out.empty();
}

// Like the other command methods here, it gives the caller no result: the fields go into a JSON
// object, and runCommand passes that to the facade if there is one.
void CSower::addFriend(const std::wstring& userId, const std::wstring& userName, const std::wstring& msg)
{
    QJsonObject command = CBusFacade::makeCommand(FacadeCommand::addFriend);
    command.insert(QStringLiteral("userId"), QString::fromStdWString(userId));
    command.insert(QStringLiteral("userName"), QString::fromStdWString(userName));
    command.insert(QStringLiteral("msg"), QString::fromStdWString(msg));
    runCommand(command);
}

// Keyed by the id of the request message, not by the user id that delFriend takes.
void CSower::acceptFriend(const std::wstring& msgId)
{
    QJsonObject command = CBusFacade::makeCommand(FacadeCommand::acceptFriend);
    command.insert(QStringLiteral("msgId"), QString::fromStdWString(msgId));
    runCommand(command);
}

void CSower::delFriend(const std::wstring& userId)
{
    QJsonObject command = CBusFacade::makeCommand(FacadeCommand::delFriend);
    command.insert(QStringLiteral("userId"), QString::fromStdWString(userId));
    runCommand(command);
}

// ---- groups ----------------------------------------------------------------------

bool CSower::getGroups(EntityList<CGroup>& out, bool refresh)
{
    if (!m_data)
        return false;
    std::list<CGroup*> read;
    const bool stored = m_data->getGroups(read, false);
    takeEntities(read, out);
    // Same rule as in getFriends, but with the digest kept for the group list; the two digests are
    // separate, so one list can be refreshed without the other.
    if ((refresh || !stored) && m_facade)
        m_facade->group->listGroup(m_data->localEnvironment().userConfig().settings().groupsMd5);
    return stored;
}

bool CSower::getGroup(CGroup& out, const std::wstring& id, bool refresh)
{
    if (!m_data)
        return false;
    const bool found = m_data->getGroup(id, out);
    // A group missing from the store is requested even when refresh is false; a stored one only
    // when refresh is true.
    if ((refresh || !found) && m_facade) {
        // The three digests in out mean something only if the store filled it. For an unknown
        // group empty strings are sent instead, so that old values in the caller's object do not
        // pass for digests of this group.
        if (found)
            m_facade->group->queryGroup(id, out.md5, out.headMd5, out.memberMd5, true);
        else
            m_facade->group->queryGroup(id, std::wstring(), std::wstring(), std::wstring(), true);
    }
    return found;
}

// There is no group id yet, so the command is built without idCommand and carries only the name
// and the first members.
void CSower::createGroup(const std::wstring& name, const std::list<std::wstring>& users)
{
    QJsonObject command = CBusFacade::makeCommand(FacadeCommand::createGroup);
    command.insert(QStringLiteral("name"), QString::fromStdWString(name));
    command.insert(QStringLiteral("users"), listToJsonArray(users));
    runCommand(command);
}

// Both texts are inserted even when empty, so the command cannot say "unchanged": a caller that
// edits one has to decide what to pass for the other.
void CSower::modifyGroup(const std::wstring& id, const std::wstring& name, const std::wstring& intro)
{
    QJsonObject command = idCommand(FacadeCommand::modifyGroup, id);
    command.insert(QStringLiteral("name"), QString::fromStdWString(name));
    command.insert(QStringLiteral("intro"), QString::fromStdWString(intro));
    runCommand(command);
}

// All four flags travel together, so the caller must fill the whole structure with the current
// settings and not just the flag being switched.
void CSower::setGroup(const std::wstring& id, const GroupSettings& settings)
{
    QJsonObject command = idCommand(FacadeCommand::setGroup, id);
    command.insert(QStringLiteral("fixed"), settings.fixed);
    command.insert(QStringLiteral("disturb"), settings.disturb);
    command.insert(QStringLiteral("top"), settings.top);
    command.insert(QStringLiteral("showName"), settings.showName);
    runCommand(command);
}

void CSower::delGroup(const std::wstring& id)
{
    runCommand(idCommand(FacadeCommand::delGroup, id));
}

void CSower::quitGroup(const std::wstring& id)
{
    runCommand(idCommand(FacadeCommand::quitGroup, id));
}

// This and the next three methods send the same fields, the group id and the user list as given;
// only the command type tells the receiver whether to add or remove, and members or admins.
void CSower::addGroupMember(const std::wstring& id, const std::list<std::wstring>& users)
{
    runCommand(membersCommand(FacadeCommand::addGroupMember, id, users));
}

void CSower::removeGroupMember(const std::wstring& id, const std::list<std::wstring>& users)
{
    runCommand(membersCommand(FacadeCommand::removeGroupMember, id, users));
}

void CSower::addGroupAdmin(const std::wstring& id, const std::list<std::wstring>& users)
{
    runCommand(membersCommand(FacadeCommand::addGroupAdmin, id, users));
}

void CSower::delGroupAdmin(const std::wstring& id, const std::list<std::wstring>& users)
{
    runCommand(membersCommand(FacadeCommand::delGroupAdmin, id, users));
}

void CSower::searchGroupMember(const std::wstring& id, const std::wstring& key)
{
    QJsonObject command = idCommand(FacadeCommand::searchGroupMember, id);
    command.insert(QStringLiteral("key"), QString::fromStdWString(key));
    runCommand(command);
}

void CSower::getGroupFiles(const std::wstring& id)
{
    runCommand(idCommand(FacadeCommand::getGroupFiles, id));
}

// The file's id travels under the same "id" key as a group's; the command type alone tells which
// kind it is.
void CSower::delFile(const std::wstring& id)
{
    runCommand(idCommand(FacadeCommand::delFile, id));
}

// ---- quick replies and work circle ---------------------------------------------------

QStringList CSower::getQuickReplies()
{
    // The result of the load is not looked at: whatever values the object holds afterwards is
    // returned, which without a data centre is its default state.
    CQuickReply replies;
    if (m_data)
        m_data->loadQuickReplies(replies);
    return replies.values;
}

void CSower::setQuickReply(const QStringList& phrases)
{
    // "|" separates the phrases on the wire and in the file, so a phrase
    // holding one would come back as two: refused whole.
    for (const QString& phrase : phrases) {
        // The check runs over the whole list before a command is built. Without it, the two
        // phrases "a" and "b|c" would be joined as "a|b|c" and read back as three.
        if (phrase.contains(QLatin1Char('|'))) {
            if (m_ui)
                m_ui->notify(UiNotifyModule::QuickReplies, UiNotifyResult::Failed, std::wstring(),
                    L"快捷回复不能包含字符“|”", nullptr);
            return;
        }
    }
    QJsonObject command = CBusFacade::makeCommand(FacadeCommand::setQuickReply);
    // "Yes" and "Thanks" become "Yes|Thanks". An empty list joins to an empty string and is still
    // sent, and a list holding one empty phrase looks just the same.
    command.insert(QStringLiteral("values"), phrases.join(QLatin1Char('|')));
    runCommand(command);
}

void CSower::requestCircle()
{
    if (m_facade)
        m_facade->circle->requestCircle();
}

void CSower::clearCircleUnread()
{
    if (!m_data)
        return;
    // The counters are zeroed inside the callback handed to the data centre instead of being read,
    // edited and written back here. The value it returns is what the windows are shown below.
    const CCircleMessage counters = m_data->changeCircleMessage([](CCircleMessage& circle) {
        circle.update = 0;
        circle.news = 0;
        circle.message = 0;
    });
    // Told only after the change. The payload points to a local variable, so an observer that
    // wants the counters after this method returns has to copy them.
    if (m_ui)
        m_ui->notify(UiNotifyModule::CircleCounters, UiNotifyResult::Succeeded, std::wstring(), std::wstring(),
            &counters);
}

// The ${...} placeholders stay in the text for appUrl to have expanded; no root department is
// passed, and without a data centre the result is empty.
std::wstring CSower::circleUrl()
{
    return appUrl(L"pc-app/v1.0/prod/circle/#auth?ticket=${ticket}&mac=${mac}&rootDeptId=${rootDeptId}",
        std::wstring());
}
