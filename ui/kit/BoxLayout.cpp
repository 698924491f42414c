#include "ui/kit/BoxLayout.h"

#include <QBoxLayout>
#include <QVariant>

namespace {

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* nested = item->layout()) {
            clearLayout(nested);
        }
        if (QWidget* widget = item->widget()) {
            delete widget;
        }
        delete item;
    }
}

} // namespace

CBoxLayout::CBoxLayout(int direction, QWidget* parent) : CWidget(parent)
{
    if (direction == 1) {
        m_layout = new QHBoxLayout;
    } else {
        m_layout = new QVBoxLayout;
    }
    setMouseTracking(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setLayout(m_layout);
}

void CBoxLayout::addWidget(QWidget* widget, int stretch, Qt::Alignment alignment)
{
    m_layout->addWidget(widget, stretch, alignment);
}

void CBoxLayout::addLayout(QLayout* layout, int stretch) { m_layout->addLayout(layout, stretch); }
void CBoxLayout::addSpacing(int size) { m_layout->addSpacing(size); }
void CBoxLayout::addStretch(int stretch) { m_layout->addStretch(stretch); }
void CBoxLayout::setMargin(int margin) { m_layout->setContentsMargins(margin, margin, margin, margin); }
void CBoxLayout::setSpacing(int spacing) { m_layout->setSpacing(spacing); }

QList<QWidget*> CBoxLayout::itemWidgets() const
{
    QList<QWidget*> widgets;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (QWidget* widget = m_layout->itemAt(i)->widget()) {
            widgets.append(widget);
        }
    }
    return widgets;
}

QWidget* CBoxLayout::widgetById(const QString& id) const
{
    for (QWidget* widget : itemWidgets()) {
        if (widget->property("id").toString() == id) {
            return widget;
        }
    }
    return nullptr;
}

QWidget* CBoxLayout::showWidgetById(const QString& id)
{
    QWidget* first = widgetById(id);
    if (!first) {
        return nullptr;
    }
    const QList<QWidget*> widgets = itemWidgets();
    for (QWidget* widget : widgets) {
        widget->hide();
    }
    for (QWidget* widget : widgets) {
        if (widget->property("id").toString() == id) {
            widget->show();
        }
    }
    return first;
}

bool CBoxLayout::showWidget(QWidget* target)
{
    const QList<QWidget*> widgets = itemWidgets();
    if (!target || !widgets.contains(target)) {
        return false;
    }
    for (QWidget* widget : widgets) {
        widget->hide();
    }
    target->show();
    return true;
}

void CBoxLayout::clear()
{
    clearLayout(m_layout);
}
