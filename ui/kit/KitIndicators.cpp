/*
 * Wraps each given picture path in an indicator and hands it to the style manager's setter for
 * that state.
 */
#include "ui/kit/KitIndicators.h"

#include "ui/kit/StyleManager.h"

namespace {

// Only the normal look gets the picture; hover and pressed keep their default styles. The
// indicator's own state stays 0, so the setter called tells which state is meant.
CIndicator indicatorWith(const QString& image)
{
    CCheckStyle normal(0);
    normal.setImage(image);
    CIndicator indicator;
    indicator.setNormal(normal);
    return indicator;
}

} // namespace

void setIndicatorImages(CStyleManager& style, const QString& checked, const QString& unchecked,
                        const QString& disabledUnchecked, const QString& disabledChecked)
{
    if (!checked.isEmpty()) {
        style.setCheckedIndicator(indicatorWith(checked));
    }
    if (!unchecked.isEmpty()) {
        style.setUncheckedIndicator(indicatorWith(unchecked));
    }
    if (!disabledUnchecked.isEmpty()) {
        style.setDisabledUncheckedIndicator(indicatorWith(disabledUnchecked));
    }
    if (!disabledChecked.isEmpty()) {
        style.setDisabledCheckedIndicator(indicatorWith(disabledChecked));
    }
}
