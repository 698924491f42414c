/*
 * Offers a context menu with a single copy entry in place of Qt's own.
 */
#include "ui/kit/TextEdit.h"

#include "ui/kit/KitContextMenu.h"
#include "ui/kit/Menu.h"

#include <QCursor>

CTextEdit::CTextEdit() : QTextEdit(nullptr)
{
    setWidget(this);
}

CMenu* CTextEdit::createContextMenu()
{
    CMenu* menu = newKitContextMenu();
    QAction* copyAction = menu->addAction(tr("复制"));
    connect(copyAction, &QAction::triggered, this, &QTextEdit::copy);
    // QTextEdit::copy does nothing without a selection, so the whole text is selected first.
    if (!textCursor().hasSelection()) {
        QTextEdit::selectAll();
    }
    return menu;
}

void CTextEdit::contextMenuEvent(QContextMenuEvent*)
{
    CMenu* menu = createContextMenu();
    menu->exec(QCursor::pos());
    delete menu;
}
