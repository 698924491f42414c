#pragma once

#include "ui/kit/BorderColor.h"
#include "ui/kit/BorderSize.h"
#include "ui/kit/Radius.h"

// A border: image, style index, radii, widths and colours.
class CBorder : public CStyleObj
{
public:
    CBorder() = default;

    QString toStyleSheet() const override;
    void reset() override;

    bool setStyle(int style);
    bool setImage(const QString& image);
    // Takes the given colours unless they equal the current ones.
    bool setColors(const CBorderColor& colors);

    int style() const { return m_style; }
    QString image() const { return m_image; }
    const CRadius& radius() const { return m_radius; }
    const CBorderSize& size() const { return m_size; }
    const CBorderColor& color() const { return m_color; }
    // Parts the style manager edits in place; it sets the border's flag itself.
    CRadius& radiusRef() { return m_radius; }
    CBorderSize& sizeRef() { return m_size; }
    CBorderColor& colorRef() { return m_color; }

private:
    QString m_image;
    int m_style = 4; // solid
    CRadius m_radius;
    CBorderSize m_size;
    CBorderColor m_color;
};
