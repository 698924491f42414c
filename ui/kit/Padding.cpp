#include "ui/kit/Padding.h"

#include <utility>

CPadding::CPadding(int left, int top, int right, int bottom)
{
    for (auto [field, value] : {std::pair<int*, int>{&m_left, left}, {&m_top, top}, {&m_right, right},
                                {&m_bottom, bottom}}) {
        if (value != -1) {
            *field = value;
            m_changed = true;
        }
    }
}

QString CPadding::toStyleSheet() const
{
    if (!isChanged()) {
        return {};
    }
    QString text;
    if (m_left != -1) {
        text += QStringLiteral("padding-left:") + pxValue(m_left);
    }
    if (m_top != -1) {
        text += QStringLiteral("padding-top:") + pxValue(m_top);
    }
    if (m_right != -1) {
        text += QStringLiteral("padding-right:") + pxValue(m_right);
    }
    if (m_bottom != -1) {
        text += QStringLiteral("padding-bottom:") + pxValue(m_bottom);
    }
    return text;
}

void CPadding::reset()
{
    m_all = m_left = m_right = m_top = m_bottom = -1;
    CStyleObj::reset();
}

bool CPadding::isChanged() const
{
    return m_changed || m_all != -1 || m_left != -1 || m_right != -1 || m_top != -1 || m_bottom != -1;
}

bool CPadding::setField(int& field, int n)
{
    if (field == n) {
        return false;
    }
    field = n;
    m_changed = true;
    return true;
}

bool CPadding::setAll(int n) { return setField(m_all, n); }
bool CPadding::setLeft(int n) { return setField(m_left, n); }
bool CPadding::setTop(int n) { return setField(m_top, n); }
bool CPadding::setRight(int n) { return setField(m_right, n); }
bool CPadding::setBottom(int n) { return setField(m_bottom, n); }

bool CPadding::assign(const CPadding& other)
{
    bool differed = false;
    if (other.m_all != m_all) {
        m_all = m_left = m_right = m_top = m_bottom = other.m_all;
        differed = true;
    }
    differed |= setField(m_left, other.m_left);
    differed |= setField(m_top, other.m_top);
    differed |= setField(m_right, other.m_right);
    differed |= setField(m_bottom, other.m_bottom);
    if (differed) {
        m_changed = true;
    }
    return differed;
}
