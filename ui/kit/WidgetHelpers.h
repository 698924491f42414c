#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class QObject;
class QWidget;

// Sets the UTF-8 text of a style-sheet file on the widget; a file that cannot
// be opened leaves the widget as it was.
void loadStyleSheetFile(QWidget* widget, const QString& path);
// The dynamic property "id" that box layouts and lists address children by.
void setIdProperty(QObject* object, const QString& id);
// Shows the widget (at `at` unless it is the null point) and closes it after
// `milliseconds` when that is above 0. A widget deleted in the meantime is
// left alone.
void showWidgetFor(QWidget* widget, int milliseconds, const QPoint& at = QPoint());
// "Ctrl + Shift + A" and the like for the hot-key settings.
QString hotKeyText(char key, int modifiers);
// Draws the widget and its children once, at that size, into a picture that
// is thrown away: their layout, styles, pictures and fonts are then made as
// their first paint would make them, and nothing is shown.
void drawOnceOffScreen(QWidget* widget, const QSize& size);
