#pragma once

#include "ui/kit/CustomWidget.h"
#include "ui/kit/ListTypes.h"

#include <QHash>
#include <QListWidget>

class CCommonListItem;
class QAbstractItemView;

// The list base of every pane's list and tree: rows are QListWidgetItems
// that reserve space, with a row widget (CCommonListItem) on each.
//
// Row widgets are placed on their rows lazily: a row gets its widget (and
// the widget builds its content) only once the row comes into view, so a
// list of organisation size fills and filters quickly. Until then the row
// widget stays hidden inside the list, and every look-up still finds it.
class CListWidget : public QListWidget, public CCustomWidget
{
    Q_OBJECT

public:
    explicit CListWidget(QWidget* parent = nullptr);
    ~CListWidget() override;

    int listType() const { return m_listType; }
    void setListType(int type) { m_listType = type; }

    void forceToEnd();
    void scrollToBegin();

    static void setItemBkColor(QAbstractItemView* view, const QColor& color);
    static void setItemHotBkColor(QAbstractItemView* view, const QColor& color);
    static void setItemSelectBkColor(QAbstractItemView* view, const QColor& color);
    static void setWidgetBkColor(QWidget* widget, const QColor& color);

    // The row widget of a row, placed or not.
    CCommonListItem* rowWidget(QListWidgetItem* row) const { return m_rowWidgets.value(row); }
    // Whether the row's widget has been put on the row.
    bool isRowPlaced(QListWidgetItem* row) const { return m_rowWidgets.contains(row) && !m_unplaced.contains(row); }
    int placedRowCount() const { return m_rowWidgets.size() - m_unplaced.size(); }
    // Puts the widgets of the rows in view (and a page around) on their rows.
    void placeVisibleRows();

    // One line of grey text centred near the top while the list has no
    // row, so an empty pane says so; empty (the default) draws nothing.
    void setEmptyText(const QString& text);
    QString emptyText() const { return m_emptyText; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;

    // Row bookkeeping shared by the list and the tree: the widget is kept
    // hidden in the list until its row is placed.
    void attachRowWidget(QListWidgetItem* row, CCommonListItem* widget);
    // Forgets the row's widget and deletes it after the current event.
    void releaseRowWidget(QListWidgetItem* row);
    void placeRow(QListWidgetItem* row);
    // Takes the row out and puts it back at another index, keeping its widget.
    void moveRowKeepingWidget(QListWidgetItem* row, int target);
    void releaseAllRowWidgets();

    QHash<QListWidgetItem*, CCommonListItem*> m_rowWidgets;

private:
    int m_listType = ListTypeOther;
    QHash<QListWidgetItem*, bool> m_unplaced;
    QString m_emptyText;
};
