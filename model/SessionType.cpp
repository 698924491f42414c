/*
 * Converts conversation kinds to words and back through one table indexed by kind, so the order of
 * the words must match the enum.
 */
#include "model/SessionType.h"

#include <QString>

namespace {
const wchar_t* const kSessionWords[] = {L"user", L"group", L"system", L"appremind"};
}

std::wstring sessionTypeName(std::int32_t kind)
{
    // SessionUnset is 4, one past the last index.
    if (kind < SessionUser || kind > SessionAppRemind)
        return std::wstring();
    return kSessionWords[kind];
}

std::int32_t sessionTypeFromName(const std::wstring& name)
{
    const QString upper = QString::fromStdWString(name).toUpper();
    for (int kind = SessionUser; kind <= SessionAppRemind; ++kind) {
        if (upper == QString::fromWCharArray(kSessionWords[kind]).toUpper())
            return kind;
    }
    return SessionUnset;
}
