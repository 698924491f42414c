/*
 * Supplies row text on request while keeping it out of the painting. The text function runs at
 * each request, so whatever it captures must outlive the row.
 */
#include "ui/kit/WidgetRow.h"

#include <utility>

CWidgetRowItem::CWidgetRowItem(std::function<QString()> text, QListWidget* list)
    : QListWidgetItem(list), m_text(std::move(text))
{
}

QVariant CWidgetRowItem::data(int role) const
{
    if (role == Qt::DisplayRole && m_text)
        return m_text();
    return QListWidgetItem::data(role);
}

void CRowBackgroundDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base fills in the text, so clearing comes after.
    QStyledItemDelegate::initStyleOption(option, index);
    option->text.clear();
    option->features &= ~QStyleOptionViewItem::HasDisplay;
}
