#include "ui/contacts/pictures/PicturesUi.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerPicturesResources()
{
    Q_INIT_RESOURCE(pictures);
}

void initPicturesResources()
{
    static const bool done = (registerPicturesResources(), true);
    (void)done;
}
