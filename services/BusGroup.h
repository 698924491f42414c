#pragma once

#include "services/ServiceBase.h"

#include <list>
#include <string>

// Chat groups: the list, one group's details, creation, settings and members.
class CBusGroup : public CServiceBase
{
public:
    CBusGroup() = default;
    explicit CBusGroup(CBusinessObserverManager* bus);
    ~CBusGroup() override;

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

private:
    void sendMemberChange(ActionCode code, const std::wstring& groupId, std::list<std::wstring> userIds);
};
