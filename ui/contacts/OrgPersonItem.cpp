#include "ui/contacts/OrgPersonItem.h"

#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"

COrgPersonItem::COrgPersonItem(QWidget* parent)
    : CComplexHeadItem(parent)
{
    setTimeVisible(false);
}

void COrgPersonItem::setOnline(bool online)
{
    m_online = online;
    setSubText(online ? QStringLiteral("在线") : QStringLiteral("离线"));
    if (isContentBuilt())
        applyGray();
}

void COrgPersonItem::buildContent()
{
    CComplexHeadItem::buildContent();
    // A 30 px avatar in a 50 px row: name and state beside it, centred,
    // with nothing cut at the bottom.
    if (m_headWidget)
        m_headWidget->setHeadSize(30, 30);
    setVerticalMargins(0, 4);
    applyGray();
}

void COrgPersonItem::applyGray()
{
    if (!m_headWidget || m_headWidget->isGray() == !m_online)
        return;
    m_headWidget->setGray(!m_online);
    // The avatar registry draws the picture round, grey or in colour by the
    // button's state.
    if (CHeadWidgetManagerEx* heads = CHeadWidgetManagerEx::instanceEx())
        heads->setHead(m_headWidget, id(), 0);
}
