#include "ui/kit/KitFonts.h"

#include <QFont>
#include <QFontDatabase>

void installFontSubstitutions()
{
    QFont::insertSubstitution(kitFontFamily(), kitFontSubstitute());
    QFont::insertSubstitution(QStringLiteral("微软雅黑"), kitFontSubstitute());
}

QString chooseShownFontFamily(const QStringList& chineseFamilies)
{
    if (chineseFamilies.contains(kitFontSubstitute(), Qt::CaseInsensitive))
        return kitFontSubstitute();
    if (chineseFamilies.contains(kitFontFamily(), Qt::CaseInsensitive))
        return kitFontFamily();
    return chineseFamilies.isEmpty() ? kitFontFamily() : chineseFamilies.first();
}

QString kitShownFontFamily()
{
    // Fonts installed after the first call go unnoticed.
    static const QString family = chooseShownFontFamily(QFontDatabase().families(QFontDatabase::SimplifiedChinese));
    return family;
}

QString kitFontFamilyDeclaration()
{
    return QStringLiteral("font-family:\"") + kitShownFontFamily() + QStringLiteral("\";");
}
