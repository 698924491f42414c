#include "ui/contacts/ContactsUi.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(contacts);
}

void initContactsResources()
{
    static const bool done = (initResources(), true);
    (void)done;
}
