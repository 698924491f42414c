/*
 * Wraps one C stream so that it is closed on reopening and on destruction; with nothing open, the
 * calls answer -1 or 0 instead of touching a null stream.
 */
#include "foundation/FileHandle.h"

#include <sys/types.h>

CFileHandle::~CFileHandle()
{
    close();
}

FILE* CFileHandle::open(const std::string& path, const std::string& mode)
{
    // Reopening without closing would leak the old descriptor.
    close();
    // "e": close-on-exec, so child processes never inherit a transfer's file.
    const std::string cmode = mode + "e";
    // On failure m_file is null and the file held before is already closed.
    m_file = std::fopen(path.c_str(), cmode.c_str());
    return m_file;
}

int CFileHandle::seek(long long offset, int origin)
{
    if (!m_file)
        return -1;
    return ::fseeko(m_file, static_cast<off_t>(offset), origin);
}

long long CFileHandle::tell()
{
    if (!m_file)
        return -1;
    return static_cast<long long>(::ftello(m_file));
}

size_t CFileHandle::write(const void* data, size_t size, size_t count)
{
    if (!m_file)
        return 0;
    // Counts whole items, not bytes, unless size is 1.
    return std::fwrite(data, size, count, m_file);
}

size_t CFileHandle::read(void* data, size_t size, size_t count)
{
    if (!m_file)
        return 0;
    return std::fread(data, size, count, m_file);
}

void CFileHandle::close()
{
    if (m_file) {
        std::fclose(m_file);
        // Cleared so that a later close, such as the destructor's, does not close the stream
        // twice.
        m_file = nullptr;
    }
}
