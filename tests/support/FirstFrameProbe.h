#pragma once

// The opacity the desktop is given for a window when it is exposed first
// after being shown, and so while that first frame is painted.

#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include "tests/support/WaitLimit.h"

class FirstFrameProbe : public QObject
{
public:
    // Watches the next exposure of `window`, which is hidden now (once the
    // desktop has taken it away: its window may still count as exposed
    // for a moment after it was hidden).
    explicit FirstFrameProbe(QWidget* window) : m_window(window)
    {
        window->winId();
        static_cast<void>(QTest::qWaitFor([window] { return !window->windowHandle()->isExposed(); }, velta_test::waitLimitMs(20000)));
        window->windowHandle()->installEventFilter(this);
    }
    // The opacity at the exposure, once it came; below nought when none
    // came in time.
    qreal seen() const
    {
        static_cast<void>(QTest::qWaitFor([this] { return m_seen >= 0; }, velta_test::waitLimitMs(20000)));
        return m_seen;
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_seen < 0 && m_window->windowHandle()->isExposed())
            m_seen = m_window->windowHandle()->opacity();
        return false;
    }

private:
    QWidget* m_window;
    qreal m_seen = -1;
};
