#pragma once

#include "ui/kit/CustomWidget.h"

#include <QMenu>

// The skinned pop-up menu of every context menu: white, a thin grey border,
// rounded corners and roomy rows. Object name "CMenu".
class CMenu : public QMenu, public CCustomWidget
{
    Q_OBJECT

public:
    explicit CMenu(QWidget* parent = nullptr);

    // The first action with that text; null when none.
    QAction* actionByText(const QString& text) const;
    // Inserts before the action now at `index`; nothing for an index outside
    // the actions.
    void insertActionAt(int index, QAction* action);
    void setActionVisible(const QString& text, bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;
};
