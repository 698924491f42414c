/*
 * Keeps a preview row's second-line text and unread count as plain values, and shows them in a
 * label and a badge that exist only after buildContent() has run. The setters store first and
 * touch the widgets only if they are there; buildContent() then replays the stored values. The
 * badge is in no layout, so it is placed by hand from initItem() and, while the hasInitItem
 * property is true, again on resizes and count changes.
 */
#include "ui/kit/MsgPreViewItem.h"

#include "ui/kit/HBoxLayout.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/NewMsgTipBox.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

CMsgPreViewItem::CMsgPreViewItem(QWidget* parent) : CListHeadItem(parent)
{
    CMsgPreViewItem::init();
}

void CMsgPreViewItem::init()
{
    setItemType(ItemTypeMsgPreView);
    setItemHeight(60);
}

void CMsgPreViewItem::buildContent()
{
    m_headWidget = new CHeadWidget;
    auto* name = new CLabelEx(0);
    m_nameLabel = name;
    m_subLabel = new CLabelEx(0);
    m_badge = new CNewMsgTipBox(this);
    m_badge->setFixedWidth(25);
    m_headWidget->setHeadSize(40, 40);

    auto* outer = new CVBoxLayout;
    auto* row = new CHBoxLayout;
    row->addSpacing(10);
    row->addWidget(m_headWidget);
    row->addSpacing(10);
    auto* column = new CVBoxLayout;
    column->setSpacing(5);
    column->addStretch();
    column->addWidget(name);
    column->addWidget(m_subLabel);
    column->addStretch();
    row->addWidget(column);
    row->addStretch();
    row->addSpacing(10);
    outer->addWidget(row);
    addWidget(outer);
    loadSkin();

    if (!m_subText.isEmpty()) {
        m_subLabel->setRichText(m_subText);
    }
    // Passing the stored count back through the setter now finds the badge, and hides it when the
    // count is 0 or less.
    setUnreadCount(m_unread);
    applyHeadState();
}

void CMsgPreViewItem::loadSkin()
{
    // Before the content is built there are no labels to style; buildContent() calls this once
    // they exist.
    if (!m_subLabel) {
        return;
    }
    CSkinManager* skins = CSkinManager::instance();
    if (!skins) {
        return;
    }
    skins->setGroup(QStringLiteral("CBaseMessageBoxWin"));
    {
        CStyleManager look(m_nameLabel);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(skins->value(QStringLiteral("ItemNameFontColor"))));
    }
    {
        CStyleManager look(m_subLabel);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(skins->value(QStringLiteral("ItemSubFontColor"))));
    }
    CStyleManager own(this);
    own.setBorderSizes(CBorderSize(0, 0, 0, 1));
    own.setBorderColor(QColor(skins->value(QStringLiteral("SplitLineColor"))));
}

void CMsgPreViewItem::setSubText(const QString& text)
{
    // Rich text: the faces of a description are pictures (the caller
    // escapes what came from a peer).
    m_subText = text;
    if (m_subLabel) {
        m_subLabel->setRichText(text);
    }
}

QString CMsgPreViewItem::subText()
{
    // The label answers once it exists; until then the stored text does.
    return m_subLabel ? m_subLabel->fullText() : m_subText;
}

void CMsgPreViewItem::setUnreadCount(int count)
{
    m_unread = count;
    if (!m_badge) {
        return;
    }
    m_badge->setCount(count);
    m_badge->setVisible(count > 0);
    m_badge->raise();
    // A count that grows ("9" to "10", "99+") widens the badge to the left.
    if (property("hasInitItem").toBool()) {
        placeBadge();
    }
}

void CMsgPreViewItem::initItem()
{
    placeBadge();
}

void CMsgPreViewItem::placeBadge()
{
    if (!m_badge) {
        return;
    }
    // The row sits inside its window's border, so it is measured itself.
    const int rowWidth = width() > m_badge->width() ? width() : topWindow()->width();
    // In a row 300 wide with the badge at 25, x is 300 - 25 - 5 = 270; a row no wider than its
    // badge is measured by its top window instead.
    m_badge->move(rowWidth - m_badge->width() - 5, 20);
}

void CMsgPreViewItem::resizeEvent(QResizeEvent* event)
{
    CListHeadItem::resizeEvent(event);
    if (property("hasInitItem").toBool()) {
        placeBadge();
    }
}

CNewMsgTipBox* CMsgPreViewItem::badge()
{
    // The content is ensured first, as m_badge is null until buildContent() assigns it.
    ensureContent();
    return m_badge;
}

CLabelEx* CMsgPreViewItem::subLabel()
{
    ensureContent();
    return m_subLabel;
}
