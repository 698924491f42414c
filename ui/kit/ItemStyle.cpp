/*
 * Writes the rows' style as up to three rules: normal, hover and selected. Each rule joins the
 * text of that state's font, border, padding and background; width and height belong to the normal
 * one alone. A style in which nothing counts as changed gives no text at all.
 */
#include "ui/kit/ItemStyle.h"

#include "ui/kit/StyleNames.h"

QString CItemStyle::toStyleSheet() const
{
    if (!isChanged()) {
        return {};
    }
    QString normal = m_font.toStyleSheet() + m_border.toStyleSheet() + m_padding.toStyleSheet()
        + m_background.toStyleSheet();
    // -1 means not set, so 0 is still written out as a width.
    if (m_width != -1) {
        normal += QStringLiteral("width:") + pxValue(m_width);
    }
    if (m_height != -1) {
        normal += QStringLiteral("height:") + pxValue(m_height);
    }
    const QString hover = m_hoverFont.toStyleSheet() + m_hoverBorder.toStyleSheet() + m_hoverPadding.toStyleSheet()
        + m_hoverBackground.toStyleSheet();
    const QString selected = m_selectedFont.toStyleSheet() + m_selectedBorder.toStyleSheet()
        + m_selectedPadding.toStyleSheet() + m_selectedBackground.toStyleSheet();

    const QString head = QLatin1Char(' ') + selectorPlaceholder();
    QString text;
    // A state whose parts give no text gets no rule, rather than an empty block.
    if (!normal.isEmpty()) {
        text += head + QStringLiteral("::item{") + normal + QLatin1Char('}');
    }
    if (!hover.isEmpty()) {
        text += head + QStringLiteral("::item:hover{") + hover + QLatin1Char('}');
    }
    if (!selected.isEmpty()) {
        text += head + QStringLiteral("::item:selected{") + selected + QLatin1Char('}');
    }
    return text;
}

void CItemStyle::reset()
{
    m_width = m_height = -1;
    for (CFont* f : {&m_font, &m_hoverFont, &m_selectedFont}) {
        f->reset();
    }
    for (CBorder* b : {&m_border, &m_hoverBorder, &m_selectedBorder}) {
        b->reset();
    }
    for (CPadding* p : {&m_padding, &m_hoverPadding, &m_selectedPadding}) {
        p->reset();
    }
    for (CBackground* b : {&m_background, &m_hoverBackground, &m_selectedBackground}) {
        b->reset();
    }
}

// Asks the parts as well as the own flag, because they are edited through references that bypass
// this class's setters.
bool CItemStyle::isChanged() const
{
    // Paddings and the margin do not count: they only ride along.
    return m_changed || m_width != -1 || m_height != -1 || m_font.isChanged() || m_hoverFont.isChanged()
        || m_selectedFont.isChanged() || m_border.isChanged() || m_hoverBorder.isChanged()
        || m_selectedBorder.isChanged() || m_background.isChanged() || m_hoverBackground.isChanged()
        || m_selectedBackground.isChanged();
}

bool CItemStyle::setWidth(int px)
{
    if (px == m_width) {
        return false;
    }
    m_width = px;
    // Stays set when the width later returns to -1, so the style still counts as changed.
    m_changed = true;
    return true;
}

bool CItemStyle::setHeight(int px)
{
    if (px == m_height) {
        return false;
    }
    m_height = px;
    m_changed = true;
    return true;
}
