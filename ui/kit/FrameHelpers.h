#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QImage;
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
// Where a window of a size the user chose earlier (a saved size) goes, asked
// for at `wanted`: it keeps that size wherever the desktop, all the screens'
// work areas together, can hold it, a window wider than one screen
// included, and is moved onto the desktop. Only a size larger than the
// whole desktop is cut.
QRect keptOnDesktop(const QRect& wanted, const QList<QRect>& workAreas);
// Whether the part `area` of `picture`, seen on a white window, is dark
// enough that light glyphs read better on it than dark ones.
bool isDarkBehind(const QImage& picture, const QRect& area);
// Keeps a top-level window that is not shown yet see-through until it has
// drawn its first frame: a compositing desktop otherwise shows the mapped,
// still unpainted window as a black block for as long as that frame takes.
void keepUnseenUntilDrawn(QWidget* window);
