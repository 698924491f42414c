/*
 * Turns a stored image and colour into style sheet text, with setters that return true only when
 * the stored value changed.
 */
#include "ui/kit/Background.h"

QString CBackground::toStyleSheet() const
{
    if (!m_changed) {
        return {};
    }
    QString text;
    if (!m_image.isEmpty()) {
        text += QStringLiteral("border-image:url(") + m_image + QStringLiteral(");");
    }
    if (!m_color.isEmpty()) {
        text += QStringLiteral("background-color:") + m_color + QLatin1Char(';');
    }
    return text;
}

void CBackground::reset()
{
    m_image.clear();
    m_color.clear();
    CStyleObj::reset();
}

bool CBackground::setColor(const QColor& color)
{
    if (!color.isValid()) {
        return false;
    }
    // The name keeps the alpha: half-transparent red is stored as "#80ff0000".
    return setColorText(color.name(QColor::HexArgb));
}

bool CBackground::setColorText(const QString& text)
{
    // Compared as text, so "transparent" and "#00000000" count as two different colours.
    if (text == m_color) {
        return false;
    }
    m_color = text;
    m_changed = true;
    return true;
}

bool CBackground::setImage(const QString& image)
{
    if (image == m_image) {
        return false;
    }
    m_image = image;
    m_changed = true;
    return true;
}
