#include "ui/kit/CommonListItem.h"

#include "foundation/PinyinMatch.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QHBoxLayout>
#include <QListWidgetItem>

namespace {

int newItemFlags()
{
    static const int flags = static_cast<int>(QListWidgetItem().flags());
    return flags;
}

} // namespace

struct CCommonListItem::KeptSearchKeys
{
    QString text; // what the keys were worked out from
    PinyinKeys keys;
    quint64 made = 0;
};

CCommonListItem::CCommonListItem(QWidget* parent) : CWidget(parent)
{
    CCommonListItem::init();
}

CCommonListItem::~CCommonListItem() = default;

const PinyinKeys& CCommonListItem::searchKeys(quint64* made)
{
    // Row classes keep their text in a label of their own as well, so the
    // text is asked for each time and the keys follow it however it changed.
    const QString current = text();
    if (!m_searchKeys || m_searchKeys->text != current) {
        // Rows live on the window thread only.
        static quint64 lastMade = 0;
        m_searchKeys = std::make_unique<KeptSearchKeys>(KeptSearchKeys{current, pinyinKeysOf(current), ++lastMade});
    }
    if (made) {
        *made = m_searchKeys->made;
    }
    return m_searchKeys->keys;
}

void CCommonListItem::init()
{
    m_id.clear();
    m_ownerList = nullptr;
    m_listItem = nullptr;
    m_treeIcon = nullptr;
    m_itemType = ItemTypePlain;
    m_itemHeight = 0;
    setMouseTracking(true);
    m_itemFlags = newItemFlags();
}

void CCommonListItem::ensureContent()
{
    if (m_contentBuilt || m_building) {
        return;
    }
    m_building = true;
    // The parts' sheets reach them once, after the whole row is styled.
    CStyleBatch sheets;
    m_rowLayout = new QHBoxLayout(this);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_spaceBox = new CHBoxLayout(this);
    m_spaceBox->setFixedWidth(spaceBoxWidth());
    m_rowLayout->addWidget(m_spaceBox);
    // The tree box (a tree row's open/close icon) goes in after the space
    // box when first asked for: flat lists never need it.
    buildContent();
    m_contentBuilt = true;
    m_building = false;
    if (m_pendingOpen >= 0) {
        setOpenChilds(m_pendingOpen == 1);
        m_pendingOpen = -1;
    }
    // A row drawn from its state that now has widgets shows them instead.
    if (m_ownerList && m_listItem && m_listItem->listWidget() == m_ownerList) {
        m_ownerList->rowContentBuilt(m_listItem);
    }
}

bool CCommonListItem::hasOwnLook() const
{
    return !styleSheet().isEmpty() || testAttribute(Qt::WA_SetFont) || testAttribute(Qt::WA_SetPalette) ||
        !isEnabled();
}

void CCommonListItem::layOutNow()
{
    if (layout()) {
        layout()->activate();
    }
    // Parents before their children: a part sized by its parent's layout
    // lays out its own parts at that size.
    for (QWidget* part : findChildren<QWidget*>()) {
        if (part->layout() && !part->isHidden()) {
            part->layout()->activate();
        }
    }
}

void CCommonListItem::stateChanged()
{
    ++m_lookNumber;
    if (!m_contentBuilt && m_ownerList && m_listItem && m_listItem->listWidget() == m_ownerList) {
        m_ownerList->rowStateChanged(m_listItem);
    }
}

void CCommonListItem::buildContent() {}

CHBoxLayout* CCommonListItem::spaceBox()
{
    ensureContent();
    return m_spaceBox;
}

CHBoxLayout* CCommonListItem::treeBox()
{
    ensureContent();
    if (!m_treeBox && m_rowLayout) {
        m_treeBox = new CHBoxLayout(this);
        m_treeBox->hide();
        m_rowLayout->insertWidget(m_rowLayout->indexOf(m_spaceBox) + 1, m_treeBox);
    }
    return m_treeBox;
}

void CCommonListItem::setItemHeight(int height)
{
    m_itemHeight = height;
    setFixedHeight(height);
}

void CCommonListItem::addWidget(QWidget* widget)
{
    ensureContent();
    m_rowLayout->addWidget(widget);
}

int CCommonListItem::spaceBoxWidth() const
{
    return property("spaceBoxWidth").toInt();
}

void CCommonListItem::adjustTreeBoxWidth()
{
    if (m_treeIcon && m_treeBox) {
        m_treeBox->setFixedWidth(m_treeIcon->width());
    }
}

bool CCommonListItem::isGroup() const
{
    if (m_ownerList && m_ownerList->listType() == ListTypeCommonTree) {
        auto* tree = static_cast<CCommonTree*>(m_ownerList);
        return tree->isGroupItem(const_cast<CCommonListItem*>(this));
    }
    return property("isGroup").toBool();
}

void CCommonListItem::setGroup(bool group)
{
    setProperty("isGroup", group);
}

bool CCommonListItem::isReserve() const
{
    return property("isReserve").toBool();
}

void CCommonListItem::setReserve(bool reserve)
{
    setProperty("isReserve", reserve);
}

void CCommonListItem::setText(const QString& text)
{
    m_text = text;
    giveRowItsText();
}

// The list row carries the row's text (the list draws none of it: the row's
// widgets show it), for assistive tools and for finding a row by typing.
void CCommonListItem::giveRowItsText()
{
    // The tree arrow opens the row: it is called what the row is called.
    if (m_treeIcon)
        m_treeIcon->setAccessibleName(m_text);
    if (m_listItem && m_listItem->data(Qt::DisplayRole).toString() != m_text) {
        m_listItem->setData(Qt::DisplayRole, m_text);
    }
}

QString CCommonListItem::text()
{
    return QString();
}

void CCommonListItem::setSubText(const QString&) {}

QString CCommonListItem::subText()
{
    return QString();
}

QWidget* CCommonListItem::headWidget()
{
    return nullptr;
}

bool CCommonListItem::isChecked()
{
    return false;
}

bool CCommonListItem::setChecked(bool, bool)
{
    return false;
}

void CCommonListItem::setCheckBoxVisible(bool) {}

bool CCommonListItem::isCheckBoxVisible()
{
    return false;
}

void CCommonListItem::setCheckBoxEnabled(bool) {}

bool CCommonListItem::isCheckBoxEnabled()
{
    return false;
}

void CCommonListItem::setDelBtnVisible(bool) {}

void CCommonListItem::setBottomLine(bool on)
{
    CStyleManager look(this);
    look.setBorderSizes(CBorderSize(0, 0, 0, on ? 1 : 0));
    look.setBorderColor(QColor(0xec, 0xe8, 0xe6));
}

bool CCommonListItem::isOpenChilds()
{
    if (!m_contentBuilt && m_pendingOpen >= 0) {
        return m_pendingOpen == 1;
    }
    return property("isOpenChilds").toBool();
}

void CCommonListItem::setTreeIcon(QWidget* icon)
{
    if (!icon) {
        return;
    }
    CHBoxLayout* box = treeBox();
    m_treeIcon = icon;
    m_treeIcon->setAccessibleName(m_text);
    auto* holder = new CVBoxLayout(box);
    holder->addStretch();
    holder->addWidget(icon);
    holder->addStretch();
    box->addWidget(holder);
}

void CCommonListItem::setOpenChilds(bool open)
{
    if (!m_contentBuilt) {
        // Applied once the content (and its tree icon) exists.
        if (buildsTreeIcon()) {
            m_pendingOpen = open ? 1 : 0;
        }
        return;
    }
    if (!m_treeIcon) {
        return;
    }
    m_treeBox->show();
    CStyleManager look(m_treeIcon);
    const QString root = skinImageRoot();
    if (open) {
        look.setBackgroundImage(root + QStringLiteral("/public/treeOpen_n.png"), false, false, QSize(0, 0));
        look.setHoverBackgroundImage(root + QStringLiteral("/public/treeOpen_h.png"));
    } else {
        look.setBackgroundImage(root + QStringLiteral("/public/treeClose_n.png"), false, false, QSize(0, 0));
        look.setHoverBackgroundImage(root + QStringLiteral("/public/treeClose_h.png"));
    }
    setProperty("isOpenChilds", open);
}

bool CCommonListItem::isRowShownInList() const
{
    return m_ownerList && m_listItem && m_listItem->listWidget() == m_ownerList && m_ownerList->isVisible() &&
        !m_listItem->isHidden();
}

void CCommonListItem::setId(const QString& id)
{
    if (id == m_id) {
        return;
    }
    const QString old = m_id;
    m_id = id;
    if (m_ownerList) {
        m_ownerList->rowIdChanged(this, old);
    }
}

void CCommonListItem::setList(CListWidget* list)
{
    m_ownerList = list;
}

void CCommonListItem::setListItem(QListWidgetItem* row)
{
    m_listItem = row;
    giveRowItsText();
}

void CCommonListItem::setSpaceBoxWidth(int width)
{
    if (m_spaceBox) {
        m_spaceBox->setFixedWidth(width);
    }
    setProperty("spaceBoxWidth", width);
}

QWidget* CCommonListItem::checkBox()
{
    return nullptr;
}

void CCommonListItem::initItem() {}

void CCommonListItem::copyFrom(CCommonListItem* other)
{
    if (!other) {
        return;
    }
    setList(other->m_ownerList);
    setId(other->m_id);
    m_itemType = other->m_itemType;
    m_itemFlags = other->m_itemFlags;
    setProperty("isReserve", other->property("isReserve"));
}

void CCommonListItem::setVisible(bool visible)
{
    if (visible) {
        ensureContent();
    }
    CWidget::setVisible(visible);
}

void CCommonListItem::showEvent(QShowEvent* event)
{
    ensureContent();
    if (!property("hasInitItem").toBool()) {
        initItem();
        setProperty("hasInitItem", true);
    }
    CWidget::showEvent(event);
}
