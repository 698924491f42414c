#pragma once

#include "ui/kit/StyleObj.h"

// Paddings: all sides and each side; only -1 means unset.
class CPadding : public CStyleObj
{
public:
    CPadding() = default;
    // -1 leaves a side unset; the all-sides value is never set here.
    CPadding(int left, int top, int right, int bottom);

    QString toStyleSheet() const override;
    void reset() override;
    bool isChanged() const override;

    bool setAll(int n);
    bool setLeft(int n);
    bool setTop(int n);
    bool setRight(int n);
    bool setBottom(int n);
    // Becomes equal to the given padding.
    bool assign(const CPadding& other);

    int all() const { return m_all; }
    int left() const { return m_left; }
    int top() const { return m_top; }
    int right() const { return m_right; }
    int bottom() const { return m_bottom; }

private:
    bool setField(int& field, int n);

    int m_all = -1;
    int m_left = -1;
    int m_right = -1;
    int m_top = -1;
    int m_bottom = -1;
};
