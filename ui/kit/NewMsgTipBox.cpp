#include "ui/kit/NewMsgTipBox.h"

#include "ui/kit/StyleManager.h"

#include <QHBoxLayout>
#include <QLabel>

CNewMsgTipBox::CNewMsgTipBox(QWidget* parent) : CWidget(parent)
{
    setFixedHeight(14);
    setFixedWidth(200);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    row->addWidget(m_label);
    row->addStretch();
    CStyleManager look(m_label);
    look.setBackgroundColor(QColor(0xf4, 0x3e, 0x3e));
    look.setRadius(6);
    look.setFontFamily(QStringLiteral("Microsoft YaHei"));
    look.setTextColor(QColor(0xff, 0xff, 0xff));
    look.setFontSize(12);
}

void CNewMsgTipBox::setCount(int count)
{
    int labelWidth = 15;
    QString text = QString::number(count);
    if (count > 99) {
        labelWidth = 28;
        text = QStringLiteral("99+");
    } else if (count >= 10) {
        labelWidth = 20;
    }
    m_label->setFixedWidth(labelWidth);
    setFixedWidth(labelWidth + 2);
    m_label->setText(text);
    setVisible(count != 0);
}
