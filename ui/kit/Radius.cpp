#include "ui/kit/Radius.h"

#include <algorithm>

CRadius::CRadius(int topLeft, int topRight, int bottomRight, int bottomLeft)
{
    for (auto [field, value] : {std::pair<int*, int>{&m_topLeft, topLeft}, {&m_topRight, topRight},
                                {&m_bottomRight, bottomRight}, {&m_bottomLeft, bottomLeft}}) {
        if (value != -1) {
            *field = value;
            m_changed = true;
        }
    }
}

QString CRadius::toStyleSheet() const
{
    QString text;
    if (m_topLeft > 0) {
        text += QStringLiteral("border-top-left-radius:") + pxValue(m_topLeft);
    }
    if (m_topRight > 0) {
        text += QStringLiteral("border-top-right-radius:") + pxValue(m_topRight);
    }
    if (m_bottomLeft > 0) {
        text += QStringLiteral("border-bottom-left-radius:") + pxValue(m_bottomLeft);
    }
    if (m_bottomRight > 0) {
        text += QStringLiteral("border-bottom-right-radius:") + pxValue(m_bottomRight);
    }
    if (text.isEmpty() && m_all > 0) {
        text = QStringLiteral("border-radius:") + pxValue(m_all);
    }
    return text;
}

void CRadius::reset()
{
    m_all = m_topLeft = m_topRight = m_bottomRight = m_bottomLeft = -1;
    CStyleObj::reset();
}

bool CRadius::setField(int& field, int n)
{
    if (field == n) {
        return false;
    }
    field = n;
    m_changed = true;
    return true;
}

bool CRadius::setAll(int n) { return setField(m_all, n); }
bool CRadius::setTopLeft(int n) { return setField(m_topLeft, n); }
bool CRadius::setTopRight(int n) { return setField(m_topRight, n); }
bool CRadius::setBottomRight(int n) { return setField(m_bottomRight, n); }
bool CRadius::setBottomLeft(int n) { return setField(m_bottomLeft, n); }

int CRadius::maxRadius() const
{
    const int corner = std::max({m_topLeft, m_topRight, m_bottomRight, m_bottomLeft});
    return corner > -1 ? corner : m_all;
}

bool CRadius::sameValues(const CRadius& other) const
{
    return m_all == other.m_all && m_topLeft == other.m_topLeft && m_topRight == other.m_topRight
        && m_bottomRight == other.m_bottomRight && m_bottomLeft == other.m_bottomLeft;
}
