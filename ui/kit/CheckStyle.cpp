/*
 * Builds the style sheet block of one indicator state from the size, image and colour that are
 * set. The setters report whether the value changed and raise the changed flag, without which
 * toStyleSheet writes nothing.
 */
#include "ui/kit/CheckStyle.h"

#include "ui/kit/StyleNames.h"

QString CCheckStyle::toStyleSheet() const
{
    if (!m_changed) {
        return {};
    }
    QString body;
    if (m_width >= 0) {
        body += QStringLiteral("width:") + pxValue(m_width);
    }
    if (m_height >= 0) {
        body += QStringLiteral("height:") + pxValue(m_height);
    }
    if (!m_image.isEmpty()) {
        body += QStringLiteral("image: url(") + m_image + QStringLiteral(");");
    }
    if (!m_color.isEmpty()) {
        body += QStringLiteral("color:") + m_color + QLatin1Char(';');
    }
    // A change of state alone raises the flag but leaves nothing to write, so no empty block is
    // produced.
    if (body.isEmpty()) {
        return {};
    }
    QString block = QLatin1Char('{') + body + QLatin1Char('}');
    const QString name = styleStateName(m_state);
    // The normal state has no pseudo-state. With only the image "a.png" set, it gives "{image:
    // url(a.png);}" after the placeholder, and hover gives ":hover {image: url(a.png);}".
    if (name != QLatin1String("normal")) {
        block = QLatin1Char(':') + name + QLatin1Char(' ') + block;
    }
    return selectorPlaceholder() + block;
}

void CCheckStyle::reset()
{
    // -1 means unset, while 0 would be written as a size.
    m_width = m_height = -1;
    m_image.clear();
    m_color.clear();
    CStyleObj::reset();
}

bool CCheckStyle::setImage(const QString& image)
{
    if (image == m_image) {
        return false;
    }
    m_image = image;
    m_changed = true;
    return true;
}

bool CCheckStyle::setWidth(int px)
{
    if (px == m_width) {
        return false;
    }
    m_width = px;
    m_changed = true;
    return true;
}

bool CCheckStyle::setHeight(int px)
{
    if (px == m_height) {
        return false;
    }
    m_height = px;
    m_changed = true;
    return true;
}

bool CCheckStyle::setColorText(const QString& color)
{
    if (color == m_color) {
        return false;
    }
    m_color = color;
    m_changed = true;
    return true;
}

void CCheckStyle::forceState(int state)
{
    if (state != m_state) {
        m_state = state;
        m_changed = true;
    }
}
