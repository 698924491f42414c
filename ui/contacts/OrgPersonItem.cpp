#include "ui/contacts/OrgPersonItem.h"

#include "ui/kit/HeadWidget.h"

COrgPersonItem::COrgPersonItem(QWidget* parent)
    : CComplexHeadItem(parent)
{
    setTimeVisible(false);
}

void COrgPersonItem::setOnline(bool online)
{
    m_online = online;
    setSubText(online ? QStringLiteral("在线") : QStringLiteral("离线"));
    if (isContentBuilt() && m_headWidget)
        m_headWidget->setGray(!online);
}

void COrgPersonItem::buildContent()
{
    CComplexHeadItem::buildContent();
    if (m_headWidget) {
        m_headWidget->setHeadSize(30, 30);
        m_headWidget->setGray(!m_online);
    }
}
