#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// Fits w x h into maxW x maxH keeping the aspect ratio; a size that already
// fits comes back unchanged.
QSize fitSize(int w, int h, int maxW, int maxH);
// A rectangle of `size` at `at`, flipped to end at the point where it would
// pass the right or bottom edge of the primary screen (never below 0).
QRect popupRectAt(const QPoint& at, const QSize& size);
// Centres the widget on its parent, or on the primary screen's available area
// without one, then moves it as far as needed to lie inside the work area of
// the screen it is on (its top-left corner first when it is bigger);
// coordinates below 0 become 0. A window that would then lie exactly over
// another shown window of the program (same top-left corner) steps down and
// to the right until it does not. Always answers 0.
int centerWindow(QWidget* widget, QWidget* parent = nullptr);
// The program's shown windows, of other processes too, that a new window must
// not lie exactly over (their outer rectangles on the virtual screen), but
// for the window of the given native id (the one being placed); the shell
// installs the display's list. None by default.
void setOtherWindowsSource(std::function<QList<QRect>(quintptr exceptWindow)> source);
// Whether a screen point lies in the widget's rectangle on screen.
bool isPointInWidget(const QWidget* widget, const QPoint& screenPoint);
// Shows a hidden window; restores a minimised one (maximised when it was) and
// brings it to the front.
void showAndActivate(QWidget* window);
// Puts the picture of an image file on the system clipboard.
void copyImageToClipboard(const QString& imagePath);
