/*
 * Builds a menu without a parent, which the caller must delete, and sets its row padding.
 */
#include "ui/kit/KitContextMenu.h"

#include "ui/kit/Menu.h"
#include "ui/kit/StyleManager.h"

CMenu* newKitContextMenu()
{
    auto* menu = new CMenu;
    CStyleManager look(menu);
    CItemStyle items = look.itemStyle();
    items.padding().assign(CPadding(20, 8, 20, 8));
    look.setItemStyle(items);
    return menu;
}
