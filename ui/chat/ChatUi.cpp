#include "ui/chat/ChatUi.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(faces);
    Q_INIT_RESOURCE(chat_skin);
}

void initChatResources()
{
    static const bool done = (initResources(), true);
    (void)done;
}
