#pragma once

#include "services/ServiceBase.h"

#include <QByteArray>

#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CGroup;
class CDataList;
class CMessage;

// Chat groups: the list, one group's details, creation, settings and members
// (requests and their replies), and the server's group pushes with the
// system notices they leave in a group's conversation.
class CBusGroup : public CServiceBase
{
public:
    // Sort value of a group that is not (yet) in the server's list order.
    static constexpr int kUnlistedSort = 9999;
    // Member pushes of groups not known, held until the group list answers:
    // at most this many, and this many bytes of push text; the oldest go
    // first beyond either.
    static constexpr std::size_t kHeldMemberPushes = 1000;
    static constexpr std::size_t kHeldMemberPushBytes = 1024 * 1024;

    CBusGroup() = default;
    explicit CBusGroup(CBusinessObserverManager* bus);
    ~CBusGroup() override;

    // Called with a group's id when its heads (the members its picture is
    // composed of) changed.
    void setHeadRefresh(std::function<void(const std::wstring& groupId)> refresh)
    {
        m_headRefresh = std::move(refresh);
    }

    // Sends "listGroup" {md5}.
    void listGroup(const std::wstring& md5);
    // Sends "queryGroup" {groupId, md5, headMd5, memberMd5, quitRemind}.
    void queryGroup(const std::wstring& groupId, const std::wstring& md5, const std::wstring& headMd5,
        const std::wstring& memberMd5, bool quitRemind);
    // Sends "createGroup" {name, fixed: false, userIds joined with ","}.
    void createGroup(const std::wstring& name, const std::list<std::wstring>& userIds);
    // Sends "modGroup" {groupId, name, intro}.
    void modGroup(const std::wstring& groupId, const std::wstring& name, const std::wstring& intro);
    // Sends "setGroup" {groupId, fixed, disturb (0 or 1), top, showName}.
    void setGroup(const std::wstring& groupId, bool fixed, bool disturb, bool top, bool showName);
    void removeGroup(const std::wstring& groupId);
    void quitGroup(const std::wstring& groupId);
    void addGroupMember(const std::wstring& groupId, const std::list<std::wstring>& userIds);
    void removeGroupMember(const std::wstring& groupId, const std::list<std::wstring>& userIds);
    void addGroupAdmin(const std::wstring& groupId, const std::list<std::wstring>& userIds);
    void removeGroupAdmin(const std::wstring& groupId, const std::list<std::wstring>& userIds);
    // Sends "queryGroup" with the stored group's digests and quitRemind false.
    void refreshGroup(const std::wstring& groupId);

    // Replies; every object is taken (true).
    bool onResponse(const QJsonObject& reply) override;
    // Pushes; every object is taken (true).
    bool onRequest(const QJsonObject& push) override;
    // The start and the loss of a connection: the group list is asked for
    // again with the next login, and member pushes wait for its answer.
    bool onState(int kind, const QJsonObject& object) override;

    void onListGroupReply(const QJsonObject& reply);
    void onCreateGroupReply(const QJsonObject& reply);
    void onQueryGroupReply(const QJsonObject& reply);
    void onModGroupReply(const QJsonObject& reply);
    void onSetGroupReply(const QJsonObject& reply);
    // Replies to removing, leaving and the member and administrator changes:
    // module is the notification to post, removing whether the group goes.
    void onGroupChangeReply(const QJsonObject& reply, int module, bool removing);

    // A creation push stores its notice when it names the user among the
    // members (the creator first) or the group is the user's already (one
    // the user made in this login is stored with the reply); any other is
    // held and judged as a member push of a group not known is.
    void onCreateGroupPush(const QJsonObject& push);
    void onModGroupPush(const QJsonObject& push);
    void onRemoveGroupPush(const QJsonObject& push);
    void onQuitGroupPush(const QJsonObject& push);
    // A member or administrator push. One of a group the user does not
    // have is held while the group list has not answered in this login (a
    // member who was away gets the pushes of their groups before it) and
    // applied once the list makes the group the user's; it is dropped when
    // the list leaves the group out, and at once after the list answered.
    // An invitation of the user brings its group at any time.
    void onMemberChangePush(const QJsonObject& push);
    // At a logout: what the login learnt of the user's groups from pushes
    // and the member pushes held for its group list go with it (the next
    // login asks for its own list).
    void endLogin();
    // Stores the system notice of a member or administrator push once per
    // notice id.
    void storeMemberNotice(const QJsonObject& push);

    // "data"."groupId" of a push (empty without a "data" object, and then
    // nothing else happens); the group is deleted or refreshed.
    std::wstring groupIdFromPush(const QJsonObject& push, bool deleting);

private:
    void onLoginReply(const QJsonObject& reply);
    // Whether the member push is the signed-in user's business: its group
    // is stored, has a conversation or was pushed as made with the user,
    // the push invites the user, or it
    // takes the user out of a group with stored messages (the removal's
    // notice shows where the group's conversation was).
    bool concernsUsersGroup(const QJsonObject& push);
    // Applies a member push: the group is asked for or let go, and its
    // notice stored and announced.
    void applyMemberChange(const QJsonObject& push);
    // Keeps the push until the group list answers; once it has, the push is
    // dropped.
    void holdMemberPush(const QJsonObject& push);
    // Stores the notice of a creation push (once per notice id); the next
    // group list is taken whole.
    void storeCreateNotice(const QJsonObject& push);
    // The group list answered (stored, or unchanged): the held pushes whose
    // group is now the user's are applied in the order they came, the rest
    // dropped, and later pushes are judged at once.
    void settleHeldPushes();
    void sendMemberChange(ActionCode code, const std::wstring& groupId, std::list<std::wstring> userIds);
    // The "data" of the in-flight request that the reply answers (empty when
    // it has left the in-flight list).
    QJsonObject requestData(const QJsonObject& reply) const;
    // A success whose request is gone (asked empty) came after the request
    // timed out and was reported failed: what it changed is not known here,
    // but the server did it. The group the reply names, when the user has
    // it, is asked for again, so that the store and the windows show what
    // the server now holds.
    void askAgainAfterLateAnswer(const QJsonObject& reply, const QJsonObject& asked);
    // Takes the group's conversation out of the recent list; posts 9 when
    // it was there.
    void dropSession(const std::wstring& groupId);
    // Forgets the md5 of the stored group list (a group not in it was learnt
    // of, or one in it was let go).
    void forgetGroupListMd5();
    // Deletes the group from the store and the cache. The stored list's md5
    // goes with it: the list it names still holds the group, so a list that
    // comes back to it (the user invited back while away, the invitation's
    // push lost) must not be taken as unchanged.
    void deleteStoredGroup(const std::wstring& groupId);
    // The signed-in user is no longer in the group: it is deleted and 19 posted.
    void letGroupGo(const std::wstring& groupId);
    // Asks for the group as refreshGroup does, after a removal whose push did
    // not say who went: its answer tells whether the user is still in.
    void checkMembership(const std::wstring& groupId);
    // Whether the reply answers such a question (asked once: forgotten here).
    bool takeMembershipCheck(const QJsonObject& reply);
    // After a group list is stored: the groups stored before it that it
    // does not name are removed (the stored group, 19 for each; the
    // conversation stays), but for those learnt of after the list was asked
    // for.
    void dropUnlistedGroups(const std::vector<std::wstring>& before, const CDataList& listed,
        const std::set<std::wstring>& learnt);
    // Builds and stores a notice message; false when one of that id exists.
    bool storeNotice(const std::wstring& noticeId, const std::wstring& groupId, const std::wstring& sourceId,
        const std::wstring& sourceName, std::int64_t time, const std::wstring& text, CMessage& out);

    // Notes a group stored, or given a conversation, outside a group list:
    // a list asked for before may have been made without it.
    void noteLearnt(const std::wstring& groupId);
    // The groups noted since the list request the reply answers was sent
    // (asked once: forgotten here).
    std::set<std::wstring> takeLearnt(const QJsonObject& reply);

    std::mutex m_stateMutex;
    // Ids of the group queries sent by checkMembership, not answered yet.
    std::set<QString> m_membershipChecks;
    // Group list requests not answered yet, each with the groups learnt of
    // since it was sent.
    std::map<QString, std::set<std::wstring>> m_learntSinceList;
    std::function<void(const std::wstring& groupId)> m_headRefresh;

    // Member pushes of groups not known, as their compact text, in the order
    // they came; with their bytes together and those dropped over the cap.
    std::deque<QByteArray> m_heldPushes;
    std::size_t m_heldBytes = 0;
    std::size_t m_heldOverCap = 0;
    // The group list answered since the connection was made.
    bool m_listAnswered = false;
    // Groups whose creation was pushed naming the user in this login (at
    // most kHeldMemberPushes of them).
    std::set<std::wstring> m_madeWithUser;
};
