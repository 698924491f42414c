#pragma once

#include <cstdio>
#include <string>

// One open C file stream with 64-bit positions, for the HTTP client's
// downloads and uploads. Owns what it holds and closes it when dropped.
class CFileHandle
{
public:
    CFileHandle() = default;
    ~CFileHandle();
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // Opens the UTF-8 path with a C mode text ("rb", "wb", "ab" …), closing
    // any file held before. Null on failure.
    FILE* open(const std::string& path, const std::string& mode);
    // As fseek, with a 64-bit offset; 0 on success.
    int seek(long long offset, int origin);
    // The 64-bit position; -1 when nothing is open.
    long long tell();
    size_t write(const void* data, size_t size, size_t count);
    size_t read(void* data, size_t size, size_t count);
    // Closes the held file; harmless when nothing is held.
    void close();

    FILE* file() const { return m_file; }
    bool isOpen() const { return m_file != nullptr; }

private:
    FILE* m_file = nullptr;
};
