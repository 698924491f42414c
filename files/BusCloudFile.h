#pragma once

#include "services/ServiceBase.h"

#include <string>

// The shared files of a group.
class CBusCloudFile : public CServiceBase
{
public:
    CBusCloudFile() = default;
    explicit CBusCloudFile(CBusinessObserverManager* bus);
    ~CBusCloudFile() override;

    // Sends "listGroupFile" {groupId, start 0, limit 1000}.
    void listGroupFiles(const std::wstring& groupId);
    // Deletes a shared file on the file server; posts module 41.
    void removeFile(const std::wstring& fileId);
};
