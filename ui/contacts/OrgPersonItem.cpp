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
    // button's state. A drawing stand-in has no person of its own.
    CHeadWidgetManagerEx* heads = CHeadWidgetManagerEx::instanceEx();
    if (heads && !id().isEmpty())
        heads->setHead(m_headWidget, id(), 0);
}

bool COrgPersonItem::drawsFromState() const
{
    // As a conversation row: a look of its own (a sheet, a font, a size kept
    // for the content) is built as before.
    return showsAvatarById() && !hasOwnLook() && !hasKeptLook() && CHeadWidgetManagerEx::instanceEx() != nullptr;
}

CCommonListItem* COrgPersonItem::unbuiltCopy() const
{
    auto* fresh = new COrgPersonItem;
    copyShownStateTo(fresh);
    fresh->setOnline(m_online);
    return fresh;
}

CCommonListItem* COrgPersonItem::createStamp() const
{
    return new COrgPersonItem;
}

void COrgPersonItem::dressStamp(CCommonListItem* stamp)
{
    auto* other = qobject_cast<COrgPersonItem*>(stamp);
    if (!other)
        return;
    // Grey first: the avatar the row keeps is masked as its button is.
    other->m_online = m_online;
    if (other->m_headWidget)
        other->m_headWidget->setGray(!m_online);
    CComplexHeadItem::dressStamp(stamp);
}
