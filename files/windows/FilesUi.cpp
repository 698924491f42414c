/*
 * Registers the built-in files_skin resource through a global helper and gives a window one
 * margin-free content widget.
 */
#include "files/windows/FilesUi.h"

#include <QVBoxLayout>
#include <QWidget>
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

QWidget* addContentWidget(QWidget* window)
{
    // A widget takes a single layout, so the window must not have one yet.
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* body = new QWidget(window);
    layout->addWidget(body);
    return body;
}
