#pragma once

#include <cstdint>
#include <string>

// Conversation kinds shared by messages, conversations and transfer records.
// The words are those of the wire and of the stored recent list.
enum SessionType : int {
    SessionUser = 0,       // "user"
    SessionGroup = 1,      // "group"
    SessionSystem = 2,     // "system"
    SessionAppRemind = 3,  // "appremind"
    SessionUnset = 4,      // no word; also the kind of an unknown word
};

// The word of a kind; the empty text for any value without one.
std::wstring sessionTypeName(std::int32_t kind);
// The kind of a word, compared without regard to letter case; 4 for any
// other text, the empty one included.
std::int32_t sessionTypeFromName(const std::wstring& name);
