#pragma once

#include <QAbstractAnimation>
#include <QPropertyAnimation>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QPropertyAnimation;
class QWidget;

// Shakes a widget around its place (left, up, right, down, 5 pixels) and
// puts it back exactly where it was. The target's "ShakeAnimationStae"
// property mirrors the animation's state, so a second start while a shake
// runs does nothing.
class CShakeAnimation : public QObject
{
    Q_OBJECT

public:
    explicit CShakeAnimation(QWidget* target = nullptr);
    ~CShakeAnimation() override;

    void setTarget(QWidget* target);
    int state() const;
    void start();

    int duration() const { return m_duration; }
    int cycles() const { return m_cycles; }
    QPoint startPos() const { return m_startPos; }
    QPropertyAnimation* animation() const { return m_animation; }

signals:
    void finished();

private slots:
    void onStateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);

private:
    int m_duration = 1200;
    int m_cycles = 10;
    QPoint m_startPos;
    QPointer<QPropertyAnimation> m_animation;
    QPointer<QWidget> m_target;
};

// The offset of key value i (1 based) of a shake.
QPoint shakeOffset(int i);
