#pragma once

#include "tests/support/WaitLimit.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

// A dialog's own event loop inside a handler, open until the condition
// holds; a loop still open after limitMs gives up and returns false (a
// failure, not a wait: the tests wait on the condition).
inline bool runDialogUntil(const std::function<bool()>& closed, int limitMs = 30000)
{
    QEventLoop dialog;
    QTimer poll;
    QElapsedTimer open;
    open.start();
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        met = closed();
        if (met || open.elapsed() > velta_test::waitLimitMs(limitMs))
            dialog.quit();
    });
    poll.start(10);
    dialog.exec();
    return met;
}
