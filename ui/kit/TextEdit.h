#pragma once

#include "ui/kit/CustomWidget.h"

#include <QTextEdit>

class CMenu;

// Qt's multi-line field with the kit's context menu ("复制").
class CTextEdit : public QTextEdit, public CCustomWidget
{
    Q_OBJECT

public:
    CTextEdit();

    // Selects everything first when nothing is selected. The caller owns the menu.
    CMenu* createContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
