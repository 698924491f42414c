#pragma once

#include <QString>

// The states a style manager writes blocks for, by index.
enum class StyleState : int
{
    Normal = 0,
    Hover = 1,
    Pressed = 2,
    Selected = 3,
    Checked = 4,
    Unchecked = 5,
    Disabled = 6,
};

// Check-indicator states, by index.
enum class IndicatorState : int
{
    EnabledChecked = 0,
    EnabledUnchecked = 1,
    EnabledIndeterminate = 2,
    DisabledChecked = 3,
    DisabledUnchecked = 4,
    DisabledIndeterminate = 5,
};

// Border styles, by index; 4 (solid) is the default of every border.
enum class BorderStyle : int
{
    None = 0,
    Hidden = 1,
    Dotted = 2,
    Dashed = 3,
    Solid = 4,
    Double = 5,
    Groove = 6,
    Ridge = 7,
    Inset = 8,
    Outset = 9,
};

// Style-sheet words for the indexes above. An index outside a table gives the
// empty word, which the writers turn into an empty declaration on purpose.
QString styleStateName(int index);
QString indicatorStateName(int index);
QString borderStyleName(int index);
// Weight words by QFont::Weight number; other numbers give the empty word.
QString fontWeightName(int weight);

// The placeholder that indicator and item blocks carry until the style
// manager puts the widget's selector in its place.
inline QString selectorPlaceholder()
{
    return QStringLiteral("replacestr");
}
