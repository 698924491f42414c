#pragma once

#include <QListWidgetItem>
#include <QStyledItemDelegate>

#include <functional>

// A list row covered by a widget that shows it. The row answers the text
// the widget holds, asked when it is wanted (read out, or found by typing),
// so it follows the widget without a copy to keep current.
class CWidgetRowItem : public QListWidgetItem
{
public:
    explicit CWidgetRowItem(std::function<QString()> text, QListWidget* list = nullptr);

    QVariant data(int role) const override;

private:
    std::function<QString()> m_text;
};

// Rows are widgets over the list: the list paints a row's background and
// never its text.
class CRowBackgroundDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
