#pragma once

#include "ui/kit/CustomWidget.h"

#include <QPushButton>

// The kit's push button. Unless it keeps its clicks, presses and releases
// also travel on to the parent (a list row reacting to its whole area).
class CPushButton : public QPushButton, public CCustomWidget
{
    Q_OBJECT

public:
    // No keyboard focus and the pointing-hand cursor.
    explicit CPushButton(QWidget* parent = nullptr);
    explicit CPushButton(const QString& text, QWidget* parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
