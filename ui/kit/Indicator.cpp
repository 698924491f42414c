/*
 * Turns the three looks of one check state into style rules whose selectors name that state's
 * indicator. The sheet stays empty until a setter has marked a change.
 */
#include "ui/kit/Indicator.h"

#include "ui/kit/StyleNames.h"

CIndicator::CIndicator(int state) : m_state(state) {}

QString CIndicator::toStyleSheet() const
{
    if (!m_changed) {
        return {};
    }
    QString text = m_normal.toStyleSheet() + m_hover.toStyleSheet() + m_pressed.toStyleSheet();
    // The inserted text holds the placeholder again; replace() does not rescan it, so it survives
    // once per rule.
    text.replace(selectorPlaceholder(),
                 QLatin1Char(' ') + selectorPlaceholder() + QStringLiteral("::indicator:") + indicatorStateName(m_state),
                 Qt::CaseSensitive);
    return text;
}

void CIndicator::reset()
{
    m_normal = CCheckStyle(0);
    m_hover = CCheckStyle(1);
    m_pressed = CCheckStyle(2);
}

bool CIndicator::setNormal(const CCheckStyle& style)
{
    m_normal = style;
    m_normal.forceState(0);
    m_changed = true;
    return true;
}

bool CIndicator::setHover(const CCheckStyle& style)
{
    m_hover = style;
    m_hover.forceState(1);
    m_changed = true;
    return true;
}
