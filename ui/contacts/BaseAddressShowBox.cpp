#include "ui/contacts/BaseAddressShowBox.h"

#include "ui/shell/panes/LogoWin.h"
#include "foundation/Log.h"
#include "ui/kit/BorderSize.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>

CBaseAddressShowBox::CBaseAddressShowBox(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags)
{
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* left = new CVBoxLayout(this);
    left->layout()->setContentsMargins(0, 1, 0, 0);
    m_listBox = new CVBoxLayout(left);
    m_listBox->setObjectName(QStringLiteral("listBox"));
    m_listBox->layout()->setContentsMargins(0, 0, 1, 0);
    left->addWidget(m_listBox, 1);

    auto* titleRow = new CHBoxLayout(m_listBox);
    titleRow->setObjectName(QStringLiteral("topLayout"));
    titleRow->setFixedHeight(46);
    CStyleManager(titleRow).setBackgroundColor(QColor(QStringLiteral("#fff5f5f5")));
    m_titleLabel = new QLabel(titleRow);
    QFont font = m_titleLabel->font();
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    m_titleLabel->setFont(font);
    titleRow->addStretch();
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch();
    // The row starts hidden, and setTitle changes only its text, so a title can be set and read
    // back through title() without being seen.
    titleRow->hide();
    m_titleRow = titleRow;
    m_listBox->addWidget(titleRow);

    m_contentArea = new CVBoxLayout(m_listBox);
    // Stands in until the derived pane sets its list or tree.
    m_contentArea->addWidget(new QLabel(QStringLiteral("here add a addressTress"), m_contentArea), 1);
    m_listBox->addWidget(m_contentArea, 1);

    m_cardColumn = new CVBoxLayout(this);
    m_logo = new CLogoWin(m_cardColumn, false);
    m_logo->setObjectName(QStringLiteral("logoWin"));
    m_cardColumn->addWidget(m_logo, 1);

    // Equal stretch factors share the spare width evenly between the list side and the card
    // column.
    outer->addWidget(left, 1);
    outer->addWidget(m_cardColumn, 1);
}

void CBaseAddressShowBox::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

QString CBaseAddressShowBox::title() const
{
    return m_titleLabel->text();
}

void CBaseAddressShowBox::setContentWidget(QWidget* widget)
{
    // Recorded before the null check: with null the area is left empty and eventFilter stops
    // reacting. An earlier widget keeps its filter, but its events no longer match m_content and
    // open no menu.
    m_content = widget;
    m_contentArea->clear();
    if (!widget)
        return;
    m_contentArea->addWidget(widget, 1);
    menuSource(widget)->installEventFilter(this);
}

QWidget* CBaseAddressShowBox::menuSource(QWidget* widget)
{
    // A list receives its context-menu events on its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        return area->viewport();
    return widget;
}

// Adds a widget beside what the area already holds. It does not become m_content, so a right-click
// on it does not run showListMenu.
void CBaseAddressShowBox::addToContent(QWidget* widget)
{
    m_contentArea->addWidget(widget, 1);
}

void CBaseAddressShowBox::styleItem(CCommonListItem* /*item*/) {}

void CBaseAddressShowBox::showListMenu()
{
    writeDebugLog(QStringLiteral("showListMenu"));
}

void CBaseAddressShowBox::onItemClicked(CCommonListItem* /*item*/) {}

void CBaseAddressShowBox::onItemClicked(const QString& /*id*/) {}

void CBaseAddressShowBox::onItemDoubleClicked(CCommonListItem* /*item*/) {}

bool CBaseAddressShowBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && m_content && watched == menuSource(m_content)) {
        // The list marks the row under the pointer when it handles the
        // event; the menu runs right after, from the event loop.
        QTimer::singleShot(0, this, [this] { showListMenu(); });
    }
    // The event is passed on, not swallowed, because the list still has to mark its row before the
    // queued menu runs.
    return CFrame::eventFilter(watched, event);
}

void CBaseAddressShowBox::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (skins) {
        // The group is state of the one shared manager, so it is chosen before a value is read;
        // loadPaneSkin has to choose its own.
        skins->setGroup(QStringLiteral("public"));
        const QColor line(skins->value(QStringLiteral("BorderColorBetweenControl"), QStringLiteral("#ffe0e0e0")));
        CStyleManager list(m_listBox);
        list.setBorderColor(line);
        list.setBorderSizes(CBorderSize(0, 0, 1, 0));
        CStyleManager top(m_titleRow);
        top.setBackgroundColor(QColor(QStringLiteral("#fff5f5f5")));
        top.setBorderColor(line);
        top.setBorderSizes(CBorderSize(0, 0, 0, 1));
    }
    loadPaneSkin();
}

void CBaseAddressShowBox::styleLabelRow(CCommonListItem* item, const QString& section, const QString& sizeKey,
                                        const QString& colorKey)
{
    auto* label = qobject_cast<CLabelItem*>(item);
    if (!label)
        return;
    // Set before the skin check, so label rows are 25 high even without a skin manager. Rows of
    // another type, and null, have already returned.
    label->setItemHeight(25);
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    skins->setGroup(section);
    label->setFontSize(skins->intValue(sizeKey, 0));
    // An empty string would make an invalid QColor, so a missing colour leaves the row's present
    // one alone.
    const QString colour = skins->value(colorKey);
    if (!colour.isEmpty())
        label->setFontColor(QColor(colour));
}
