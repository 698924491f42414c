/*
 * Shows a percentage as a thin bar with a text beside it. setValue keeps the two in step, and the
 * getters read straight back from the widgets.
 */
#include "ui/chat/ChatProgressBar.h"

#include "ui/chat/ChatLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

CChatProgressBar::CChatProgressBar(QWidget* parent)
    : QWidget(parent)
    , m_bar(new QProgressBar(this))
    , m_label(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    m_bar->setFixedHeight(4);
    // A fixed width keeps the bar's length the same from "5%" to "100%".
    m_label->setFixedWidth(32);
    ChatLook::setFont(m_label, 11, QColor(0x88, 0x88, 0x88));
    layout->addWidget(m_bar, 1, Qt::AlignVCenter);
    layout->addWidget(m_label);
    setFixedHeight(16);
    setValue(0);
}

void CChatProgressBar::setValue(int percent)
{
    // Zero and negative values empty the text too, so percentText() is then empty, not "0%".
    if (percent <= 0) {
        m_bar->setValue(0);
        m_label->clear();
        return;
    }
    // 150 is stored and shown as 100.
    percent = qMin(percent, 100);
    m_bar->setValue(percent);
    m_label->setText(QString::number(percent) + QLatin1Char('%'));
}

int CChatProgressBar::value() const
{
    return m_bar->value();
}

QString CChatProgressBar::percentText() const
{
    return m_label->text();
}
