/*
 * Sets up a label once from a mode number, then styles it from the skin; a mode outside 0 to 2
 * keeps the inherited interaction settings.
 */
#include "ui/kit/LabelEx.h"

#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

CLabelEx::CLabelEx(int mode) : CLabel(nullptr)
{
    switch (mode) {
    case 0: setContextMenuPolicy(Qt::NoContextMenu); break;
    case 1: setTextInteractionFlags(Qt::TextInteractionFlags(3)); break;
    // 13 is 1 + 4 + 8: mouse selection, links by mouse, links by keyboard.
    case 2: setTextInteractionFlags(Qt::TextInteractionFlags(13)); break;
    default: break;
    }
    // 129 is 1 + 128: left and vertically centred.
    setAlignment(Qt::Alignment(129));
    loadSkin();
}

void CLabelEx::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins) {
        return;
    }
    skins->setGroup(QStringLiteral("CBaseGroupSettingsBox"));
    CStyleManager look(this);
    look.setFontFamily(QStringLiteral("Microsoft YaHei"));
    look.setFontSize(12);
    look.setTextColor(QColor(skins->value(QStringLiteral("TextColor"), QString())));
}
