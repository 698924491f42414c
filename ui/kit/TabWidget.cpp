/*
 * Slides a strip of tabs inside a viewport flanked by two arrow buttons. The tabs share one button
 * group, whose click signal restyles them and is passed on as buttonClicked. Adding or selecting a
 * tab, or resizing the bar, only raises m_relayoutPending; the next paint places the strip and
 * decides which arrows show. Arrow clicks move the strip directly, and a later relayout returns it
 * to the left edge.
 */
#include "ui/kit/TabWidget.h"

#include "ui/kit/HBoxLayout.h"
#include "ui/kit/ImageFileSize.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RadioLabel.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/VBoxLayout.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPixmap>
#include <QRadioButton>

CTabWidget::CTabWidget(QWidget* parent) : CWidget(parent)
{
    m_group = new QButtonGroup(this);
    // Connected before any tab is, and direct connections run in order, so buttonClicked listeners
    // are called before the tabs restyle themselves.
    connect(m_group, &QButtonGroup::idClicked, this, &CTabWidget::onButtonClicked);
    CStyleManager(this).setBackgroundColor(QColor(0xf9, 0xf9, 0xfa));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(0);
    m_left = new CPushButton(this);
    // The arrows scroll the tabs: picture-only, so named here.
    m_left->setAccessibleName(tr("向左滚动"));
    connect(m_left, &QPushButton::clicked, this, &CTabWidget::onLBtnClicked);
    m_viewport = new CVBoxLayout(this);
    m_viewport->addStretch(1);
    m_right = new CPushButton(this);
    m_right->setAccessibleName(tr("向右滚动"));
    connect(m_right, &QPushButton::clicked, this, &CTabWidget::onRBtnClicked);
    row->addWidget(m_left);
    row->addWidget(m_viewport, 1);
    row->addWidget(m_right);
    // The strip is a child of the viewport but is not passed to its addWidget: its position is set
    // by hand, which is what makes scrolling possible.
    m_strip = new CHBoxLayout(m_viewport);
    m_strip->setSpacing(5);
    m_strip->setMargin(0);
    loadSkin();
    // Left unset, the property would read as false and resetButton would keep both arrows hidden.
    setProperty("ArrowEnabled", true);
    resetButton();
}

QWidget* CTabWidget::strip() const
{
    return m_strip;
}

QWidget* CTabWidget::viewport() const
{
    return m_viewport;
}

void CTabWidget::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins) {
        return;
    }
    const QString left = skins->imageDir() + QStringLiteral("/public/Arrowleft_nor.png");
    const QString right = skins->imageDir() + QStringLiteral("/public/Arrowright_nor.png");
    CStyleManager(m_left).setBackgroundImage(left, false, false, QSize(0, 0));
    CStyleManager(m_right).setBackgroundImage(right, false, false, QSize(0, 0));
    m_left->setFixedSize(imageFileSize(left));
    m_right->setFixedSize(imageFileSize(right));
}

CTabItem* CTabWidget::addItem(const QString& text, int id)
{
    auto* tab = new CTabItem(m_strip);
    tab->radioLabel()->setText(text);
    tab->radioLabel()->setCheckedColor(QColor("#ff1eb1e9"));
    tab->setUnderLineColor(QColor("#ff1eb1e9"));
    tab->radioLabel()->setButtonGroup(m_group, id);
    // Every tab listens to the whole group, so the one losing the check is refreshed along with
    // the one gaining it.
    connect(m_group, &QButtonGroup::idClicked, tab, &CTabItem::onGroupClicked);
    m_strip->addWidget(tab);
    m_tabs.append(tab);
    m_relayoutPending = 1;
    update();
    return tab;
}

void CTabWidget::setCurrentItem(CTabItem* item)
{
    if (item && item->radioLabel() && !item->radioLabel()->isChecked()) {
        item->radioLabel()->click();
    }
    // Runs even for a null or already checked item, so the strip goes back to x = 0 in those cases
    // as well.
    m_relayoutPending = 1;
    update();
}

void CTabWidget::clear()
{
    for (CTabItem* tab : m_tabs) {
        // Deletion waits for the event loop, while the list is emptied at once, so checkedItem()
        // stops seeing these tabs immediately.
        tab->deleteLater();
    }
    m_tabs.clear();
}

void CTabWidget::setArrowEnabled(bool enabled)
{
    setProperty("ArrowEnabled", enabled);
    resetButton();
}

void CTabWidget::setSpacing(int spacing)
{
    m_strip->setSpacing(spacing);
}

CTabItem* CTabWidget::checkedItem() const
{
    for (CTabItem* tab : m_tabs) {
        if (tab->isChecked()) {
            return tab;
        }
    }
    return nullptr;
}

void CTabWidget::onButtonClicked(int)
{
    CTabItem* tab = checkedItem();
    if (!tab) {
        return;
    }
    // One click fires both overloads, the item id text first and the group number second.
    emit buttonClicked(tab->itemId());
    emit buttonClicked(tab->radioLabel() ? tab->radioLabel()->buttonId() : CRadioLabel::kNoGroup);
}

bool CTabWidget::isMostLeft()
{
    if (m_tabs.isEmpty()) {
        return true;
    }
    // Tab and viewport have different parents, so both are compared in global coordinates. With
    // the viewport at 100 and the strip moved to -20, the first tab starts at 80 and the answer is
    // false.
    return m_tabs.first()->mapToGlobal(QPoint(0, 0)).x() >= m_viewport->mapToGlobal(QPoint(0, 0)).x();
}

bool CTabWidget::isMostRight()
{
    if (m_tabs.isEmpty()) {
        return true;
    }
    CTabItem* last = m_tabs.last();
    const int viewportRight = m_viewport->mapToGlobal(QPoint(0, 0)).x() + m_viewport->width();
    const int lastRight = last->mapToGlobal(QPoint(0, 0)).x() + last->width();
    // A viewport at 100 that is 300 wide ends at 400; a last tab ending at 450 is cut off, so the
    // answer is false.
    return viewportRight >= lastRight;
}

void CTabWidget::onLBtnClicked()
{
    if (!isMostLeft()) {
        // Moving the strip to the right brings the tabs hidden on the left into view.
        m_strip->setGeometry(m_strip->geometry().translated(10, 0));
    }
    resetButton();
}

void CTabWidget::onRBtnClicked()
{
    if (!isMostRight()) {
        m_strip->setGeometry(m_strip->geometry().translated(-10, 0));
    }
    resetButton();
}

void CTabWidget::resetButton()
{
    if (property("ArrowEnabled").toBool()) {
        m_left->setVisible(!isMostLeft());
        m_right->setVisible(!isMostRight());
    } else {
        m_left->hide();
        m_right->hide();
    }
}

void CTabWidget::resetItemPos()
{
    if (m_tabs.isEmpty()) {
        return;
    }
    // The strip must first take the size of its tabs, as its height is used for centring: 30 in a
    // viewport of 40 gives y = 5.
    m_strip->adjustSize();
    m_strip->move(0, (m_viewport->height() - m_strip->height()) / 2);
}

void CTabWidget::resizeEvent(QResizeEvent* event)
{
    CWidget::resizeEvent(event);
    m_relayoutPending = 1;
}

void CTabWidget::paintEvent(QPaintEvent* event)
{
    CWidget::paintEvent(event);
    // Without this flag every repaint would undo the user's scrolling by moving the strip back to
    // x = 0.
    if (m_relayoutPending) {
        resetItemPos();
        resetButton();
        m_relayoutPending = 0;
    }
}
