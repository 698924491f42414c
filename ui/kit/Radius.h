#pragma once

#include "ui/kit/StyleObj.h"

// Corner radii: one value for all corners and one per corner, -1 unset.
class CRadius : public CStyleObj
{
public:
    CRadius() = default;
    // Corners in clockwise order; -1 leaves a corner unset.
    CRadius(int topLeft, int topRight, int bottomRight, int bottomLeft);

    // Written whatever the changed flag says.
    QString toStyleSheet() const override;
    void reset() override;

    bool setAll(int n);
    bool setTopLeft(int n);
    bool setTopRight(int n);
    bool setBottomRight(int n);
    bool setBottomLeft(int n);

    // The all-corners value.
    int radius() const { return m_all; }
    // The largest corner, or the all-corners value when no corner is set.
    int maxRadius() const;
    int topLeft() const { return m_topLeft; }
    int topRight() const { return m_topRight; }
    int bottomRight() const { return m_bottomRight; }
    int bottomLeft() const { return m_bottomLeft; }

    bool sameValues(const CRadius& other) const;

private:
    bool setField(int& field, int n);

    int m_all = -1;
    int m_topLeft = -1;
    int m_topRight = -1;
    int m_bottomRight = -1;
    int m_bottomLeft = -1;
};
