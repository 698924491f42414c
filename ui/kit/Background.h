#pragma once

#include "ui/kit/StyleObj.h"

#include <QColor>

// A background: a border-image URL and a colour kept as "#aarrggbb".
class CBackground : public CStyleObj
{
public:
    CBackground() = default;

    QString toStyleSheet() const override;
    void reset() override;

    // Stores the colour's ARGB name; an invalid colour is ignored.
    bool setColor(const QColor& color);
    // Stores any colour text as it is ("transparent" for item styles).
    bool setColorText(const QString& text);
    bool setImage(const QString& image);

    QString color() const { return m_color; }
    QString image() const { return m_image; }

private:
    QString m_image;
    QString m_color;
};
