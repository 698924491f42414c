#include "ui/shell/UserNameSelWin.h"

#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/shell/BaseLoginWnd.h"

#include <QScrollArea>
#include <QVBoxLayout>

CUserNameSelWin::CUserNameSelWin(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags)
{
    setShowPosition(ShowKeepOrAtCursor);
    setResizeDisabled(true);
    setMinimumHeight(40);
    setObjectName(QStringLiteral("userNameSelWin"));
    setProperty("selId", QString());
    setProperty("delId", QString());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:#ffffff;}") + CSkinManager::verticalScrollBarStyle());
    m_rows = new QWidget(m_scroll);
    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setStyleSheet(QStringLiteral("QWidget#rows{background:#ffffff;}"));
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_rows);
    column->addWidget(m_scroll, 1);

    m_spacer = new QWidget(this);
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

void CUserNameSelWin::addItem(QWidget* row)
{
    row->setParent(m_rows);
    m_rowLayout->insertWidget(m_rowLayout->count() - 1, row);
    connect(row, SIGNAL(clicked(QString)), this, SLOT(onItemSel(QString)));
    connect(row, SIGNAL(delBtnClicked(QString)), this, SLOT(onItemDel(QString)));
    ++m_count;
}

int CUserNameSelWin::contentHeight() const
{
    int height = 0;
    for (int i = 0; i < m_rowLayout->count(); ++i) {
        if (QWidget* row = m_rowLayout->itemAt(i)->widget())
            height += row->sizeHint().height() > 0 ? row->height() : 0;
    }
    return height;
}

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
    close();
}
