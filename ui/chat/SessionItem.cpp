#include "ui/chat/SessionItem.h"

#include "ui/chat/SessionView.h"

#include <QBoxLayout>

CSessionItem::CSessionItem(QWidget* parent)
    : CHBoxLayout(parent)
{
    setObjectName(QStringLiteral("CSessionItem"));
    setMargin(5);
    setMinimumHeight(10);
}

QWidget* CSessionItem::partWidget(const QString&)
{
    return nullptr;
}

void CSessionItem::setView(CSessionView* view)
{
    if (view)
        m_view = view;
}

QString CSessionItem::text() const
{
    return QString();
}

QSize CSessionItem::rowSize(bool* exact) const
{
    *exact = true;
    return sizeHint();
}

QString CSessionItem::rowText() const
{
    return m_rowText.isEmpty() ? text() : m_rowText;
}

bool CSessionItem::updateItemHeight()
{
    // A row not yet in a view is measured when it goes in. Measuring it
    // here would polish every part of it with the plain style, only for the
    // view's style sheets to polish it all again when it is adopted.
    if (!m_view)
        return false;
    adjustSize();
    updateGeometry();
    return m_view->updateItemSize(this);
}
