/*
 * Keeps the values of a conversation row and, once the row has content, mirrors them into its
 * widgets. The setters work in both states: they store the value and touch a widget only if
 * buildContent has made it, and buildContent later pours the stored values in. A row without
 * conversation parts has null pointers for the time, the marks, the badge and the dot, so they are
 * checked before use. A row can also lend its state: dressStamp puts the stored values on another
 * row of this class, lays that one out and then places its badge and dot.
 */
#include "ui/kit/ComplexHeadItem.h"

#include "ui/kit/HBoxLayout.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/ImageFileSize.h"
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

namespace {

// The most the name takes before it is cut with an ellipsis.
const int kNameWidth = 115;
// The gap between the avatar and the name unless the row sets its own.
const int kGapWidth = 10;

// The name label asks for its text's width, up to kNameWidth, and is cut
// with an ellipsis to the width it gets: in a column narrower than the
// main list's (the message manager's) it ends before the time rather than
// run under it.
void showName(QLabel* label, const QString& text)
{
    label->setMinimumWidth(0);
    // QLabel::setText is not virtual, so a CLabel gets its text through its own type; a call
    // through the QLabel pointer would bypass CLabel's setText.
    if (auto* kit = qobject_cast<CLabel*>(label)) {
        kit->setText(text);
    } else {
        label->setText(text);
    }
    label->setMaximumWidth(kNameWidth);
}

} // namespace

CComplexHeadItem::CComplexHeadItem(QWidget* parent) : CListHeadItem(parent)
{
    CComplexHeadItem::init();
}

// Virtual calls made here resolve to this class, so copyFrom compares the source with
// CComplexHeadItem itself and accepts rows of derived classes too.
CComplexHeadItem::CComplexHeadItem(CComplexHeadItem* other) : CListHeadItem(nullptr)
{
    CComplexHeadItem::init();
    copyFrom(other);
}

CComplexHeadItem::Changes::~Changes()
{
    // Holds may nest: with two alive on one row the count goes 2, 1, 0 and only the last to go
    // reports. The flag is cleared before stateChanged, so the held change is reported once, and a
    // hold under which nothing changed reports nothing.
    if (--m_row->m_holdChanges == 0 && m_row->m_changedHeld) {
        m_row->m_changedHeld = false;
        m_row->stateChanged();
    }
}

// The setters call this after storing the new value, so whoever reacts to stateChanged already
// reads the new state. While a Changes object lives, any number of calls shrink to one flag.
void CComplexHeadItem::changed()
{
    if (m_holdChanges > 0) {
        m_changedHeld = true;
        return;
    }
    stateChanged();
}

void CComplexHeadItem::init()
{
    setItemType(ItemTypeComplexHead);
    setItemHeight(60);
    CCommonListItem::setSpaceBoxWidth(10);
}

// Makes the widgets, nests them in boxes (avatar, gap, then a column of two lines) and ends by
// applying what the setters stored while there were no widgets. The conversation parts are created
// together or not at all, which is why a check of one of them can stand for the others.
void CComplexHeadItem::buildContent()
{
    m_headWidget = new CHeadWidget;
    m_headWidget->setHeadSize(40, 40);
    auto* name = new CLabelEx(0);
    m_nameLabel = name;
    name->setMaximumWidth(kNameWidth);
    name->setOpenExternalLinks(false);
    name->setAutoFitWidth(false);
    name->setElideMode(Qt::ElideRight);
    name->setElideToWidth(true);
    m_subLabel = new CLabelEx(0);
    m_subLabel->setOpenExternalLinks(false);
    m_subLabel->setTextFormat(hasConversationParts() ? Qt::RichText : Qt::PlainText);
    m_subLabel->setFixedHeight(17);
    // The last message is cut with an ellipsis where the state icons begin.
    m_subLabel->setElideMode(Qt::ElideRight);
    m_subLabel->setElideToWidth(true);
    const bool conversation = hasConversationParts();
    if (conversation) {
        m_timeLabel = new CLabelEx(0);
        m_noDisturbIcon = new CPushButton(this);
        m_topIcon = new CPushButton(this);
        // Marks shown as pictures: called what they mark.
        m_noDisturbIcon->setAccessibleName(tr("消息免打扰"));
        m_topIcon->setAccessibleName(tr("置顶"));
        m_badge = new CNewMsgTipBox;
        m_redDot = new CRedDot(this);
    }
    {
        CStyleManager look(name);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(Qt::black);
    }
    {
        CStyleManager look(m_subLabel);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(Qt::gray);
    }

    auto* mainRow = new CHBoxLayout;
    m_mainRowBox = mainRow;
    mainRow->boxLayout()->setContentsMargins(0, 5, 5, 5);
    if (m_badge)
        m_badge->setParent(mainRow);
    m_gapWidget = new QWidget;
    m_gapWidget->setFixedWidth(kGapWidth);
    auto* right = new CVBoxLayout;
    auto* top = new CHBoxLayout;
    // The name takes no stretch and the spring after it takes the spare width, which pushes the
    // time to the right edge.
    top->addWidget(name, 0, Qt::AlignVCenter);
    top->addStretch();
    auto* bottom = new CHBoxLayout;
    bottom->addWidget(m_subLabel, 1);
    bottom->addStretch();
    if (conversation) {
        top->addWidget(m_timeLabel, 0, Qt::AlignRight);
        auto* icons = new CHBoxLayout;
        icons->addWidget(m_noDisturbIcon, 0, Qt::AlignRight);
        icons->addSpacing(1);
        icons->addWidget(m_topIcon, 0, Qt::AlignRight);
        bottom->addWidget(icons);
    } else {
        // Where the hidden icons' box kept its one pixel.
        bottom->addSpacing(1);
    }
    right->addWidget(top);
    right->addStretch();
    right->addWidget(bottom);
    mainRow->addWidget(m_headWidget);
    mainRow->addWidget(m_gapWidget);
    mainRow->addWidget(right, 1);
    auto* outer = new CVBoxLayout;
    m_outerBox = outer;
    outer->boxLayout()->setContentsMargins(0, 5, 5, 5);
    outer->addStretch(1);
    outer->addWidget(mainRow);
    outer->addStretch(1);
    addWidget(outer);

    QPalette grey = m_subLabel->palette();
    grey.setColor(QPalette::Text, Qt::gray);
    m_subLabel->setPalette(grey);
    // These parts start hidden and are shown further down only as the stored state asks. The skin
    // is loaded here because loadSkin does nothing before the icons exist.
    if (conversation) {
        m_redDot->hide();
        m_timeLabel->setPalette(grey);
        m_noDisturbIcon->hide();
        m_topIcon->hide();
        m_badge->hide();
        loadSkin();
    }

    // What the setters kept.
    if (!m_subText.isEmpty()) {
        showSubText(m_subLabel, m_subText);
    }
    if (conversation) {
        if (!m_timeText.isEmpty()) {
            m_timeLabel->setText(m_timeText);
        }
        m_timeLabel->setVisible(m_timeVisible);
        m_topIcon->setVisible(m_topVisible);
        m_noDisturbIcon->setVisible(property("NoDisturb").toBool());
        // The badge exists by now, so this call takes the widget branch and chooses between badge
        // and dot. It reads the NoDisturb property, not the mute icon.
        setUnreadCount(m_unread);
    }
    applyHeadState();
}

void CComplexHeadItem::showSubText(CLabelEx* label, const QString& text) const
{
    // A conversation's last message has emoticons; the line of a row
    // without conversation parts is plain text, which a label shows without
    // a text document of its own.
    if (hasConversationParts()) {
        label->setRichText(text);
    } else {
        label->setText(text);
    }
}

// Changes only the top and bottom margins. With outer 2 and inner 0, the boxes built with (0, 5,
// 5, 5) for left, top, right and bottom become (0, 2, 5, 2) and (0, 0, 5, 0). Before buildContent
// both boxes are null and the values are not remembered, so call it once the content exists.
void CComplexHeadItem::setVerticalMargins(int outer, int inner)
{
    for (const auto& [box, margin] : {std::pair<QWidget*, int>{m_outerBox, outer}, {m_mainRowBox, inner}}) {
        if (auto* layout = box ? qobject_cast<QBoxLayout*>(box->layout()) : nullptr) {
            const QMargins m = layout->contentsMargins();
            layout->setContentsMargins(m.left(), margin, m.right(), margin);
        }
    }
}

// Does nothing until the icons exist. The two are made together, so one check covers both. Each
// button is fixed to the size of its picture file, so a skin with pictures of another size also
// changes the room left for the last message.
void CComplexHeadItem::loadSkin()
{
    if (!m_noDisturbIcon) {
        return;
    }
    const QString root = skinImageRoot();
    const QString mute = root + QStringLiteral("/public/noDisturb.png");
    const QString pin = root + QStringLiteral("/public/setTop.png");
    CStyleManager(m_noDisturbIcon).setBackgroundImage(mute, false, false, QSize(0, 0));
    CStyleManager(m_topIcon).setBackgroundImage(pin, false, false, QSize(0, 0));
    m_noDisturbIcon->setFixedSize(imageFileSize(mute));
    m_topIcon->setFixedSize(imageFileSize(pin));
}

void CComplexHeadItem::setSubText(const QString& text)
{
    // The label is compared as well as the stored text, because subLabel() hands it out and its
    // text may have been set directly. The comparison uses fullText, since the shown text may be
    // cut with an ellipsis.
    if (text == m_subText && (!m_subLabel || m_subLabel->fullText() == text)) {
        return;
    }
    m_subText = text;
    changed();
    if (m_subLabel) {
        showSubText(m_subLabel, text);
    }
}

QString CComplexHeadItem::subText()
{
    if (!m_subLabel) {
        return m_subText;
    }
    return m_subLabel->fullText();
}

void CComplexHeadItem::setTimeText(const QString& text)
{
    if (text == m_timeText && (!m_timeLabel || m_timeLabel->text() == text)) {
        return;
    }
    m_timeText = text;
    changed();
    if (m_timeLabel) {
        m_timeLabel->setText(text);
    }
}

QString CComplexHeadItem::timeText()
{
    return m_timeLabel ? m_timeLabel->text() : m_timeText;
}

void CComplexHeadItem::setTimeVisible(bool visible)
{
    if (visible == m_timeVisible) {
        return;
    }
    m_timeVisible = visible;
    changed();
    if (m_timeLabel) {
        m_timeLabel->setVisible(visible);
    }
}

void CComplexHeadItem::setTopVisible(bool visible)
{
    // isVisibleTo(this) asks whether the icon would show if the row did. isVisible would be false
    // in a hidden list and make an unchanged pin look changed.
    if (visible == m_topVisible && (!m_topIcon || m_topIcon->isVisibleTo(this) == visible)) {
        return;
    }
    m_topVisible = visible;
    changed();
    if (m_topIcon) {
        m_topIcon->setVisible(visible);
    }
}

void CComplexHeadItem::setText(const QString& text)
{
    // Only a row without a name label skips a repeated text. With a label the text is set again,
    // and an empty text goes through in either case.
    if (text == storedText() && !text.isEmpty() && !m_nameLabel) {
        return;
    }
    CCommonListItem::setText(text);
    changed();
    if (m_nameLabel) {
        showName(m_nameLabel, text);
    }
}

void CComplexHeadItem::setNoDisturb(bool on)
{
    // The mute state lives in a dynamic property, and a property never set differs from false: the
    // first setNoDisturb(false) is stored and reported, the second returns here.
    const QVariant kept = property("NoDisturb");
    if (kept.isValid() && kept.toBool() == on) {
        return;
    }
    setProperty("NoDisturb", on);
    changed();
    if (m_noDisturbIcon) {
        m_noDisturbIcon->setVisible(on);
    }
}

// Without a badge the count is only stored and a change reported. With one, mute decides which
// mark shows: a count of 3 gives the badge on a normal row and the dot on a muted one, while 0
// hides both. The marks lie over the avatar outside any layout, so the one shown is raised.
void CComplexHeadItem::setUnreadCount(int count)
{
    if (!m_badge) {
        if (count != m_unread) {
            m_unread = count;
            changed();
        }
        return;
    }
    m_unread = count;
    m_badge->setCount(count);
    const bool muted = property("NoDisturb").toBool();
    m_badge->setVisible(!muted && count > 0);
    if (m_badge->isVisibleTo(this)) {
        m_badge->raise();
    }
    m_redDot->setVisible(muted && count > 0);
    if (m_redDot->isVisibleTo(this)) {
        m_redDot->raise();
    }
}

// Puts the dot and the badge on the avatar's top-right corner once the row
// has its final geometry.
void CComplexHeadItem::initItem()
{
    if (!m_headWidget || !m_redDot) {
        return;
    }
    // The dot and the badge have different parents, so each is moved by the distance between its
    // present and its wanted global position. For an avatar 40 px wide at global (100, 200), the
    // dot lands at (138, 198) and the badge at (125, 198).
    const QPoint avatar = m_headWidget->mapToGlobal(QPoint(0, 0));
    const int w = m_headWidget->width();
    m_redDot->move(m_redDot->pos() + avatar + QPoint(w - 2, -2) - m_redDot->mapToGlobal(QPoint(0, 0)));
    m_badge->move(m_badge->pos() + avatar + QPoint(w - 15, -2) - m_badge->mapToGlobal(QPoint(0, 0)));
    m_badge->raise();
}

// The label is null until buildContent has run, so the content is ensured first. To read the text
// alone, subText() does without widgets.
CLabelEx* CComplexHeadItem::subLabel()
{
    ensureContent();
    return m_subLabel;
}

CLabelEx* CComplexHeadItem::timeLabel()
{
    ensureContent();
    return m_timeLabel;
}

CPushButton* CComplexHeadItem::noDisturbIcon()
{
    ensureContent();
    return m_noDisturbIcon;
}

CPushButton* CComplexHeadItem::topIcon()
{
    ensureContent();
    return m_topIcon;
}

CNewMsgTipBox* CComplexHeadItem::badge()
{
    ensureContent();
    return m_badge;
}

CRedDot* CComplexHeadItem::redDot()
{
    ensureContent();
    return m_redDot;
}

void CComplexHeadItem::copyFrom(CCommonListItem* other)
{
    CListHeadItem::copyFrom(other);
    // The source must be of this row's own class or one derived from it, which is what makes the
    // static_cast valid. For any other source only the base class's copy takes place.
    if (!other || !other->inherits(metaObject()->className())) {
        return;
    }
    auto* source = static_cast<CComplexHeadItem*>(other);
    setSubText(source->subText());
    setTimeText(source->timeText());
    setNoDisturb(source->property("NoDisturb").toBool());
    setTopVisible(source->m_topIcon && source->m_topIcon->isVisible());
}

// Every condition has to hold: a row whose avatar is not shown by id, or one asked while there is
// no head manager, answers false.
bool CComplexHeadItem::drawsFromState() const
{
    // Subclasses add parts and states of their own; a row with a look of its
    // own (a sheet, font or palette set on it) is built as before.
    return metaObject() == &CComplexHeadItem::staticMetaObject && showsAvatarById() && !hasOwnLook() &&
        !hasKeptLook() && CHeadWidgetManagerEx::instanceEx() != nullptr;
}

CCommonListItem* CComplexHeadItem::createStamp() const
{
    return new CComplexHeadItem;
}

// The stamp is dressed as a row built with this row's state would be: each
// part is given what buildContent gives it, whatever the row drawn before
// left on it.
void CComplexHeadItem::dressStamp(CCommonListItem* stamp)
{
    auto* other = qobject_cast<CComplexHeadItem*>(stamp);
    // A stamp whose content has not been built has no labels to fill, so it is left as it is.
    if (!other || !other->m_subLabel) {
        return;
    }
    other->CCommonListItem::setSpaceBoxWidth(spaceBoxWidth());
    other->setSpaceWidth(spaceWidthOr(kGapWidth));
    if (other->m_nameLabel) {
        showName(other->m_nameLabel, storedText());
    }
    showSubText(other->m_subLabel, m_subText);
    if (other->m_timeLabel) {
        other->m_timeLabel->setText(m_timeText);
        other->m_timeLabel->setVisible(m_timeVisible);
        other->m_topIcon->setVisible(m_topVisible);
        // The property is written before setUnreadCount, which reads it to choose between badge
        // and dot; the other way round, the mute state of the row drawn before would decide.
        const bool muted = property("NoDisturb").toBool();
        other->setProperty("NoDisturb", muted);
        other->m_noDisturbIcon->setVisible(muted);
        other->setUnreadCount(m_unread);
    }
    showKeptAvatar(other->m_headWidget);
    // The layout has to be settled first, because initItem works out the marks' places from the
    // avatar's position and width.
    other->layOutNow();
    other->initItem();
}
