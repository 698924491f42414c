/*
 * Holds its entries under one lock, so checking for a listed id and appending the copy form one
 * step for concurrent callers.
 */
#include "files/CloudFileList.h"

bool CCloudFileList::add(const CCloudFile& file)
{
    bool added = false;
    m_files.withLock([&](std::list<CCloudFile>& files) {
        for (const CCloudFile& listed : files) {
            // This return leaves just the lambda; added stays false for a duplicate.
            if (listed.id == file.id)
                return;
        }
        files.push_back(file);
        added = true;
    });
    return added;
}

bool CCloudFileList::take(const std::wstring& id, CCloudFile& out)
{
    return m_files.find(id, out, true);
}
