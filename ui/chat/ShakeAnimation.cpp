/*
 * Drives a widget's position through a chain of small offsets and back to the place it had when it
 * became the target. setTarget must come before start: it makes the animation and takes the
 * resting position. From then on the stateChanged slot copies each new state to a property of the
 * widget, which state() reads and start() checks.
 */
#include "ui/chat/ShakeAnimation.h"

#include <QDebug>
#include <QPropertyAnimation>
#include <QWidget>

static const char* const kStateProperty = "ShakeAnimationStae";

QPoint shakeOffset(int i)
{
    switch (i % 4) {
    case 1:
        return QPoint(-5, 0);
    case 2:
        return QPoint(0, -5);
    case 3:
        return QPoint(5, 0);
    default:
        return QPoint(0, 5);
    }
}

CShakeAnimation::CShakeAnimation(QWidget* target)
{
    if (target)
        setTarget(target);
}

CShakeAnimation::~CShakeAnimation()
{
    // The animation has no parent: it runs to its end, then deletes itself.
    if (m_animation) {
        disconnect(m_animation, nullptr, this, nullptr);
        // A stopped animation would not emit finished again, so it is deleted at once.
        if (m_animation->state() == QAbstractAnimation::Stopped)
            delete m_animation;
        else
            connect(m_animation, &QAbstractAnimation::finished, m_animation, &QObject::deleteLater);
    }
}

void CShakeAnimation::setTarget(QWidget* target)
{
    if (!target)
        return;
    if (m_animation && m_animation->targetObject() != target) {
        // Stopped while m_target is still the old widget, so that widget's property is set back to
        // stopped.
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    if (!m_animation) {
        m_animation = new QPropertyAnimation(target, "pos");
        target->setProperty(kStateProperty, static_cast<int>(m_animation->state()));
        connect(m_animation, &QAbstractAnimation::stateChanged, this, &CShakeAnimation::onStateChanged);
        connect(m_animation, &QAbstractAnimation::finished, this, &CShakeAnimation::finished);
    }
    m_target = target;
    m_startPos = target->pos();
}

int CShakeAnimation::state() const
{
    if (!m_animation || !m_target)
        return 0;
    return m_target->property(kStateProperty).toInt();
}

void CShakeAnimation::start()
{
    if (!m_animation || !m_target || state() == QAbstractAnimation::Running)
        return;
    m_animation->setDuration(m_duration);
    m_animation->setStartValue(m_startPos);
    // Ten cycles make 40 key values over 1200 ms, one every 30 ms.
    const int n = 4 * m_cycles;
    for (int i = 1; i <= n; ++i)
        m_animation->setKeyValueAt(static_cast<double>(i) / n, m_startPos + shakeOffset(i));
    // Must follow the loop: value 40 sits at step 1.0 with the offset (0, 5), and this replaces it
    // with the resting place.
    m_animation->setEndValue(m_startPos);
    m_animation->start(QAbstractAnimation::KeepWhenStopped);
}

void CShakeAnimation::onStateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State)
{
    qDebug() << "shake state" << newState;
    if (m_target)
        m_target->setProperty(kStateProperty, static_cast<int>(newState));
}
