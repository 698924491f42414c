/*
 * Keeps border widths and writes them out as style sheet text, one declaration for each width that
 * is set. The setters go through setField, which raises the changed flag on a real change, and
 * toStyleSheet gives nothing until that has happened.
 */
#include "ui/kit/BorderSize.h"

#include <utility>

CBorderSize::CBorderSize(int left, int top, int right, int bottom)
{
    for (auto [field, value] : {std::pair<int*, int>{&m_left, left}, {&m_top, top}, {&m_right, right},
                                {&m_bottom, bottom}}) {
        if (value != -1) {
            *field = value;
            m_changed = true;
        }
    }
}

QString CBorderSize::toStyleSheet() const
{
    if (!m_changed) {
        return {};
    }
    QString text;
    // The all-sides width comes first because a later declaration overrides an earlier one: with
    // all 1 and left 3, the left side ends up 3. A width of 0 counts as set and is written.
    if (m_all >= 0) {
        text += QStringLiteral("border-width:") + pxValue(m_all);
    }
    if (m_left >= 0) {
        text += QStringLiteral("border-left-width:") + pxValue(m_left);
    }
    if (m_top >= 0) {
        text += QStringLiteral("border-top-width:") + pxValue(m_top);
    }
    if (m_right >= 0) {
        text += QStringLiteral("border-right-width:") + pxValue(m_right);
    }
    if (m_bottom >= 0) {
        text += QStringLiteral("border-bottom-width:") + pxValue(m_bottom);
    }
    return text;
}

void CBorderSize::reset()
{
    m_all = m_left = m_right = m_top = m_bottom = -1;
    CStyleObj::reset();
}

bool CBorderSize::setField(int& field, int n)
{
    // Setting the value already held returns false and leaves the changed flag alone.
    if (field == n) {
        return false;
    }
    field = n;
    m_changed = true;
    return true;
}

bool CBorderSize::setAll(int n) { return setField(m_all, n); }
bool CBorderSize::setLeft(int n) { return setField(m_left, n); }
bool CBorderSize::setRight(int n) { return setField(m_right, n); }
bool CBorderSize::setTop(int n) { return setField(m_top, n); }
bool CBorderSize::setBottom(int n) { return setField(m_bottom, n); }
