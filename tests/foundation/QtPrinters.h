#pragma once

#include <QString>

#include <ostream>
#include <string>

// Readable QString and wide-string values in GoogleTest failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline QString qs(const std::wstring& text)
{
    return QString::fromStdWString(text);
}
