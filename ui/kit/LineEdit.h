#pragma once

#include "ui/kit/CustomWidget.h"

#include <QLineEdit>

class CMenu;

// Qt's single-line field with the kit's context menu ("复制", and "粘贴" and
// "剪切" while editable). Presses and releases also reach the parent.
class CLineEdit : public QLineEdit, public CCustomWidget
{
    Q_OBJECT

public:
    explicit CLineEdit(QWidget* parent = nullptr);

    // The menu the field shows on a right click; selects everything first
    // when nothing is selected. The caller owns the menu.
    CMenu* createContextMenu();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
