#pragma once

#include <QString>
#include <QStringList>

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

// The installed family that draws what kitFontFamily() names, for a window
// that asks for it directly: a family that is not installed is looked for,
// and its fallbacks sorted, once per font that names it before the
// substitution is tried. The stand-in when installed, else the first
// installed family that writes Simplified Chinese, else kitFontFamily()
// itself (its substitution then applies). Chosen once, from the font
// database, on the first call after the application object is made.
QString kitShownFontFamily();

// The choice above, from the installed families that write Simplified
// Chinese (in the font database's order).
QString chooseShownFontFamily(const QStringList& chineseFamilies);

// `font-family:"<kitShownFontFamily()>";`, for a style sheet.
QString kitFontFamilyDeclaration();
