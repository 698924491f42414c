#include "files/windows/FilesUi.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initFilesSkin()
{
    Q_INIT_RESOURCE(files_skin);
}

void initFilesResources()
{
    initFilesSkin();
}
