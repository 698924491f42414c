#pragma once

#include "model/CloudFile.h"
#include "network/http/LockedList.h"

#include <string>

// The group shared files whose preview picture is being downloaded, one
// entry per file id, under one mutex.
class CCloudFileList
{
public:
    // Lists a copy unless one with that id is listed; true when added.
    bool add(const CCloudFile& file);
    // Takes the entry with that id out; false when none is listed.
    bool take(const std::wstring& id, CCloudFile& out);
    bool contains(const std::wstring& id) { return m_files.contains(id); }

private:
    CLockedList<CCloudFile> m_files;
};
