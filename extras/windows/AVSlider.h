#pragma once

#include <QSlider>

// The player's seek slider: tells where the mouse hovers (with the value
// under it), and a left press off the handle jumps there at once.
class CAVSlider : public QSlider
{
    Q_OBJECT

public:
    explicit CAVSlider(QWidget* parent = nullptr);

    // The value under the x position of the mouse.
    int valueAtX(int x) const;

signals:
    void onEnter();
    void onLeave();
    void onHover(int x, int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
