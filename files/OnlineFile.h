#pragma once

#include <string>

// One online (peer-to-peer negotiated) file transfer. A CFileInfo points at
// it without owning it; only the file-transfer service creates and reads it.
class COnlineFile
{
public:
    explicit COnlineFile(std::wstring fileId = std::wstring());

    const std::wstring& fileId() const { return m_fileId; }

private:
    std::wstring m_fileId;
};
