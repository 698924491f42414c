#pragma once

#include <QString>

class CStyleManager;

// Gives a check box its indicator pictures for the enabled checked, enabled
// unchecked, disabled unchecked and disabled checked states; an empty path
// leaves that state alone.
void setIndicatorImages(CStyleManager& style, const QString& checked, const QString& unchecked,
                        const QString& disabledUnchecked, const QString& disabledChecked);
