/*
 * Wraps a horizontal or vertical Qt box layout in a widget and uses it as a row, a column or a
 * stack of pages. Adding and spacing calls go straight to the inner layout, while the look-up and
 * show calls work on the list from itemWidgets, which holds direct children and leaves out nested
 * layouts. Showing a page hides its siblings first and then deals with the keyboard focus.
 */
#include "ui/kit/BoxLayout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QVariant>

namespace {

void clearLayout(QLayout* layout)
{
    // takeAt(0) shifts the remaining items down, so the loop ends when the layout is empty.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* nested = item->layout()) {
            clearLayout(nested);
        }
        // Deleting a layout item does not delete its widget, so the widget goes separately.
        if (QWidget* widget = item->widget()) {
            delete widget;
        }
        // For a nested layout the item is the layout object itself, emptied by the recursion
        // above.
        delete item;
    }
}

// Qt moves the keyboard focus out of a widget being hidden only when another
// widget can take it; otherwise the hidden widget keeps it and gets the keys
// typed on the page shown (a chat editor, whose Return sends them). A focus
// left in a hidden item is dropped.
void dropFocusLeftHidden(const QList<QWidget*>& items)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->isVisible())
        return;
    for (QWidget* item : items) {
        // The focus may sit deep inside a page, so ancestors count as well as the page itself.
        if (item == focus || item->isAncestorOf(focus)) {
            focus->clearFocus();
            return;
        }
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
    // Reached only after a match, so an unknown id hides nothing.
    const QList<QWidget*> widgets = itemWidgets();
    for (QWidget* widget : widgets) {
        widget->hide();
    }
    // Every child with the id is shown, though only the first is returned.
    for (QWidget* widget : widgets) {
        if (widget->property("id").toString() == id) {
            widget->show();
        }
    }
    // Runs after the showing, since it tests the final visibility of the focus widget.
    dropFocusLeftHidden(widgets);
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
    dropFocusLeftHidden(widgets);
    return true;
}

void CBoxLayout::clear()
{
    clearLayout(m_layout);
}
