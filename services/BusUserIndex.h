#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CDepartment;
class CUser;

// The organisation's users in memory for the search box: each user's name
// with its full pinyin and its initials, worked out once when the user is
// added, so a keystroke is one pass over plain texts. Filled from the
// organisation tree as it is stored, and kept in step with it: a user whom
// no department lists any more (moved out, removed, or in a sub-department
// that went) is no longer found. Any thread may add or search.
class CBusUserIndex
{
public:
    // Adds the user or replaces the entry of the same id. A user added this
    // way belongs to no department and stays until clear().
    void add(const CUser& user);
    // The department as it was stored with its content: its members replace
    // the ones it listed before, and the sub-departments it no longer lists
    // leave with everyone below them (unless another department has taken
    // them in since). The members of deeper levels carried along are not
    // stored with it and are not taken either.
    void addTree(const CDepartment& department);
    void clear();
    // The users that can be found.
    std::size_t size() const;

    // The ids of the users, in the order they were first added, whose name
    // contains the key or whose full pinyin or initials start with it
    // (letters in any case, blanks between syllables left out); at most
    // limit of them. An empty key finds nothing.
    std::vector<std::wstring> search(const std::wstring& key, std::size_t limit = static_cast<std::size_t>(-1)) const;

private:
    struct Entry
    {
        std::wstring id;
        QString name;          // lower case
        std::string pinyin;    // lower-case letters
        std::string initials;  // lower-case letters
        // Departments listing the user (a department listing it twice
        // counts twice).
        int memberships = 0;
        bool alone = false;    // added on its own: found whatever lists it
        bool found() const { return alone || memberships > 0; }
    };
    // One character's pinyin and initial, as toPinyin and pinyinInitials
    // give them; a name's readings are those of its characters in a row.
    struct Reading
    {
        std::string pinyin;   // lower-case letters
        char initial = 0;     // lower-case letter, 0 for none
    };
    // What the index knows of a stored department.
    struct Department
    {
        std::wstring parentId;
        std::vector<std::size_t> members;      // entry positions
        std::vector<std::wstring> children;    // ids
    };
    // The entry of the user, made or refreshed; npos for a user without id.
    std::size_t addLocked(const CUser& user);
    void listLocked(std::size_t entry);
    void releaseLocked(std::size_t entry);
    void dropDepartmentLocked(const std::wstring& id, const std::wstring& parentId);
    const Reading& readingOf(QChar ch);

    mutable std::mutex m_mutex;
    // A deque: growing it never moves the entries already there. An entry
    // no department lists stays in place (not found) and comes back there
    // when a department lists the user again.
    std::deque<Entry> m_entries;
    // Keyed by the entry's own id text, which never moves.
    std::unordered_map<std::wstring_view, std::size_t> m_byId;
    // Read without the lock by size().
    std::atomic<std::size_t> m_found{0};
    std::unordered_map<std::wstring, Department> m_departments;
    // Worked out once per character: an organisation repeats few of them.
    std::unordered_map<char16_t, Reading> m_readings;
};
