#pragma once

#include <QStringList>

#include <functional>
#include <list>
#include <string>

// List-valued columns join entries with ";" and the fields of an entry with
// "@". A free-text field is escaped before joining so that its own ";" and
// "@" survive; the two tokens are part of the stored format.
std::wstring escapeListText(const std::wstring& text);
std::wstring unescapeListText(const std::wstring& text);

// The list text of items: entry(item) for each, joined with ";".
template <typename T, typename Entry>
std::wstring joinListEntries(const std::list<T*>& items, Entry&& entry)
{
    std::wstring text;
    bool first = true;
    for (const T* item : items) {
        if (!first)
            text += L';';
        first = false;
        text += entry(*item);
    }
    return text;
}

// Field index of an entry; the empty text when the entry is shorter.
inline std::wstring listField(const QStringList& fields, int index)
{
    return fields.value(index).toStdWString();
}

// Hands the "@" fields of every entry of a list text to entry, in order. An
// empty entry (the empty text, ";;") has no fields and is passed over.
void forEachListEntry(const std::wstring& text, const std::function<void(const QStringList& fields)>& entry);
