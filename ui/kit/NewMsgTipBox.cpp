#include "ui/kit/NewMsgTipBox.h"

#include "ui/kit/StyleManager.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kHeight = 14;

} // namespace

CNewMsgTipBox::CNewMsgTipBox(QWidget* parent) : CWidget(parent)
{
    setFixedHeight(kHeight);
    setFixedWidth(200);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    // Fixed both ways, a new text repaints the pill and asks no layout above
    // it to run again.
    m_label->setFixedHeight(kHeight);
    row->addWidget(m_label);
    row->addStretch();
    CStyleManager look(m_label);
    look.setBackgroundColor(QColor(0xf4, 0x3e, 0x3e));
    look.setRadius(6);
    look.setFontFamily(QStringLiteral("Microsoft YaHei"));
    look.setTextColor(QColor(0xff, 0xff, 0xff));
    look.setFontSize(12);
    apply(0);
}

void CNewMsgTipBox::setCount(int count)
{
    // The rows and the main window's buttons hand the count over at every
    // notice about them, mostly unchanged.
    if (count == m_count)
        return;
    apply(count);
}

void CNewMsgTipBox::apply(int count)
{
    m_count = count;
    int labelWidth = 15;
    QString text = QString::number(count);
    if (count > 99) {
        labelWidth = 28;
        text = QStringLiteral("99+");
    } else if (count >= 10) {
        labelWidth = 20;
    }
    // Unchanged sizes leave the layouts alone.
    m_label->setFixedWidth(labelWidth);
    setFixedWidth(labelWidth + 2);
    m_label->setText(text);
    setVisible(count != 0);
}
