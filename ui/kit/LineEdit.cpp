/*
 * Gives a line edit its own context menu and passes its mouse events on. The menu's actions run
 * QLineEdit's own slots.
 */
#include "ui/kit/LineEdit.h"

#include "ui/kit/KitContextMenu.h"
#include "ui/kit/Menu.h"

#include <QCursor>

CLineEdit::CLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setWidget(this);
}

CMenu* CLineEdit::createContextMenu()
{
    CMenu* menu = newKitContextMenu();
    QAction* copyAction = menu->addAction(tr("复制"));
    connect(copyAction, &QAction::triggered, this, &QLineEdit::copy);
    QAction* pasteAction = menu->addAction(tr("粘贴"));
    connect(pasteAction, &QAction::triggered, this, &QLineEdit::paste);
    QAction* cutAction = menu->addAction(tr("剪切"));
    connect(cutAction, &QAction::triggered, this, &QLineEdit::cut);
    pasteAction->setVisible(!isReadOnly());
    cutAction->setVisible(!isReadOnly());
    // Copy and cut act on the selection, so with none they would do nothing; the whole text stays
    // selected after the menu closes.
    if (!hasSelectedText()) {
        QLineEdit::selectAll();
    }
    return menu;
}

void CLineEdit::contextMenuEvent(QContextMenuEvent*)
{
    CMenu* menu = createContextMenu();
    menu->exec(QCursor::pos());
    delete menu;
}

void CLineEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // QWidget's handler ignores the event, which sends it on to the parent; called first, it would
    // be undone by the field's own handling.
    QWidget::mousePressEvent(event);
}

void CLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    QWidget::mouseReleaseEvent(event);
}
