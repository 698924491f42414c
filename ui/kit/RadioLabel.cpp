#include "ui/kit/RadioLabel.h"

#include "ui/kit/Label.h"
#include "ui/kit/StyleManager.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QRadioButton>

CRadioLabel::CRadioLabel(QWidget* parent) : CHBoxLayout(parent)
{
    m_label = new CLabel(this);
    m_label->setAutoFitWidth(false);
    m_label->installEventFilter(this);
    {
        CStyleManager look(m_label);
        look.setFontSize(14);
        look.setFontFamily(QStringLiteral("Microsoft YaHei"));
    }
    addWidget(m_label);

    m_radio = new QRadioButton(this);
    m_radio->hide();
    addWidget(m_radio);

    setMouseTracking(true);
    setCheckedColor(QColor(0x2d, 0xc1, 0xfd));
    setUncheckedColor(QColor(0x67, 0x67, 0x67));
    setCursor(Qt::PointingHandCursor);
}

void CRadioLabel::setText(const QString& text)
{
    m_label->setText(text);
}

void CRadioLabel::setButtonGroup(QButtonGroup* group, int id)
{
    if (!group) {
        return;
    }
    m_group = group;
    group->addButton(m_radio, id);
    connect(group, &QButtonGroup::idClicked, this, &CRadioLabel::onGroupClicked, Qt::UniqueConnection);
}

void CRadioLabel::setCheckedColor(const QColor& color)
{
    const QString name = color.name(QColor::HexArgb);
    if (name == m_checkedColor) {
        return;
    }
    m_checkedColor = name;
    updateTextColor(isChecked());
}

void CRadioLabel::setUncheckedColor(const QColor& color)
{
    const QString name = color.name(QColor::HexArgb);
    if (name == m_uncheckedColor) {
        return;
    }
    m_uncheckedColor = name;
    updateTextColor(isChecked());
}

bool CRadioLabel::isChecked() const
{
    return m_radio->isChecked();
}

void CRadioLabel::click()
{
    m_radio->click();
}

int CRadioLabel::buttonId() const
{
    return m_group ? m_group->id(m_radio) : kNoGroup;
}

void CRadioLabel::setCheckHoverEnabled(bool enabled)
{
    setProperty("CheckHoverEabled", enabled);
}

void CRadioLabel::onGroupClicked(int)
{
    if (m_group) {
        updateTextColor(isChecked());
    }
}

void CRadioLabel::updateTextColor(bool checked)
{
    const QString name = checked ? m_checkedColor : m_uncheckedColor;
    if (name.isEmpty()) {
        return;
    }
    CStyleManager look(m_label);
    look.setTextColor(QColor(name));
}

bool CRadioLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_radio->click();
    }
    return CHBoxLayout::eventFilter(watched, event);
}
