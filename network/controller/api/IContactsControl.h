#pragma once

#include "model/State.h"
#include "network/controller/api/WindowTypes.h"

#include <cstdint>
#include <list>
#include <string>

class CDepartment;
class CGroup;
class CHello;
class CPhoto;
class CUser;

// The organisation, users, presence, friends, groups, partner organisations
// and pictures. GUI thread only. Reads answer from the local store at once;
// with refresh (or when nothing is stored) the server is asked as well and
// its answer arrives as a UI notification.
class IContactsControl
{
public:
    virtual ~IContactsControl() = default;

    // ---- organisation, users and presence ----
    // The department with its members and child departments; the empty id
    // gives the root departments. StructureLoaded follows a refresh.
    virtual bool getDepartment(CDepartment& out, const std::wstring& id, bool refresh) = 0;
    // UserChanged follows a refresh.
    virtual bool getUser(CUser& out, const std::wstring& id, bool refresh) = 0;
    virtual bool canTalkTo(const std::wstring& userId) = 0;
    virtual bool userTalkFlag(const CUser* user) const = 0;
    virtual bool groupFlag(const CUser* user) const = 0;
    virtual PresenceStatus getState(const std::wstring& userId) = 0;
    virtual int onlineCount(const std::wstring& departmentId) = 0;
    virtual void subscribeState() = 0;
    virtual void cancelSubscribe() = 0;
    virtual void getPartners() = 0;
    virtual void getPartnerUsers(const std::wstring& id) = 0;
    // Server-side user search; UserSearch follows with the key as text.
    virtual void searchUser(const std::wstring& key) = 0;
    virtual void setUser(const std::wstring& id, bool top) = 0;

    // ---- friends ----
    virtual bool getFriends(EntityList<CUser>& out, bool refresh) = 0;
    virtual bool isFriend(const std::wstring& userId) = 0;
    // Stored friend requests, newest first.
    virtual bool getHellos(EntityList<CHello>& out) = 0;
    virtual void addFriend(const std::wstring& userId, const std::wstring& userName, const std::wstring& msg) = 0;
    virtual void acceptFriend(const std::wstring& msgId) = 0;
    virtual void delFriend(const std::wstring& userId) = 0;

    // ---- groups ----
    virtual bool getGroups(EntityList<CGroup>& out, bool refresh) = 0;
    // GroupChanged follows a refresh.
    virtual bool getGroup(CGroup& out, const std::wstring& id, bool refresh) = 0;
    virtual void createGroup(const std::wstring& name, const std::list<std::wstring>& users) = 0;
    virtual void modifyGroup(const std::wstring& id, const std::wstring& name, const std::wstring& intro) = 0;
    virtual void setGroup(const std::wstring& id, const GroupSettings& settings) = 0;
    virtual void delGroup(const std::wstring& id) = 0;
    virtual void quitGroup(const std::wstring& id) = 0;
    virtual void addGroupMember(const std::wstring& id, const std::list<std::wstring>& users) = 0;
    virtual void removeGroupMember(const std::wstring& id, const std::list<std::wstring>& users) = 0;
    virtual void addGroupAdmin(const std::wstring& id, const std::list<std::wstring>& users) = 0;
    virtual void delGroupAdmin(const std::wstring& id, const std::list<std::wstring>& users) = 0;
    // GroupMemberSearch follows with the group id as text.
    virtual void searchGroupMember(const std::wstring& id, const std::wstring& key) = 0;

    // ---- pictures ----
    // The four pictures shown while a download is missing.
    virtual void setPhotoSettings(const std::wstring& user, const std::wstring& group,
        const std::wstring& systemGroup, const std::wstring& app) = 0;
    // Fills the photo with the picture at hand and fetches a new one in the
    // background; HeadImage follows when it is ready.
    virtual void requestPhoto(const std::wstring& id, AvatarKind kind, CPhoto& out) = 0;
    // The same for a row or button that HeadImage reaches: a picture file
    // not decoded lately is decoded in the background, never on the calling
    // thread; out holds the default picture until HeadImage brings it.
    virtual void requestShownPhoto(const std::wstring& id, AvatarKind kind, CPhoto& out) = 0;
};
