/*
 * Shows rows in a pop-up list and leaves the answer in two dynamic properties for the caller to
 * read after it closes. A click on a row ends in onItemSel and its delete button in onItemDel;
 * each stores the id and closes the window, while cancelling closes it without storing. Only the
 * constructor empties the properties, so a window shown again still holds its earlier answer.
 */
#include "ui/shell/UserNameSelWin.h"

#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Widget.h"
#include "ui/kit/SkinManager.h"
#include "ui/shell/BaseLoginWnd.h"

#include <QVBoxLayout>

CUserNameSelWin::CUserNameSelWin(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags)
{
    setShowPosition(ShowKeepOrAtCursor);
    setResizeDisabled(true);
    setMinimumHeight(40);
    setObjectName(QStringLiteral("userNameSelWin"));
    // A pop-up with no title bar: it is called what it offers.
    setAccessibleName(QStringLiteral("帐户"));
    setProperty("selId", QString());
    setProperty("delId", QString());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_list = new CCommonList(this);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // White rows, blue under the mouse and when chosen.
    CListWidget::setWidgetBkColor(m_list, QColor(0xff, 0xff, 0xff));
    CListWidget::setItemBkColor(m_list, QColor(0xff, 0xff, 0xff));
    CListWidget::setItemHotBkColor(m_list, QColor(0x3c, 0x96, 0xd6));
    CListWidget::setItemSelectBkColor(m_list, QColor(0x3c, 0x96, 0xd6));
    // itemClicked is overloaded; this picks the form that passes the row's id.
    connect(m_list, qOverload<const QString&>(&CCommonList::itemClicked), this, &CUserNameSelWin::onItemSel);
    column->addWidget(m_list, 1);

    m_spacer = new CWidget(this);
    m_spacer->setFixedHeight(5);
    m_spacer->hide();
    column->addWidget(m_spacer);

    m_cancelButton = new CPushButton(QStringLiteral("取消"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setFixedHeight(40);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    CBaseLoginWnd::applyWideButtonLook(m_cancelButton, true);
    m_cancelButton->hide();
    connect(m_cancelButton, &CPushButton::clicked, this, &CUserNameSelWin::onCancelBtnCliced);
    column->addWidget(m_cancelButton);
}

void CUserNameSelWin::addItem(CCommonListItem* row)
{
    if (!row)
        return;
    m_list->addItem(row);
    // Connected by name because the pointer's type is only the base item: Qt looks the signal up
    // in the row's real class at run time. A row without delBtnClicked(QString) causes a Qt
    // warning and can still be chosen.
    connect(row, SIGNAL(delBtnClicked(QString)), this, SLOT(onItemDel(QString)));
}

int CUserNameSelWin::itemCount() const
{
    return m_list->count();
}

// The gap and the button switch together, since the layout gives hidden widgets no room. Shown,
// they take 5 + 40 = 45 pixels below the list.
void CUserNameSelWin::setCancelVisible(bool visible)
{
    m_spacer->setVisible(visible);
    m_cancelButton->setVisible(visible);
}

void CUserNameSelWin::onItemSel(const QString& id)
{
    setProperty("selId", id);
    close();
}

void CUserNameSelWin::onItemDel(const QString& id)
{
    setProperty("delId", id);
    close();
}

void CUserNameSelWin::onCancelBtnCliced(bool)
{
    // Nothing is stored, so in a newly made window both ids stay empty and the caller sees that
    // nothing was chosen.
    close();
}
