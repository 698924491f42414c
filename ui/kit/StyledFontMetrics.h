#pragma once

#include <QFontMetrics>

class QWidget;

// The metrics of the widget's text as its style draws it: the family, pixel
// size and weight kept in its style manager are applied, bold switched off.
// Attaching a style manager names a widget that has no object name yet.
QFontMetrics styledFontMetrics(QWidget* widget);
