#include "files/OnlineFile.h"

#include <utility>

COnlineFile::COnlineFile(std::wstring fileId)
    : m_fileId(std::move(fileId))
{
}
