/*
 * Builds a list row with an avatar and a name, and adds the rarer parts on first need. Each ensure
 * method creates its part once, puts it in place and leaves it hidden unless the kept state says
 * otherwise. The setters for the second line, the check box and the unread count keep their values
 * in members, so they work before the content exists and are applied when it is built. Row clicks
 * come from the owning list, connected in setList, and toggle the check box, whose changes go out
 * as the selCboxChanged signals.
 */
#include "ui/kit/SimpleHeadItem.h"

#include "ui/kit/ControlNames.h"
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

#include <QBoxLayout>
#include <QPixmap>

CSimpleHeadItem::CSimpleHeadItem(QWidget* parent) : CListHeadItem(parent)
{
    setItemType(ItemTypeSimpleHead);
    // Names the base version to pass over this class's override, which would also place the tips;
    // there are none before the content is built.
    CCommonListItem::setSpaceBoxWidth(10);
    setItemHeight(50);
}

// The row holds the avatar and the name; the parts most rows never show
// (second line, check box, buttons, red dot, badge) are made when first
// asked for, each in its place, so a list row is quick to build and free.
void CSimpleHeadItem::buildContent()
{
    auto* row = new CHBoxLayout(this);
    m_row = row;
    m_headWidget = new CHeadWidget(row);
    m_headWidget->setHeadSize(30, 30);
    m_headWidget->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_headWidget, 0, Qt::AlignVCenter);
    m_gapWidget = new QWidget(row);
    m_gapWidget->setFixedWidth(8);
    row->addWidget(m_gapWidget, 0);

    auto* column = new CVBoxLayout(row);
    m_column = column;
    auto* name = new CLabelEx(0);
    m_nameLabel = name;
    // A name wider than the row ends in an ellipsis where the row ends.
    name->setElideMode(Qt::ElideRight);
    name->setElideToWidth(true);
    {
        CStyleManager look(name);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(0x41, 0x41, 0x41));
    }
    column->addWidget(name, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(column, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Takes up the spare width, so the parts inserted after it sit at the right edge.
    row->addStretch(1);
    // The check box and the buttons go in before this spacing.
    row->addSpacing(10);
    addWidget(row);
    m_headWidget->installEventFilter(this);
    installEventFilter(this);

    loadSkin();
    resetTipPos();

    // What the setters kept.
    if (m_boxVisible) {
        // The ensure methods insert into m_row and m_column and give up when these are missing, so
        // this has to follow their creation above.
        ensureCheckBox();
    }
    if (m_subVisible) {
        ensureSubLabel();
    }
    setUnreadCount(m_unread);
    applyHeadState();
}

// The place of a right-hand part: after the stretch, in the order check
// box, delete button, accept button.
int CSimpleHeadItem::rightPartIndex(int order) const
{
    // Four layout entries come first: avatar 0, gap 1, name column 2, stretch 3. Each earlier part
    // that exists moves the place on by one: with a check box but no delete button, the accept
    // button (order 2) goes in at 5, still before the closing spacing. Adding or removing an entry
    // in buildContent means changing this number.
    int index = 4;
    const QWidget* parts[] = {m_checkBox, m_delButton, m_acceptButton};
    for (int i = 0; i < order; ++i) {
        if (parts[i]) {
            ++index;
        }
    }
    return index;
}

void CSimpleHeadItem::ensureCheckBox()
{
    ensureContent();
    if (m_checkBox || !m_row) {
        return;
    }
    m_checkBox = new CCheckBox(this);
    m_checkBox->hide();
    m_checkBox->setFixedSize(21, 21);
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    m_checkBox->setCursor(Qt::PointingHandCursor);
    m_checkBox->setKeepClicks(true);
    // Ticks the row: it is called what the row is called.
    m_checkBox->setAccessibleName(storedText());
    // Layout order does not depend on which part is made first: a check box made last still goes
    // in ahead of the buttons.
    m_row->boxLayout()->insertWidget(rightPartIndex(0), m_checkBox, 0, Qt::AlignRight);
    connect(m_checkBox, &QCheckBox::clicked, this, &CSimpleHeadItem::onCheBoxClicked);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &CSimpleHeadItem::onCheckBoxChanged);
    skinCheckBox();
    // The kept tick was already announced by setChecked when it was made; without the blocker,
    // copying it into the new box would send the same signals again.
    const QSignalBlocker quiet(m_checkBox);
    m_checkBox->setChecked(m_boxChecked);
    m_checkBox->setEnabled(m_boxEnabled);
    m_checkBox->setVisible(m_boxVisible);
}

void CSimpleHeadItem::ensureDelButton()
{
    ensureContent();
    if (m_delButton || !m_row) {
        return;
    }
    m_delButton = new CPushButton(this);
    // Stays hidden after it is made; showDelBtn, or the caller of delButton, shows it.
    m_delButton->hide();
    m_delButton->setAccessibleName(ControlNames::remove());
    m_delButton->setKeepClicks(true);
    m_row->boxLayout()->insertWidget(rightPartIndex(1), m_delButton, 0, Qt::AlignRight);
    connect(m_delButton, &QPushButton::clicked, this, &CSimpleHeadItem::onDelBtnClicked);
    skinDelButton();
}

void CSimpleHeadItem::ensureAcceptButton()
{
    ensureContent();
    if (m_acceptButton || !m_row) {
        return;
    }
    m_acceptButton = new CPushButton(this);
    {
        CStyleManager look(m_acceptButton);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setRadius(2);
        look.setBorderSize(1);
        look.setBorderColor(QColor(0xe8, 0xe6, 0xff));
    }
    // setAccepted later fills in the text but does not show the button, so that is left to whoever
    // takes it from acceptButton.
    m_acceptButton->hide();
    m_acceptButton->setFixedSize(50, 30);
    m_acceptButton->setKeepClicks(true);
    m_row->boxLayout()->insertWidget(rightPartIndex(2), m_acceptButton, 0, Qt::AlignRight);
    connect(m_acceptButton, &QPushButton::clicked, this, &CSimpleHeadItem::onAccpetBtnClicked);
}

void CSimpleHeadItem::ensureSubLabel()
{
    ensureContent();
    if (m_subLabel || !m_column) {
        return;
    }
    m_subLabel = new CLabelEx(0);
    m_subLabel->hide();
    {
        CStyleManager look(m_subLabel);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(0xa0, 0xa0, 0xa4));
    }
    m_column->addWidget(m_subLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (!m_subText.isEmpty()) {
        // Goes through the setter now that m_subLabel is set, so the tooltip is filled along with
        // the text.
        setSubText(m_subText);
    }
    m_subLabel->setVisible(m_subVisible);
}

void CSimpleHeadItem::ensureTips()
{
    ensureContent();
    // The dot and the badge are made together, so m_redDot stands for both, here and in
    // resetTipPos, which uses m_badge without a check of its own.
    if (m_redDot || !m_row) {
        return;
    }
    m_redDot = new CRedDot(this);
    m_redDot->hide();
    m_badge = new CNewMsgTipBox(this);
    m_badge->setCount(0);
    m_badge->hide();
    resetTipPos();
}

void CSimpleHeadItem::skinCheckBox()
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
}

void CSimpleHeadItem::skinDelButton()
{
    if (!m_delButton) {
        return;
    }
    const QString root = skinImageRoot();
    CStyleManager del(m_delButton);
    const QString normal = root + QStringLiteral("/public/itemDelBtn_n.png");
    del.setBackgroundImage(normal, false, false, QSize(0, 0));
    del.setHoverBackgroundImage(root + QStringLiteral("/public/itemDelBtn_h.png"));
    // The size comes from the skin's normal picture, so it has to be set again whenever the skin
    // is loaded.
    m_delButton->setFixedSize(imageFileSize(normal));
}

// Works whatever has been built so far, as each step skips a missing part; a part made later is
// skinned by its own ensure method.
void CSimpleHeadItem::loadSkin()
{
    skinCheckBox();
    skinDelButton();
}

void CSimpleHeadItem::resetTipPos()
{
    if (!m_headWidget || !m_redDot) {
        return;
    }
    // The tips are children of the row outside its layout, so they are placed by hand and must be
    // moved when the indent changes. With a head widget 30 px wide and an indent of 10, the dot
    // starts at x 40 and the badge at 33.
    const int indent = spaceBoxWidth();
    m_redDot->move(m_headWidget->width() + indent, 6);
    m_redDot->raise();
    m_badge->move(m_headWidget->width() - 7 + indent, 6);
    m_badge->raise();
}

void CSimpleHeadItem::setText(const QString& text)
{
    CListHeadItem::setText(text);
    // A box made later takes its name from storedText, but an existing one has to be renamed here.
    if (m_checkBox)
        m_checkBox->setAccessibleName(text);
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
    // Before the content exists only the wish is kept, and buildContent acts on it. Hiding never
    // creates the label.
    if (visible && m_row) {
        ensureSubLabel();
    }
    if (m_subLabel) {
        m_subLabel->setVisible(visible);
    }
}

void CSimpleHeadItem::setUnreadCount(int count)
{
    m_unread = count;
    // A count of zero or less never creates the tips; it only hides a badge that is already there.
    if (count > 0 && m_row) {
        ensureTips();
    }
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
    // The dot has no kept state as the unread count has, so it is made at once, even when the call
    // only hides it.
    ensureTips();
    m_redDot->setVisible(visible);
    if (visible) {
        m_redDot->raise();
    }
}

void CSimpleHeadItem::setAccepted(bool accepted)
{
    ensureAcceptButton();
    m_acceptButton->setText(accepted ? tr("已验证") : tr("接受"));
    // Once accepted, the button serves as a status label: disabled, it sends no further clicks.
    m_acceptButton->setEnabled(!accepted);
}

void CSimpleHeadItem::showDelBtn(bool visible, bool keepClicks)
{
    ensureDelButton();
    m_delButton->setVisible(visible);
    m_delButton->setKeepClicks(keepClicks);
}

bool CSimpleHeadItem::isChecked()
{
    return m_checkBox ? m_checkBox->isChecked() : m_boxChecked;
}

// Without force, a hidden or disabled box keeps its tick. The box is asked isHidden rather than
// isVisible, so one in a row that is not on screen yet still counts as shown. The result is true
// on every path and does not tell whether the tick changed.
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
        // Called directly, as there is no box to send stateChanged. The comparison above keeps an
        // unchanged value silent, as QCheckBox does.
        onCheckBoxChanged(checked ? Qt::Checked : Qt::Unchecked);
    }
    return true;
}

void CSimpleHeadItem::setCheckBoxVisible(bool visible)
{
    m_boxVisible = visible;
    if (visible && m_row) {
        ensureCheckBox();
    }
    if (m_checkBox) {
        m_checkBox->setVisible(visible);
    }
}

// On screen the widget itself answers. Otherwise isVisible would be false for every child of the
// row, so the box's own hidden flag, or the kept wish, is combined with whether the list shows the
// row.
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

// Asking for the widget creates it. To read only its state, use isChecked, isCheckBoxVisible or
// isCheckBoxEnabled, which create nothing.
QWidget* CSimpleHeadItem::checkBox()
{
    ensureCheckBox();
    return m_checkBox;
}

CPushButton* CSimpleHeadItem::delButton()
{
    ensureDelButton();
    return m_delButton;
}

bool CSimpleHeadItem::isDelButtonShown() const
{
    // Reads the button's own hidden flag, so the answer holds while the row is off screen, and
    // creates nothing.
    return m_delButton && !m_delButton->isHidden();
}

CPushButton* CSimpleHeadItem::acceptButton()
{
    ensureAcceptButton();
    return m_acceptButton;
}

CNewMsgTipBox* CSimpleHeadItem::badge()
{
    ensureTips();
    return m_badge;
}

CRedDot* CSimpleHeadItem::redDot()
{
    ensureTips();
    return m_redDot;
}

CLabelEx* CSimpleHeadItem::subLabel()
{
    ensureSubLabel();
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
        // The null signal and slot drop every connection from the old list to this row, not just
        // itemClicked.
        disconnect(m_connectedList, nullptr, this, nullptr);
    }
    m_connectedList = nullptr;
    if (!list) {
        return;
    }
    // The list type decides which cast is valid. For any other type m_connectedList stays null and
    // this class connects no clicks.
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
    // The list's signal reaches each connected row, so a row first picks out its own click. A
    // click on the box has already changed the tick; without the property test the row would
    // toggle it straight back.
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
    // The box's click is passed to the list as a click on the row. The flag covers just that call,
    // which is enough because directly connected slots run before it returns.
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
    // A forced change to a disabled box on screen ends here: the box keeps the new tick, and
    // isChecked reads it there, but no signal goes out.
    if (m_checkBox && m_checkBox->isVisible() && !m_checkBox->isEnabled()) {
        return;
    }
    // Stored before the signals, so slots find the new state. A partly checked box (1) counts as
    // ticked.
    m_boxChecked = state != 0;
    emit selCboxChanged(state);
    emit selCboxChanged(static_cast<CCommonListItem*>(this));
    emit selCboxChanged(id(), state != 0);
}

void CSimpleHeadItem::onDelBtnClicked()
{
    emit delBtnClicked(id());
    // Only a common list passes the deletion on under its own signal; in a tree, listeners have to
    // connect to the row.
    if (ownerList() && ownerList()->listType() == ListTypeCommonList) {
        emit static_cast<CCommonList*>(ownerList())->itemDelBtnClicked(id());
    }
}

void CSimpleHeadItem::onAccpetBtnClicked()
{
    emit accpetBtnClicked(id());
}
