/*
 * Builds a group's heading row late and keeps what is set on it until then. Text, colour and size
 * given early are held and applied by buildContent; calls that need a real widget go through
 * ensureContent first, while plain queries on an unbuilt row answer without building it. A mouse
 * release on the check box sets m_userRelease, and onCheckBoxChanged reports a change only while
 * that flag is set.
 */
#include "ui/kit/LabelItem.h"

#include "ui/kit/CheckBox.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/ImageFileSize.h"
#include "ui/kit/KitIndicators.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QEvent>
#include <QPixmap>

CLabelItem::CLabelItem(QWidget* parent) : CCommonListItem(parent)
{
    // Named with its class because virtual calls in a constructor do not reach a derived override.
    CLabelItem::init();
}

void CLabelItem::init()
{
    setItemType(ItemTypeLabel);
    m_userRelease = false;
    setItemHeight(23);
    CCommonListItem::setSpaceBoxWidth(10);
}

void CLabelItem::buildContent()
{
    m_treeButton = new CPushButton;
    setTreeIcon(m_treeButton);
    auto* row = new CHBoxLayout;
    m_label = new CLabelEx(0);
    {
        // The CLabelEx constructor has already applied its own skin style, so this look must come
        // after it. Values kept from setFontColor and setFontSize override the defaults; a size of
        // -1 means none was given, while 0 or more is applied.
        CStyleManager look(m_label);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
        look.setFontSize(12);
        look.setTextColor(QColor(106, 112, 121, 0));
        if (m_fontColor.isValid()) {
            look.setTextColor(m_fontColor);
        }
        if (m_fontSize >= 0) {
            look.setFontSize(m_fontSize);
        }
    }
    row->addWidget(m_label);
    row->addStretch(1);
    m_checkBox = new CCheckBox;
    // Hidden explicitly, so isHidden() stays true and an unforced setChecked is refused until
    // setCheckBoxVisible(true).
    m_checkBox->hide();
    m_checkBox->setFixedSize(21, 21);
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    m_checkBox->setCursor(Qt::PointingHandCursor);
    m_checkBox->setKeepClicks(true);
    // Ticks the row: it is called what the row is called.
    m_checkBox->setAccessibleName(storedText());
    row->addWidget(m_checkBox, 0, Qt::AlignRight);
    m_checkBox->installEventFilter(this);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &CLabelItem::onCheckBoxChanged);
    row->addSpacing(19);
    addWidget(row);
    CStyleManager(this).setBackgroundColor(QColor(0, 0, 0, 0));
    // Needs both the tree button and the check box: it tests only the first for null but styles
    // both.
    loadSkin();
    if (!storedText().isEmpty()) {
        m_label->setText(storedText());
    }
}

void CLabelItem::loadSkin()
{
    // Before the row is built there is nothing to style; buildContent calls this again once there
    // is.
    if (!m_treeButton) {
        return;
    }
    const QString root = skinImageRoot();
    // The picture follows the group's state at this moment, so the button shows a later open or
    // close only after another call.
    const bool open = isOpenChilds();
    const QString normal = root + (open ? QStringLiteral("/public/treeOpen_n.png") : QStringLiteral("/public/treeClose_n.png"));
    const QString hover = root + (open ? QStringLiteral("/public/treeOpen_h.png") : QStringLiteral("/public/treeClose_h.png"));
    CStyleManager button(m_treeButton);
    button.setBackgroundImage(normal, false, false, QSize(0, 0));
    button.setHoverBackgroundImage(hover);
    m_treeButton->setFixedSize(imageFileSize(normal));
    CStyleManager box(m_checkBox);
    setIndicatorImages(box, root + QStringLiteral("/public/itemSelBtn_p.png"),
                       root + QStringLiteral("/public/itemSelBtn_n.png"),
                       root + QStringLiteral("/public/itemSelBtn_d.png"),
                       root + QStringLiteral("/public/itemSelBtn_c_d.png"));
    adjustTreeBoxWidth();
}

void CLabelItem::setText(const QString& text)
{
    // The base call comes first and does not depend on the widgets; buildContent later takes the
    // text from storedText().
    CCommonListItem::setText(text);
    if (m_label) {
        m_label->setText(text);
    }
    if (m_checkBox) {
        m_checkBox->setAccessibleName(text);
    }
}

QString CLabelItem::text()
{
    return m_label ? m_label->text() : storedText();
}

void CLabelItem::setSubText(const QString&) {}

void CLabelItem::setFontColor(const QColor& color)
{
    m_fontColor = color;
    if (m_label) {
        CStyleManager(m_label).setTextColor(color);
    }
}

void CLabelItem::setFontSize(int px)
{
    m_fontSize = px;
    if (m_label) {
        CStyleManager(m_label).setFontSize(px);
    }
}

CPushButton* CLabelItem::treeButton()
{
    ensureContent();
    return m_treeButton;
}

CLabelEx* CLabelItem::label()
{
    ensureContent();
    return m_label;
}

bool CLabelItem::isChecked()
{
    return m_checkBox && m_checkBox->isChecked();
}

// With force the box is set even when hidden or disabled; without it such a box is left alone and
// the result is false. True means the state was accepted, not that it changed. A change made here
// is not reported while m_userRelease is false.
bool CLabelItem::setChecked(bool checked, bool force)
{
    ensureContent();
    if (force) {
        m_checkBox->setChecked(checked);
        return true;
    }
    // isHidden() rather than !isVisible(): a shown box in a row that is off screen can still be
    // ticked.
    if (m_checkBox->isHidden() || !m_checkBox->isEnabled()) {
        return false;
    }
    m_checkBox->setChecked(checked);
    return true;
}

void CLabelItem::setCheckBoxVisible(bool visible)
{
    ensureContent();
    m_checkBox->setVisible(visible);
}

bool CLabelItem::isCheckBoxVisible()
{
    // On screen the box's real visibility counts. Otherwise isVisible() would be false for any
    // child, so the answer comes from the box's own hidden flag and the row's place in the list.
    if (!m_checkBox || isVisible()) {
        return m_checkBox && m_checkBox->isVisible();
    }
    // Not on screen because its tree has not placed it yet.
    return !m_checkBox->isHidden() && isRowShownInList();
}

void CLabelItem::setCheckBoxEnabled(bool enabled)
{
    ensureContent();
    m_checkBox->setEnabled(enabled);
}

bool CLabelItem::isCheckBoxEnabled()
{
    return m_checkBox && m_checkBox->isEnabled();
}

QWidget* CLabelItem::checkBox()
{
    ensureContent();
    return m_checkBox;
}

bool CLabelItem::eventFilter(QObject* watched, QEvent* event)
{
    // A filter runs before the box handles the release, and it is that handling which toggles it,
    // so the flag is already set when stateChanged arrives.
    if (watched == m_checkBox && event->type() == QEvent::MouseButtonRelease) {
        m_userRelease = true;
    }
    return CCommonListItem::eventFilter(watched, event);
}

void CLabelItem::onCheckBoxChanged(int state)
{
    if (!m_checkBox || !m_checkBox->isVisible() || !m_checkBox->isEnabled() || !m_userRelease) {
        return;
    }
    // Unchecked is 0; partly checked (1) and checked (2) both count as true.
    const bool checked = state != 0;
    emit selCboxChanged(state);
    emit selCboxChanged(static_cast<CCommonListItem*>(this));
    emit selCboxChanged(id(), checked);
    if (auto* tree = qobject_cast<CCommonTree*>(ownerList())) {
        emit tree->itemCheckedChanged(id(), checked);
        emit tree->itemCheckedChanged(static_cast<CCommonListItem*>(this));
    }
    // Cleared after the signals, so slots connected directly see userRelease() as true and later
    // changes from code stay silent.
    m_userRelease = false;
}
