#pragma once

#include <QString>

class QWidget;

// The first widget whose accessible name is `name`: windows that may exist
// only once are looked up this way before a new one is made.
QWidget* findChildWindow(const QString& name);
bool isMaxOrFullScreen(const QWidget* widget);
// Maximises; a frameless window on a high-DPI screen is also fitted to the
// primary screen's work area.
void showMaximizedToDesktop(QWidget* widget);
// Asks the desktop to draw attention to a top-level window, and to stop.
void flashWindow(QWidget* widget);
void stopFlashWindow(QWidget* widget);
