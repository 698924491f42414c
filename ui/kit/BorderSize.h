#pragma once

#include "ui/kit/StyleObj.h"

// Border widths: all sides and each side, -1 unset.
class CBorderSize : public CStyleObj
{
public:
    CBorderSize() = default;
    // -1 leaves a side unset; the all-sides value is never set here.
    CBorderSize(int left, int top, int right, int bottom);

    QString toStyleSheet() const override;
    void reset() override;

    bool setAll(int n);
    bool setLeft(int n);
    bool setRight(int n);
    bool setTop(int n);
    bool setBottom(int n);

    int all() const { return m_all; }
    int left() const { return m_left; }
    // The right width, or the all-sides width when the right one is negative.
    int right() const { return m_right < 0 ? m_all : m_right; }
    int rightValue() const { return m_right; }
    int top() const { return m_top; }
    int bottom() const { return m_bottom; }

private:
    bool setField(int& field, int n);

    int m_all = -1;
    int m_left = -1;
    int m_right = -1;
    int m_top = -1;
    int m_bottom = -1;
};
