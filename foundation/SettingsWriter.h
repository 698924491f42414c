#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// One settings file's text, taken under the settings lock.
struct SettingsText
{
    std::wstring path;
    std::wstring text;
    std::uint64_t number = 0; // in the order the texts were taken
};

// Writes a settings file without the settings lock held. Writing a file
// (a new file that takes the old one's place, flushed to the disk) can take
// milliseconds, and the lock is shared by every setting: held meanwhile, it
// kept the windows waiting for a read (the main window's first frame waited
// for the remembered account being written). The text is taken under the
// lock, in the order of the changes, and written after the lock is let go;
// the writes keep that order, so a text taken before another one already on
// the disk is not written again over it.
class CSettingsWriter
{
public:
    // Under the settings lock.
    SettingsText take(const std::wstring& path, std::wstring text);
    // Without it: true when this text, or one taken later for the same file,
    // is on the disk.
    bool write(const SettingsText& text);

private:
    // The newest text written of a file, and whether that write worked.
    struct Written
    {
        std::uint64_t number = 0;
        bool ok = true;
    };

    std::uint64_t m_taken = 0; // under the settings lock
    std::mutex m_writeMutex;
    // By file (an account's settings file changes with the account).
    std::map<std::wstring, Written> m_written;
};
