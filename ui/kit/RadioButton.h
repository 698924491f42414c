#pragma once

#include "ui/kit/CustomWidget.h"

#include <QRadioButton>

class CWidget;

// The kit's radio button: keeps its clicks from the start and can show a
// small red dot at its top right.
class CRadioButton : public QRadioButton, public CCustomWidget
{
    Q_OBJECT

public:
    explicit CRadioButton(QWidget* parent = nullptr);

    void setRedDotVisible(bool visible);
    CWidget* redDot() const { return m_redDot; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CWidget* m_redDot = nullptr;
};
