#pragma once

#include "network/UIObserverManager.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

// While alive, watches for a window that runs its own modal loop inside a
// notification handler: once the bus has handed out everything queued (the
// later records then wait for the receiver inside the loop), the modal
// window is closed, so that such a handler ends and lets the test go on
// instead of hanging it. A handler that tells the user without a loop is
// never touched: its box is not modal.
class HeldBoxBreaker
{
public:
    HeldBoxBreaker()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            CUIObserverManager* bus = CUIObserverManager::current();
            if (!modal || !modal->isVisible() || (bus && bus->pendingCount() != 0))
                return;
            ++m_broken;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        m_poll.start(10);
    }

    // How many modal windows had to be closed.
    int broken() const { return m_broken; }

private:
    QTimer m_poll;
    int m_broken = 0;
};

// The first visible top-level window of type T that `matches`.
template <typename T>
T* visibleTopLevel(const std::function<bool(T*)>& matches)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<T*>(widget);
        if (window && window->isVisible() && matches(window))
            return window;
    }
    return nullptr;
}
