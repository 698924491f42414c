#pragma once

#include "ui/kit/CustomWidget.h"

#include <QCheckBox>

// The kit's check box; presses and releases reach the parent unless it
// keeps its clicks.
class CCheckBox : public QCheckBox, public CCustomWidget
{
    Q_OBJECT

public:
    explicit CCheckBox(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
