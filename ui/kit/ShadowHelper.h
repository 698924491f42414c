#pragma once

#include "ui/kit/StyleManager.h"

class QWidget;

// The soft drop shadow of a frameless window: the content widget carries a
// shadow effect and the window's look, and the window grows by 8 px around it.
class CShadowHelper
{
public:
    static constexpr int kMargin = 8;

    // Sets the shadow up around `inner` (its parent is the window), or turns
    // a known shadow back on. Nothing on a high-DPI screen, nor on a desktop
    // without a compositor.
    void init(QWidget* inner);
    // Moves the window's margins when the shadow is turned on or off.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    QWidget* inner() const { return m_inner; }
    QWidget* outer() const { return m_outer; }

private:
    void apply();
    void moveMargins(int delta);

    QWidget* m_inner = nullptr;
    QWidget* m_outer = nullptr;
    CStyleManager m_innerStyle;
    CStyleManager m_outerStyle;
    bool m_shown = false;
};
