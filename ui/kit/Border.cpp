/*
 * Joins the width, style, radius, colour and image of a border into one piece of style sheet text.
 * The setters here raise the border's own changed flag, which decides whether toStyleSheet writes
 * anything at all.
 */
#include "ui/kit/Border.h"

#include "ui/kit/StyleNames.h"

QString CBorder::toStyleSheet() const
{
    if (!m_changed) {
        return {};
    }
    const QString name = borderStyleName(m_style);
    // An empty style name leaves the property out, both here and where it is repeated at the end.
    const QString styleText = name.isEmpty() ? QString() : QStringLiteral("border-style:") + name + QLatin1Char(';');
    QString text = m_size.toStyleSheet() + styleText + m_radius.toStyleSheet() + m_color.toStyleSheet();
    if (!m_image.isEmpty()) {
        text += QStringLiteral("border-image:url(") + m_image + QStringLiteral(");");
    }
    // The style goes last once more so it wins over what a border image implies.
    text += styleText;
    return text;
}

void CBorder::reset()
{
    m_image.clear();
    m_style = 4;
    m_radius.reset();
    m_size.reset();
    m_color.reset();
    CStyleObj::reset();
}

bool CBorder::setStyle(int style)
{
    if (style == m_style) {
        return false;
    }
    m_style = style;
    m_changed = true;
    return true;
}

bool CBorder::setImage(const QString& image)
{
    if (image == m_image) {
        return false;
    }
    m_image = image;
    m_changed = true;
    return true;
}

bool CBorder::setColors(const CBorderColor& colors)
{
    if (m_color.sameColorsAs(colors)) {
        return false;
    }
    // The whole object is copied, including its own changed flag, which decides whether the
    // colours write any text.
    m_color = colors;
    m_changed = true;
    return true;
}
