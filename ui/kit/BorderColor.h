#pragma once

#include "ui/kit/StyleObj.h"

#include <QColor>

// Border colours as "#rrggbb" texts: all sides and each side, empty unset.
class CBorderColor : public CStyleObj
{
public:
    CBorderColor() = default;

    QString toStyleSheet() const override;
    void reset() override;

    // The all-sides colour; an invalid colour is written as black.
    bool setColor(const QColor& color);
    // One side; an invalid colour is ignored.
    bool setLeft(const QColor& color);
    bool setRight(const QColor& color);
    bool setTop(const QColor& color);
    bool setBottom(const QColor& color);

    bool hasColor() const;
    QString all() const { return m_all; }
    QString left() const { return m_left; }
    QString right() const { return m_right; }
    QString top() const { return m_top; }
    QString bottom() const { return m_bottom; }
    // The side's colour, or the all-sides colour when the side has none.
    QString effectiveTop() const { return m_top.isEmpty() ? m_all : m_top; }
    QString effectiveBottom() const { return m_bottom.isEmpty() ? m_all : m_bottom; }

    // True when each of these texts equals the RGB name of the other's colour
    // (an empty side of the other standing for its all-sides colour).
    bool sameColorsAs(const CBorderColor& other) const;

private:
    bool setSide(QString& side, const QColor& color);

    QString m_all;
    QString m_left;
    QString m_right;
    QString m_top;
    QString m_bottom;
};
