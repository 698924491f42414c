#pragma once

#include "ui/kit/SkinManager.h"

#include <QString>

// The folder of the skin's pictures, or the built-in pictures before a skin
// is loaded (widgets made in tests or before start-up finishes).
inline QString skinImageRoot()
{
    CSkinManager* skins = CSkinManager::instance();
    return skins ? skins->imageDir() : QStringLiteral("://Image");
}
