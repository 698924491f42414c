#include "ui/kit/RadioGroupBar.h"

#include "ui/kit/RadioButton.h"

#include <QBoxLayout>
#include <QButtonGroup>

CRadioGroupBar::CRadioGroupBar(QBoxLayout* layout, QWidget* parent) : QWidget(parent), m_layout(layout) {}

void CRadioGroupBar::initLayout()
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setLayout(m_layout);
    m_group = new QButtonGroup(this);
    connect(m_group, &QButtonGroup::idClicked, this, QOverload<int>::of(&CRadioGroupBar::buttonClicked));
    connect(m_group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            QOverload<QAbstractButton*>::of(&CRadioGroupBar::buttonClicked));
    connect(m_group, &QButtonGroup::idClicked, this, QOverload<int>::of(&CRadioGroupBar::onButtonClicked));
    connect(m_group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            QOverload<QAbstractButton*>::of(&CRadioGroupBar::onButtonClicked));
}

QAbstractButton* CRadioGroupBar::addButton(int id)
{
    auto* button = new CRadioButton(this);
    button->setCursor(Qt::PointingHandCursor);
    m_layout->addWidget(button);
    m_group->addButton(button, id);
    m_layout->setAlignment(button, Qt::AlignHCenter);
    return button;
}

QList<QAbstractButton*> CRadioGroupBar::buttons() const
{
    return m_group->buttons();
}

QAbstractButton* CRadioGroupBar::button(int id) const
{
    return m_group->button(id);
}

int CRadioGroupBar::checkedId() const
{
    return m_group->checkedId();
}

void CRadioGroupBar::setCheckedId(int id)
{
    QAbstractButton* target = m_group->button(id);
    if (!target) {
        return;
    }
    target->setChecked(true);
    emit buttonClicked(id);
}

void CRadioGroupBar::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void CRadioGroupBar::onButtonClicked(int) {}
void CRadioGroupBar::onButtonClicked(QAbstractButton*) {}
