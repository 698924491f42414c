/*
 * Holds four margin sides and writes the set ones as style sheet text; a constructor argument
 * other than -1 marks the object changed, and reset() unsets every side.
 */
#pragma once

#include "ui/kit/StyleObj.h"

// Margins per side, -1 unset.
class CMargin : public CStyleObj
{
public:
    CMargin() = default;
    // -1 leaves a side unset.
    CMargin(int left, int top, int right, int bottom);

    QString toStyleSheet() const override;
    void reset() override;
    bool isChanged() const override;

    int left() const { return m_left; }
    int top() const { return m_top; }
    int right() const { return m_right; }
    int bottom() const { return m_bottom; }

private:
    int m_left = -1;
    int m_top = -1;
    int m_right = -1;
    int m_bottom = -1;
};
