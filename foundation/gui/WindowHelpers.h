#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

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
// coordinates below 0 become 0. Always answers 0.
int centerWindow(QWidget* widget, QWidget* parent = nullptr);
// Whether a screen point lies in the widget's rectangle on screen.
bool isPointInWidget(const QWidget* widget, const QPoint& screenPoint);
// Shows a hidden window; restores a minimised one (maximised when it was) and
// brings it to the front.
void showAndActivate(QWidget* window);
// Puts the picture of an image file on the system clipboard.
void copyImageToClipboard(const QString& imagePath);
