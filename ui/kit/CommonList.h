#pragma once

#include "ui/kit/ListWidget.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QVector>

class CCommonListItem;

// The flat list of row widgets of every pane: rows found by id, a block of
// reserved (pinned) rows at the top, click signals that carry ids and row
// widgets, optional single/double click separation and drag-out.
class CCommonList : public CListWidget
{
    Q_OBJECT

public:
    explicit CCommonList(QWidget* parent = nullptr);
    ~CCommonList() override;

    void insertItem(int position, CCommonListItem* item);
    void addItem(CCommonListItem* item, bool atEnd = true);
    int removeItem(CCommonListItem* item);
    int removeItemById(const QString& id);
    void clear();
    int moveItem(CCommonListItem* item, int row);
    int moveItemToTop(CCommonListItem* item);
    void setItemReserved(CCommonListItem* item, bool reserve);
    int reserveIndex() const;
    void setReserveIndex(int index);
    void setItemHidden(CCommonListItem* item, bool hidden);
    void setItemHiddenById(const QString& id, bool hidden);
    // Hides the rows whose text the typed key does not find by its
    // characters, its full pinyin or its initials, with or without blanks
    // (matchesSearchKey); an empty key shows every row. Ticks are not
    // touched. The rows keep their pinyin (CCommonListItem::searchKeys).
    // Between keys the list keeps which rows the filter hid, so a key
    // after the first asks the view nothing and changes only the rows it
    // turns; rows inserted, removed or moved by any means, or hidden through
    // setItemHidden, make the next key look at every row again.
    void filterBySearchKey(const QString& typed);

    CCommonListItem* currentItem() const;
    CCommonListItem* itemAt(const QPoint& point) const;
    CCommonListItem* item(int index) const;
    CCommonListItem* itemById(const QString& id) const;
    QList<CCommonListItem*> items(const QString& id = QString()) const;
    int row(CCommonListItem* item) const;
    QListWidgetItem* findListItem(CCommonListItem* item) const;
    CCommonListItem* pressedItem() const { return m_pressedItem; }
    CCommonListItem* contextMenuItem() const { return m_contextMenuItem; }
    void beginItems();
    bool nextItem(CCommonListItem*& out);

    void setCurrentItem(CCommonListItem* item);
    void setCurrentItemById(const QString& id);
    void selectNextItem(CCommonListItem* from = nullptr);
    void selectPreviousItem(CCommonListItem* from = nullptr);
    void setCheckDoubleClick(bool on) { m_checkDoubleClick = on; }
    bool isCheckDoubleClick() const { return m_checkDoubleClick; }
    // A click held back while a second one may still make it a double click.
    bool isClickPending() const { return m_clickTimer && m_clickTimer->isActive(); }
    QWidget* dragWidget() const { return m_dragWidget; }

    virtual QWidget* createDragItem();
    virtual void itemInserted(CCommonListItem* item);

signals:
    void sigItemCountChanged(int count);
    void currentItemChanged(const QString& currentId, const QString& previousId);
    void itemActivated(const QString& id);
    void itemChanged(const QString& id);
    void itemClicked(const QString& id);
    void itemClicked(const QString& id, bool checked);
    void itemClicked(const QString& id, const QVariant& params);
    void itemClicked(CCommonListItem* item);
    void itemDelBtnClicked(const QString& id);
    void itemDoubleClicked(CCommonListItem* item);
    void itemDoubleClicked(const QString& id);
    void itemDoubleClicked(const QString& id, const QVariant& params);
    void itemEntered(const QString& id);
    void itemPressed(const QString& id);
    void itemContextMenu();
    void dropItem(const QString& id);

public slots:
    void emitSingleClicked(QListWidgetItem* row);
    void emitSingleClicked(CCommonListItem* item);
    void onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void onItemActivated(QListWidgetItem* row);
    void onItemChanged(QListWidgetItem* row);
    void onItemClicked(QListWidgetItem* row);
    void onItemDoubleClicked(QListWidgetItem* row);
    void onItemEntered(QListWidgetItem* row);
    void onItemPressed(QListWidgetItem* row);
    void onCheckingDoubleClick(QListWidgetItem* row);
    void offCheckDoubleClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool isRowHiddenAt(int row) const override;

private:
    void forgetRow(CCommonListItem* widget);
    void keepFilteredRows();
    void startClickWait(QListWidgetItem* row);
    QString idOf(QListWidgetItem* row) const;

    CCommonListItem* m_contextMenuItem = nullptr;
    QList<CCommonListItem*> m_iteration;
    int m_iterationPos = 0;
    QPointer<QWidget> m_dragWidget;
    CCommonListItem* m_pressedItem = nullptr;
    QPoint m_pressPoint;
    QPoint m_grabOffset;
    bool m_checkDoubleClick = false;
    QTimer* m_clickTimer = nullptr;
    QListWidgetItem* m_pendingRow = nullptr;

    // Every row in list order as the search-key filter last left it.
    struct FilteredRow
    {
        CCommonListItem* widget = nullptr;
        quint64 keysMade = 0; // the row's keys the last decision was made on
        bool hidden = false;
    };
    QVector<FilteredRow> m_filtered;
    QString m_filterKey;
    bool m_filterKept = false;
    // The model's row signals that drop the kept filter; cut when the list
    // goes, since the model outlives this part of it (see the destructor).
    QVector<QMetaObject::Connection> m_rowWatches;
};
