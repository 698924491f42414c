#pragma once

#include "ui/kit/StyleObj.h"

#include <QColor>

// A text style: pixel size, colour ("#rrggbb"), family and QFont::Weight.
class CFont : public CStyleObj
{
public:
    CFont() = default;

    QString toStyleSheet() const override;
    void reset() override;

    // The colour's RGB name; an invalid colour is written as black.
    bool setColor(const QColor& color);
    bool setSize(int px);
    bool setFamily(const QString& family);
    bool setWeight(int weight);

    int size() const { return m_size; }
    QString color() const { return m_color; }
    QString family() const { return m_family; }
    int weight() const { return m_weight; }

private:
    int m_size = -1;
    QString m_color;
    QString m_family;
    int m_weight = 50;
};
