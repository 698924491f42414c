#include "ui/kit/SimpleHeadItem.h"

#include "ui/kit/CheckBox.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/ImageFileSize.h"
#include "ui/kit/KitIndicators.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/NewMsgTipBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RedDot.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QPixmap>

CSimpleHeadItem::CSimpleHeadItem(QWidget* parent) : CListHeadItem(parent)
{
    setItemType(ItemTypeSimpleHead);
    CCommonListItem::setSpaceBoxWidth(10);
    setItemHeight(50);
}

void CSimpleHeadItem::buildContent()
{
    auto* row = new CHBoxLayout(this);
    m_redDot = new CRedDot(this);
    m_redDot->hide();
    m_badge = new CNewMsgTipBox(this);
    m_badge->setCount(0);
    m_badge->hide();

    m_headWidget = new CHeadWidget(row);
    m_headWidget->setHeadSize(30, 30);
    m_headWidget->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_headWidget, 0, Qt::AlignVCenter);
    m_gapWidget = new QWidget(row);
    m_gapWidget->setFixedWidth(8);
    row->addWidget(m_gapWidget, 0);

    auto* column = new CVBoxLayout(row);
    auto* name = new CLabelEx(0);
    m_nameLabel = name;
    {
        CStyleManager look(name);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(0x41, 0x41, 0x41));
    }
    m_subLabel = new CLabelEx(0);
    m_subLabel->hide();
    {
        CStyleManager look(m_subLabel);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(0xa0, 0xa0, 0xa4));
    }
    column->addWidget(name, 0, Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(m_subLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(column, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);

    m_checkBox = new CCheckBox(this);
    m_checkBox->hide();
    m_checkBox->setFixedSize(21, 21);
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    m_checkBox->setCursor(Qt::PointingHandCursor);
    m_checkBox->setKeepClicks(true);
    row->addWidget(m_checkBox, 0, Qt::AlignRight);
    connect(m_checkBox, &QCheckBox::clicked, this, &CSimpleHeadItem::onCheBoxClicked);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &CSimpleHeadItem::onCheckBoxChanged);

    m_delButton = new CPushButton(this);
    m_delButton->hide();
    m_delButton->setKeepClicks(true);
    row->addWidget(m_delButton, 0, Qt::AlignRight);
    connect(m_delButton, &QPushButton::clicked, this, &CSimpleHeadItem::onDelBtnClicked);

    m_acceptButton = new CPushButton(this);
    {
        CStyleManager look(m_acceptButton);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setRadius(2);
        look.setBorderSize(1);
        look.setBorderColor(QColor(0xe8, 0xe6, 0xff));
    }
    m_acceptButton->hide();
    m_acceptButton->setFixedSize(50, 30);
    m_acceptButton->setKeepClicks(true);
    row->addWidget(m_acceptButton, 0, Qt::AlignRight);
    connect(m_acceptButton, &QPushButton::clicked, this, &CSimpleHeadItem::onAccpetBtnClicked);
    row->addSpacing(10);
    addWidget(row);
    m_headWidget->installEventFilter(this);
    installEventFilter(this);

    loadSkin();
    resetTipPos();

    // What the setters kept.
    const QSignalBlocker quiet(m_checkBox);
    m_checkBox->setChecked(m_boxChecked);
    m_checkBox->setEnabled(m_boxEnabled);
    m_checkBox->setVisible(m_boxVisible);
    if (!m_subText.isEmpty()) {
        setSubText(m_subText);
    }
    m_subLabel->setVisible(m_subVisible);
    setUnreadCount(m_unread);
    applyHeadState();
}

void CSimpleHeadItem::loadSkin()
{
    if (!m_checkBox) {
        return;
    }
    const QString root = skinImageRoot();
    CStyleManager box(m_checkBox);
    setIndicatorImages(box, root + QStringLiteral("/public/itemSelBtn_p.png"),
                       root + QStringLiteral("/public/itemSelBtn_n.png"),
                       root + QStringLiteral("/public/itemSelBtn_d.png"),
                       root + QStringLiteral("/public/itemSelBtn_c_d.png"));
    CStyleManager del(m_delButton);
    const QString normal = root + QStringLiteral("/public/itemDelBtn_n.png");
    del.setBackgroundImage(normal, false, false, QSize(0, 0));
    del.setHoverBackgroundImage(root + QStringLiteral("/public/itemDelBtn_h.png"));
    m_delButton->setFixedSize(imageFileSize(normal));
}

void CSimpleHeadItem::resetTipPos()
{
    if (!m_headWidget) {
        return;
    }
    const int indent = spaceBoxWidth();
    m_redDot->move(m_headWidget->width() + indent, 6);
    m_redDot->raise();
    m_badge->move(m_headWidget->width() - 7 + indent, 6);
    m_badge->raise();
}

void CSimpleHeadItem::setSubText(const QString& text)
{
    m_subText = text;
    if (m_subLabel) {
        m_subLabel->setText(text);
        m_subLabel->setToolTip(plainToolTip(text));
    }
}

QString CSimpleHeadItem::subText()
{
    return m_subLabel ? m_subLabel->text() : m_subText;
}

void CSimpleHeadItem::setSubTextVisible(bool visible)
{
    m_subVisible = visible;
    if (m_subLabel) {
        m_subLabel->setVisible(visible);
    }
}

void CSimpleHeadItem::setUnreadCount(int count)
{
    m_unread = count;
    if (!m_badge) {
        return;
    }
    m_badge->setCount(count);
    m_badge->setVisible(count > 0);
    if (count > 0) {
        m_badge->raise();
    }
}

void CSimpleHeadItem::setRedDotVisible(bool visible)
{
    ensureContent();
    m_redDot->setVisible(visible);
    if (visible) {
        m_redDot->raise();
    }
}

void CSimpleHeadItem::setAccepted(bool accepted)
{
    ensureContent();
    m_acceptButton->setText(accepted ? tr("已验证") : tr("接受"));
    m_acceptButton->setEnabled(!accepted);
}

void CSimpleHeadItem::showDelBtn(bool visible, bool keepClicks)
{
    ensureContent();
    m_delButton->setVisible(visible);
    m_delButton->setKeepClicks(keepClicks);
}

bool CSimpleHeadItem::isChecked()
{
    return m_checkBox ? m_checkBox->isChecked() : m_boxChecked;
}

bool CSimpleHeadItem::setChecked(bool checked, bool force)
{
    if (m_checkBox) {
        if (force || (!m_checkBox->isHidden() && m_checkBox->isEnabled())) {
            m_checkBox->setChecked(checked);
        }
        return true;
    }
    // Not built yet: the kept state changes as the box would, with the same
    // signals.
    if ((force || (m_boxVisible && m_boxEnabled)) && m_boxChecked != checked) {
        m_boxChecked = checked;
        onCheckBoxChanged(checked ? Qt::Checked : Qt::Unchecked);
    }
    return true;
}

void CSimpleHeadItem::setCheckBoxVisible(bool visible)
{
    m_boxVisible = visible;
    if (m_checkBox) {
        m_checkBox->setVisible(visible);
    }
}

bool CSimpleHeadItem::isCheckBoxVisible()
{
    if (m_checkBox && isVisible()) {
        return m_checkBox->isVisible();
    }
    // Not on screen because its list has not placed it yet.
    return (m_checkBox ? !m_checkBox->isHidden() : m_boxVisible) && isRowShownInList();
}

void CSimpleHeadItem::setCheckBoxEnabled(bool enabled)
{
    m_boxEnabled = enabled;
    if (m_checkBox) {
        m_checkBox->setEnabled(enabled);
    }
}

bool CSimpleHeadItem::isCheckBoxEnabled()
{
    return m_checkBox ? m_checkBox->isEnabled() : m_boxEnabled;
}

QWidget* CSimpleHeadItem::checkBox()
{
    ensureContent();
    return m_checkBox;
}

CPushButton* CSimpleHeadItem::delButton()
{
    ensureContent();
    return m_delButton;
}

CPushButton* CSimpleHeadItem::acceptButton()
{
    ensureContent();
    return m_acceptButton;
}

CNewMsgTipBox* CSimpleHeadItem::badge()
{
    ensureContent();
    return m_badge;
}

CRedDot* CSimpleHeadItem::redDot()
{
    ensureContent();
    return m_redDot;
}

CLabelEx* CSimpleHeadItem::subLabel()
{
    ensureContent();
    return m_subLabel;
}

// Connected once per owner: a row inserted again, or copied within the same
// list, still toggles once per click.
void CSimpleHeadItem::setList(CListWidget* list)
{
    CListHeadItem::setList(list);
    if (m_connectedList == list) {
        return;
    }
    if (m_connectedList) {
        disconnect(m_connectedList, nullptr, this, nullptr);
    }
    m_connectedList = nullptr;
    if (!list) {
        return;
    }
    if (list->listType() == ListTypeCommonList) {
        connect(static_cast<CCommonList*>(list), qOverload<CCommonListItem*>(&CCommonList::itemClicked), this,
                &CSimpleHeadItem::onItemClicked);
        m_connectedList = list;
    } else if (list->listType() == ListTypeCommonTree) {
        connect(static_cast<CCommonTree*>(list), qOverload<CCommonListItem*>(&CCommonTree::itemClicked), this,
                &CSimpleHeadItem::onItemClicked);
        m_connectedList = list;
    }
}

void CSimpleHeadItem::setSpaceBoxWidth(int width)
{
    CListHeadItem::setSpaceBoxWidth(width);
    resetTipPos();
}

void CSimpleHeadItem::initItem()
{
    resetTipPos();
}

void CSimpleHeadItem::onItemClicked(CCommonListItem* item)
{
    if (item == this && !property("isCheBoxClicked").toBool()) {
        setChecked(!isChecked(), false);
    }
}

void CSimpleHeadItem::onCheBoxClicked(bool)
{
    CListWidget* owner = ownerList();
    if (!owner) {
        return;
    }
    setProperty("isCheBoxClicked", true);
    if (owner->listType() == ListTypeCommonList) {
        static_cast<CCommonList*>(owner)->emitSingleClicked(static_cast<CCommonListItem*>(this));
    } else if (owner->listType() == ListTypeCommonTree) {
        static_cast<CCommonTree*>(owner)->onItemClicked(static_cast<CCommonListItem*>(this));
    }
    setProperty("isCheBoxClicked", false);
}

void CSimpleHeadItem::onCheckBoxChanged(int state)
{
    if (m_checkBox && m_checkBox->isVisible() && !m_checkBox->isEnabled()) {
        return;
    }
    m_boxChecked = state != 0;
    emit selCboxChanged(state);
    emit selCboxChanged(static_cast<CCommonListItem*>(this));
    emit selCboxChanged(id(), state != 0);
}

void CSimpleHeadItem::onDelBtnClicked()
{
    emit delBtnClicked(id());
    if (ownerList() && ownerList()->listType() == ListTypeCommonList) {
        emit static_cast<CCommonList*>(ownerList())->itemDelBtnClicked(id());
    }
}

void CSimpleHeadItem::onAccpetBtnClicked()
{
    emit accpetBtnClicked(id());
}
