/*
 * Measures text with a copy of the widget's font, overlaid with the values its style manager
 * holds.
 */
#include "ui/kit/StyledFontMetrics.h"

#include "ui/kit/StyleManager.h"

#include <QWidget>

QFontMetrics styledFontMetrics(QWidget* widget)
{
    if (!widget) {
        return QFontMetrics(QFont());
    }
    QFont font = widget->font();
    CStyleManager style(widget);
    font.setBold(false);
    if (!style.fontFamily().isEmpty()) {
        font.setFamily(style.fontFamily());
    }
    if (style.fontSize() > 0) {
        font.setPixelSize(style.fontSize());
    }
    // Has to follow setBold(false), which itself sets the weight and would overwrite this one.
    if (style.fontWeight() > 0) {
        font.setWeight(style.fontWeight());
    }
    return QFontMetrics(font);
}
