/*
 * Turns the margin sides that are set into style sheet declarations, with -1 as the unset mark
 * throughout.
 */
#include "ui/kit/Margin.h"

#include <utility>

CMargin::CMargin(int left, int top, int right, int bottom)
{
    for (auto [field, value] : {std::pair<int*, int>{&m_left, left}, {&m_top, top}, {&m_right, right},
                                {&m_bottom, bottom}}) {
        // Zero counts as a set side: CMargin(8, 0, 8, 0) stores all four values, while CMargin(8,
        // -1, -1, -1) stores only the left.
        if (value != -1) {
            *field = value;
            m_changed = true;
        }
    }
}

QString CMargin::toStyleSheet() const
{
    if (!isChanged()) {
        return {};
    }
    QString text;
    if (m_left != -1) {
        text += QStringLiteral("margin-left:") + pxValue(m_left);
    }
    if (m_right != -1) {
        text += QStringLiteral("margin-right:") + pxValue(m_right);
    }
    if (m_top != -1) {
        text += QStringLiteral("margin-top:") + pxValue(m_top);
    }
    if (m_bottom != -1) {
        text += QStringLiteral("margin-bottom:") + pxValue(m_bottom);
    }
    return text;
}

void CMargin::reset()
{
    m_left = m_top = m_right = m_bottom = -1;
    CStyleObj::reset();
}

bool CMargin::isChanged() const
{
    // The sides are tested besides the flag, so one differing from -1 is enough.
    return m_changed || m_left != -1 || m_top != -1 || m_right != -1 || m_bottom != -1;
}
