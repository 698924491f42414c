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

bool CSessionItem::updateItemHeight()
{
    adjustSize();
    updateGeometry();
    if (!m_view)
        return false;
    return m_view->updateItemSize(this);
}
