/*
 * Keeps one common border colour and four optional side colours as "#rrggbb" text, where an empty
 * text means not set. The setters return true only on a change, and toStyleSheet writes the
 * colours that are set.
 */
#include "ui/kit/BorderColor.h"

QString CBorderColor::toStyleSheet() const
{
    if (!m_changed) {
        return {};
    }
    QString text;
    // The common colour has to come first, as a later property wins in a style sheet: red for all
    // and blue on the left gives "border-color:#ff0000;border-left-color:#0000ff;".
    const std::pair<const char*, const QString*> parts[] = {{"border-color:", &m_all},
                                                           {"border-left-color:", &m_left},
                                                           {"border-top-color:", &m_top},
                                                           {"border-right-color:", &m_right},
                                                           {"border-bottom-color:", &m_bottom}};
    for (const auto& [property, value] : parts) {
        if (!value->isEmpty()) {
            text += QLatin1String(property) + *value + QLatin1Char(';');
        }
    }
    return text;
}

void CBorderColor::reset()
{
    m_all.clear();
    m_left.clear();
    m_right.clear();
    m_top.clear();
    m_bottom.clear();
    CStyleObj::reset();
}

bool CBorderColor::setColor(const QColor& color)
{
    const QString name = color.name(QColor::HexRgb);
    if (name == m_all) {
        return false;
    }
    m_all = name;
    m_changed = true;
    return true;
}

// Shared by the four side setters, which pass their own field by reference. An invalid colour
// leaves the side as it was.
bool CBorderColor::setSide(QString& side, const QColor& color)
{
    if (!color.isValid()) {
        return false;
    }
    // The name drops the alpha, so two colours that differ only in transparency count as equal.
    const QString name = color.name(QColor::HexRgb);
    if (name == side) {
        return false;
    }
    side = name;
    m_changed = true;
    return true;
}

bool CBorderColor::setLeft(const QColor& color) { return setSide(m_left, color); }
bool CBorderColor::setRight(const QColor& color) { return setSide(m_right, color); }
bool CBorderColor::setTop(const QColor& color) { return setSide(m_top, color); }
bool CBorderColor::setBottom(const QColor& color) { return setSide(m_bottom, color); }

bool CBorderColor::hasColor() const
{
    return !m_all.isEmpty() || !m_left.isEmpty() || !m_right.isEmpty() || !m_top.isEmpty() || !m_bottom.isEmpty();
}

bool CBorderColor::sameColorsAs(const CBorderColor& other) const
{
    const auto rgb = [](const QString& text) { return QColor(text).name(QColor::HexRgb); };
    // A side left empty in the other object takes that object's common colour: with "#ff0000" for
    // all and no left colour, its left side compares as "#ff0000".
    const auto side = [&](const QString& given) { return rgb(given.isEmpty() ? other.m_all : given); };
    return m_all == rgb(other.m_all) && m_left == side(other.m_left) && m_right == side(other.m_right)
        && m_top == side(other.m_top) && m_bottom == side(other.m_bottom);
}
