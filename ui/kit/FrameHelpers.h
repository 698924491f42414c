#pragma once

#include <QString>

class QWidget;

// Windows that may exist only once carry a key (often their class name, or
// a class name followed by an id) and are looked up by it before a new one
// is made. The key is not the accessible name: that stays the human name
// (the window's title) that assistive tools read out.
void setWindowKey(QWidget* window, const QString& key);
QString windowKey(const QWidget* window);
// The first widget whose key is `key`, else null.
QWidget* findChildWindow(const QString& key);
bool isMaxOrFullScreen(const QWidget* widget);
// Maximises; a frameless window on a high-DPI screen is also fitted to the
// primary screen's work area.
void showMaximizedToDesktop(QWidget* widget);
// Asks the desktop to draw attention to a top-level window, and to stop.
void flashWindow(QWidget* widget);
void stopFlashWindow(QWidget* widget);
