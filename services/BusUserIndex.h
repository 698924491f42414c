#pragma once

#include <QString>

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <deque>
#include <vector>

class CDepartment;
class CUser;

// The organisation's users in memory for the search box: each user's name
// with its full pinyin and its initials, worked out once when the user is
// added, so a keystroke is one pass over plain texts. Filled from the
// organisation tree as it is stored; any thread may add or search.
class CBusUserIndex
{
public:
    // Adds the user or replaces the entry of the same id.
    void add(const CUser& user);
    // Adds the members of the department and of every department below it.
    void addTree(const CDepartment& department);
    void clear();
    std::size_t size() const;

    // The ids of the users, in the order they were first added, whose name
    // contains the key or whose full pinyin or initials start with it
    // (letters in any case); at most limit of them. An empty key finds nothing.
    std::vector<std::wstring> search(const std::wstring& key, std::size_t limit = static_cast<std::size_t>(-1)) const;

private:
    struct Entry
    {
        std::wstring id;
        QString name;          // lower case
        std::string pinyin;    // lower-case letters
        std::string initials;  // lower-case letters
    };
    // One character's pinyin and initial, as toPinyin and pinyinInitials
    // give them; a name's readings are those of its characters in a row.
    struct Reading
    {
        std::string pinyin;   // lower-case letters
        char initial = 0;     // lower-case letter, 0 for none
    };
    void addLocked(const CUser& user);
    const Reading& readingOf(QChar ch);

    mutable std::mutex m_mutex;
    // A deque: growing it never moves the entries already there.
    std::deque<Entry> m_entries;
    std::unordered_map<std::wstring, std::size_t> m_byId;
    // Worked out once per character: an organisation repeats few of them.
    std::unordered_map<char16_t, Reading> m_readings;
};
