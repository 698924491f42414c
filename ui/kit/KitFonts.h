#pragma once

#include <QString>

// The family the style sheets name, kept as written.
inline QString kitFontFamily()
{
    return QStringLiteral("Microsoft YaHei");
}
// The family that stands in for it here.
inline QString kitFontSubstitute()
{
    return QStringLiteral("Noto Sans CJK SC");
}

// Makes "Microsoft YaHei" (and its Chinese name) resolve to Noto Sans CJK SC.
// The application calls it once at start-up, before any window exists.
void installFontSubstitutions();
