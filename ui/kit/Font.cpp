/*
 * Builds a style sheet fragment from a colour, size, family and weight. Each setter returns false
 * for an equal value; otherwise it stores the value, marks the object changed and returns true.
 * That mark gates the output: setWeight(50) on a new object changes nothing, so the text stays
 * empty.
 */
#include "ui/kit/Font.h"

#include "ui/kit/StyleNames.h"

QString CFont::toStyleSheet() const
{
    if (!m_changed) {
        return {};
    }
    QString text;
    if (!m_color.isEmpty()) {
        text += QStringLiteral("color:") + m_color + QLatin1Char(';');
    }
    // Negative means unset, while 0 is still written.
    if (m_size >= 0) {
        text += QStringLiteral("font-size:") + pxValue(m_size);
    }
    if (!m_family.isEmpty()) {
        text += QStringLiteral("font-family:") + m_family + QLatin1Char(';');
    }
    // Always written, so an unknown weight gives "font-weight:;".
    text += QStringLiteral("font-weight:") + fontWeightName(m_weight) + QLatin1Char(';');
    return text;
}

void CFont::reset()
{
    // Keep these equal to the initialisers in Font.h, or a reset object would differ from a new
    // one.
    m_size = -1;
    m_color.clear();
    m_family.clear();
    m_weight = 50;
    CStyleObj::reset();
}

bool CFont::setColor(const QColor& color)
{
    // HexRgb drops alpha, so a half-transparent red after an opaque red counts as unchanged.
    const QString name = color.name(QColor::HexRgb);
    if (name == m_color) {
        return false;
    }
    m_color = name;
    m_changed = true;
    return true;
}

bool CFont::setSize(int px)
{
    if (px == m_size) {
        return false;
    }
    m_size = px;
    m_changed = true;
    return true;
}

bool CFont::setFamily(const QString& family)
{
    if (family == m_family) {
        return false;
    }
    m_family = family;
    m_changed = true;
    return true;
}

bool CFont::setWeight(int weight)
{
    if (weight == m_weight) {
        return false;
    }
    m_weight = weight;
    m_changed = true;
    return true;
}
