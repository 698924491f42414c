/*
 * Runs the kit's start-up steps in sequence.
 */
#include "ui/kit/UiKit.h"

#include "foundation/gui/UserDialogs.h"
#include "ui/kit/KitAccessible.h"
#include "ui/kit/KitFonts.h"
#include "ui/kit/KitUserDialogs.h"

#include <QtGlobal>

// Resource initialisers live at global scope.
static void initSkinResource()
{
    Q_INIT_RESOURCE(skin);
}

void initKitResources()
{
    initSkinResource();
}

void initUiKit()
{
    initKitResources();
    installFontSubstitutions();
    installKitAccessibility();
    // Static because setUserDialogs receives its address; later calls hand over the same object,
    // not a new one.
    static CKitUserDialogs dialogs;
    setUserDialogs(&dialogs);
}
