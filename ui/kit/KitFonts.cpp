#include "ui/kit/KitFonts.h"

#include <QFont>

void installFontSubstitutions()
{
    QFont::insertSubstitution(kitFontFamily(), kitFontSubstitute());
    QFont::insertSubstitution(QStringLiteral("微软雅黑"), kitFontSubstitute());
}
