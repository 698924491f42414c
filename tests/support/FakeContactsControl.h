/*
 * Plays the contacts controller from memory: lookups and lists copy out what a test has stored,
 * through copyFound, copyAll and fillPhoto, and requests without a return value leave only their
 * record. The stores are independent of each other, so a friend is not found by getUser unless the
 * test puts the same user in users too. Operations that would change friends or groups do not
 * touch the stores; a test that needs the outcome changes them itself. The two const flag queries
 * leave no record.
 */
#pragma once

#include "network/controller/api/IContactsControl.h"
#include "tests/support/CallRecorder.h"

#include "model/Department.h"
#include "model/Group.h"
#include "model/Hello.h"
#include "model/Photo.h"
#include "model/User.h"

#include <map>
#include <vector>

// Records every contacts operation; reads answer from the stored entities
// below (a missing entry answers false), flags from the scripted answers
// ("canTalkTo", "userTalkFlag", "groupFlag", "onlineCount").
class FakeContactsControl : public IContactsControl, public CallRecorder
{
public:
    std::map<std::wstring, CDepartment> departments; // the empty id: the root
    // Looked up by the map's key, not by the id inside the user, so a test keeps the two alike.
    std::map<std::wstring, CUser> users;
    // A user without an entry counts as PresenceOffline.
    std::map<std::wstring, PresenceStatus> states;
    // Serves both getFriends and isFriend.
    std::vector<CUser> friends;
    std::vector<CHello> hellos;
    std::vector<CGroup> groups;
    std::map<std::wstring, CPhoto> photos;

    // refresh is recorded but changes nothing: the stored department is given either way. The same
    // holds for the other reads that take it.
    bool getDepartment(CDepartment& out, const std::wstring& id, bool refresh) override
    {
        record("getDepartment", {arg(id), arg(refresh)});
        return copyFound(departments, id, out);
    }
    bool getUser(CUser& out, const std::wstring& id, bool refresh) override
    {
        record("getUser", {arg(id), arg(refresh)});
        return copyFound(users, id, out);
    }
    bool canTalkTo(const std::wstring& userId) override
    {
        record("canTalkTo", {arg(userId)});
        return answerBool("canTalkTo", true);
    }
    // Being const, it cannot call record, so count("userTalkFlag") stays 0. A null user answers
    // true even when the script says false.
    bool userTalkFlag(const CUser* user) const override
    {
        return !user || answerBool("userTalkFlag", true);
    }
    // Follows the same rule as userTalkFlag: null gives true, and no call is recorded.
    bool groupFlag(const CUser* user) const override { return !user || answerBool("groupFlag", true); }
    PresenceStatus getState(const std::wstring& userId) override
    {
        record("getState", {arg(userId)});
        auto it = states.find(userId);
        return it == states.end() ? PresenceOffline : it->second;
    }
    // One scripted number serves whatever department is asked for; it is not worked out from
    // states.
    int onlineCount(const std::wstring& departmentId) override
    {
        record("onlineCount", {arg(departmentId)});
        return answerInt("onlineCount", 0);
    }
    void subscribeState() override { record("subscribeState"); }
    void cancelSubscribe() override { record("cancelSubscribe"); }
    void getPartners() override { record("getPartners"); }
    void getPartnerUsers(const std::wstring& id) override { record("getPartnerUsers", {arg(id)}); }
    // Nothing comes back from a search here; a test delivers the results by its own means.
    void searchUser(const std::wstring& key) override { record("searchUser", {arg(key)}); }
    void setUser(const std::wstring& id, bool top) override { record("setUser", {arg(id), arg(top)}); }

    bool getFriends(EntityList<CUser>& out, bool refresh) override
    {
        record("getFriends", {arg(refresh)});
        return copyAll(friends, out);
    }
    // Compares the ids inside friends, so it follows a change to that list at once.
    bool isFriend(const std::wstring& userId) override
    {
        record("isFriend", {arg(userId)});
        for (const CUser& user : friends) {
            if (user.id == userId)
                return true;
        }
        return false;
    }
    bool getHellos(EntityList<CHello>& out) override
    {
        record("getHellos");
        return copyAll(hellos, out);
    }
    // The user does not join friends by this, nor by acceptFriend; delFriend likewise removes
    // nobody.
    void addFriend(const std::wstring& userId, const std::wstring& userName, const std::wstring& msg) override
    {
        record("addFriend", {arg(userId), arg(userName), arg(msg)});
    }
    void acceptFriend(const std::wstring& msgId) override { record("acceptFriend", {arg(msgId)}); }
    void delFriend(const std::wstring& userId) override { record("delFriend", {arg(userId)}); }

    bool getGroups(EntityList<CGroup>& out, bool refresh) override
    {
        record("getGroups", {arg(refresh)});
        return copyAll(groups, out);
    }
    // Searches the list by the id inside the group, unlike the map lookups; with a repeated id the
    // first group is given, and with none out is left alone.
    bool getGroup(CGroup& out, const std::wstring& id, bool refresh) override
    {
        record("getGroup", {arg(id), arg(refresh)});
        for (const CGroup& group : groups) {
            if (group.id == id) {
                out = group;
                return true;
            }
        }
        return false;
    }
    // The members become one argument joined by commas: "a" and "b" are recorded as "a,b", an
    // empty list as an empty text. The group member and admin calls do the same with their ids.
    void createGroup(const std::wstring& name, const std::list<std::wstring>& members) override
    {
        record("createGroup", {arg(name), arg(members)});
    }
    void modifyGroup(const std::wstring& id, const std::wstring& name, const std::wstring& intro) override
    {
        record("modifyGroup", {arg(id), arg(name), arg(intro)});
    }
    // The settings follow the id as "true" or "false" in this fixed order, so a test reads top at
    // index 3.
    void setGroup(const std::wstring& id, const GroupSettings& s) override
    {
        record("setGroup", {arg(id), arg(s.fixed), arg(s.disturb), arg(s.top), arg(s.showName)});
    }
    void delGroup(const std::wstring& id) override { record("delGroup", {arg(id)}); }
    void quitGroup(const std::wstring& id) override { record("quitGroup", {arg(id)}); }
    void addGroupMember(const std::wstring& id, const std::list<std::wstring>& ids) override
    {
        record("addGroupMember", {arg(id), arg(ids)});
    }
    void removeGroupMember(const std::wstring& id, const std::list<std::wstring>& ids) override
    {
        record("removeGroupMember", {arg(id), arg(ids)});
    }
    void addGroupAdmin(const std::wstring& id, const std::list<std::wstring>& ids) override
    {
        record("addGroupAdmin", {arg(id), arg(ids)});
    }
    void delGroupAdmin(const std::wstring& id, const std::list<std::wstring>& ids) override
    {
        record("delGroupAdmin", {arg(id), arg(ids)});
    }
    void searchGroupMember(const std::wstring& id, const std::wstring& key) override
    {
        record("searchGroupMember", {arg(id), arg(key)});
    }

    void setPhotoSettings(const std::wstring& user, const std::wstring& group, const std::wstring& systemGroup,
        const std::wstring& app) override
    {
        record("setPhotoSettings", {arg(user), arg(group), arg(systemGroup), arg(app)});
    }
    // The kind is recorded but does not choose the photo: one id has one stored photo for both
    // kinds of request.
    void requestPhoto(const std::wstring& id, AvatarKind photoKind, CPhoto& out) override
    {
        record("requestPhoto", {arg(id), kind(photoKind)});
        fillPhoto(id, out);
    }
    void requestShownPhoto(const std::wstring& id, AvatarKind photoKind, CPhoto& out) override
    {
        record("requestShownPhoto", {arg(id), kind(photoKind)});
        fillPhoto(id, out);
    }
    // A stored photo replaces out as a whole, its id included. Without one only the id is set, and
    // the other fields keep what the caller had in them.
    void fillPhoto(const std::wstring& id, CPhoto& out)
    {
        auto it = photos.find(id);
        if (it != photos.end())
            out = it->second;
        else
            out.id = id;
    }

private:
    template <class T>
    static bool copyFound(const std::map<std::wstring, T>& from, const std::wstring& id, T& out)
    {
        // find is used rather than [], which would add an empty entry and make the next lookup
        // succeed. A miss leaves out untouched.
        auto it = from.find(id);
        if (it == from.end())
            return false;
        out = it->second;
        return true;
    }
    // Appends copies, so changes the caller makes to its list do not reach the store. The answer
    // depends on the store alone: an empty one gives false even if out already held entries.
    template <class T>
    static bool copyAll(const std::vector<T>& from, EntityList<T>& out)
    {
        for (const T& entry : from)
            out.push_back(std::make_unique<T>(entry));
        return !from.empty();
    }
};
