/*
 * Centres a filled box in a fixed-height row, holding a label and a flat button that looks like a
 * link. The button starts hidden until setReeditVisible shows it. A click runs through
 * onReeditClick to the view's reeditMsg signal, which carries this row's id.
 */
#include "ui/chat/SessionTipBoxItem.h"

#include "ui/chat/ChatLook.h"
#include "ui/chat/ChatPanel.h"
#include "ui/chat/SessionView.h"
#include "ui/kit/PushButton.h"

#include <QLabel>

CSessionTipBoxItem::CSessionTipBoxItem(QWidget* parent)
    : CSessionItem(parent)
{
    m_type = ItemTip;
    setFixedHeight(32);
    addStretch();
    auto* box = new CChatPanel(this);
    box->setFixedHeight(20);
    box->setFill(QColor(0xcf, 0xd2, 0xdc), 3);
    m_label = new QLabel(box);
    m_label->setTextFormat(Qt::PlainText);
    ChatLook::setFont(m_label, 12);
    m_reedit = new CPushButton(tr("重新编辑"), box);
    m_reedit->setKeepClicks(true);
    m_reedit->setFlat(true);
    m_reedit->setStyleSheet(QStringLiteral("border:0px;background:transparent;"));
    ChatLook::setFont(m_reedit, 12, QColor(0x2c, 0x90, 0xff));
    m_reedit->hide();
    connect(m_reedit, &QPushButton::clicked, this, &CSessionTipBoxItem::onReeditClick);
    box->addSpacing(10);
    box->addWidget(m_label);
    box->addSpacing(5);
    box->addWidget(m_reedit);
    box->addSpacing(10);
    addWidget(box);
    addStretch();
}

void CSessionTipBoxItem::setText(const QString& text)
{
    m_label->setText(text);
}

QString CSessionTipBoxItem::text() const
{
    return m_label->text();
}

void CSessionTipBoxItem::setReeditVisible(bool visible)
{
    m_reedit->setVisible(visible);
}

bool CSessionTipBoxItem::isReeditVisible() const
{
    // Reads the button's own flag: isVisible would also be false while the row itself is hidden,
    // as rows outside the viewport are.
    return !m_reedit->isHidden();
}

void CSessionTipBoxItem::onReeditClick()
{
    // Without a view the click is dropped.
    if (m_view)
        emit m_view->reeditMsg(m_id);
}
