#pragma once

#include "ui/kit/HBoxLayout.h"

#include <QPoint>
#include <QPointer>

// The chat window's tool bar. Dragging its top edge (a band of 4 pixels)
// changes the fixed height of the input area, between 60 and 465 pixels.
class CToolLayout : public CHBoxLayout
{
    Q_OBJECT

public:
    static constexpr int MinHeight = 60;
    static constexpr int MaxHeight = 465;
    static constexpr int Band = 4;

    explicit CToolLayout(QWidget* parent = nullptr);

    void setTarget(QWidget* target) { m_target = target; }
    QWidget* target() const { return m_target; }

signals:
    void objHeightChanged(int height);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_pressPos;
    QPointer<QWidget> m_target;
    bool m_pressed = false;
};
