#pragma once

#include "ui/kit/CustomWidget.h"
#include "ui/kit/ListTypes.h"

#include <QHash>
#include <QListWidget>
#include <QSet>
#include <QVector>

class CCommonListItem;
class QAbstractItemView;

// The list base of every pane's list and tree: rows are QListWidgetItems
// that reserve space, with a row widget (CCommonListItem) on each.
//
// Row widgets are placed on their rows lazily: a row gets its widget (and
// the widget builds its content) only once the row comes into view, so a
// list of organisation size fills and filters quickly. Until then the row
// widget stays hidden inside the list, and every look-up still finds it.
//
// Rows whose class can draw itself from its kept state (see
// CCommonListItem::isDrawnFromState) are drawn, not placed, while they are
// unbuilt: such a row gets its widget when it comes alive (the pointer over
// it or a press on it, or a caller building its widgets).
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
    // Whether the row is in view drawn from its state, without a widget.
    bool isRowDrawn(QListWidgetItem* row) const { return m_drawn.contains(row); }
    // Builds and places a row drawn from its state, as when it comes alive.
    void placeRowNow(QListWidgetItem* row);
    // The row the pointer brought alive and that goes back to being drawn
    // when the pointer leaves it; null when there is none.
    QListWidgetItem* pointerRow() const { return m_pointerRow; }
    // Makes the stamp of rows of the sample's class before any such row is
    // drawn (once; nothing when the class has one), dressed as the sample
    // and drawn once off the screen: the first rows drawn then find it
    // built and styled, and the fonts and pictures it draws with loaded.
    // The sample stays the caller's; the stamp keeps nothing of it.
    void prepareStamp(CCommonListItem& sample, const QSize& size);

    // The row widgets of an id, in the order they were put on their rows;
    // kept as rows come and go and as a row widget's id changes, so a
    // look-up by id costs the same in a list of ten rows and of ten
    // thousand.
    QVector<CCommonListItem*> rowWidgetsById(const QString& id) const { return m_rowsById.value(id); }
    CCommonListItem* firstRowWidgetById(const QString& id) const;
    // Called by a row widget whose id changed from oldId.
    void rowIdChanged(CCommonListItem* widget, const QString& oldId);

    // Called by a row widget: its content was built, or an unbuilt row's
    // state changed.
    void rowContentBuilt(QListWidgetItem* row);
    void rowStateChanged(QListWidgetItem* row);

    // Rows added while a batch lives lay the list out once, after it, not
    // once per row: with a row widget in view the view places its widgets
    // again at every insertion, which lays every row out first, so adding
    // a department of hundreds cost hundreds of whole layouts.
    class RowBatch
    {
    public:
        explicit RowBatch(CListWidget* list);
        ~RowBatch();
        RowBatch(const RowBatch&) = delete;
        RowBatch& operator=(const RowBatch&) = delete;

    private:
        CListWidget* m_list;
    };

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
    bool viewportEvent(QEvent* event) override;
    void updateEditorGeometries() override;

    // Row bookkeeping shared by the list and the tree: the widget is kept
    // hidden in the list until its row is placed.
    void attachRowWidget(QListWidgetItem* row, CCommonListItem* widget);
    // Forgets the row's widget and deletes it after the current event.
    void releaseRowWidget(QListWidgetItem* row);
    void placeRow(QListWidgetItem* row);
    // Takes the row out and puts it back at another index, keeping its widget.
    void moveRowKeepingWidget(QListWidgetItem* row, int target);
    void releaseAllRowWidgets();
    // Whether the row at the index is hidden. Asking the view costs a
    // look-up of the row's persistent index; a list that keeps its rows'
    // hidden state answers from it, so walking the rows in view past
    // thousands of hidden ones stays cheap.
    virtual bool isRowHiddenAt(int row) const { return isRowHidden(row); }
    // Whether a row the pointer brought alive must keep its widgets after
    // the pointer left it: the current or a selected row, one with the
    // keyboard focus inside (being edited), or, in a tree, the row of the
    // context menu.
    virtual bool keepsRowBuilt(QListWidgetItem* row) const;
    // The row's widget was replaced by a fresh one (a row gone back to being
    // drawn): what keeps row widgets follows.
    virtual void rowWidgetReplaced(CCommonListItem* old, CCommonListItem* fresh)
    {
        Q_UNUSED(old);
        Q_UNUSED(fresh);
    }

    QHash<QListWidgetItem*, CCommonListItem*> m_rowWidgets;

private:
    bool isDrawable(QListWidgetItem* row) const;
    void indexRowWidget(CCommonListItem* widget);
    void unindexRowWidget(CCommonListItem* widget, const QString& id);
    // The shown rows that reach into the area, top to bottom, with their
    // places.
    QVector<QPair<QListWidgetItem*, QRect>> rowsIn(const QRect& area) const;
    void drawRows(const QRect& area);
    // The geometry a placed widget gets on the row.
    QRect widgetRectOf(QListWidgetItem* row, QWidget* widget);
    // A new stamp for rows of the widget's class, under the viewport.
    CCommonListItem* makeStamp(const CCommonListItem& widget, const QSize& size);
    // A stamp for the row, and whether it still wears the row's look.
    // At most one stamp is made or taken free per paint (mayMake; *fresh
    // tells it was), so a fresh list does not build a stamp for each row in
    // view at once.
    CCommonListItem* stampFor(QListWidgetItem* row, CCommonListItem* widget, const QSize& size, bool mayMake,
                              bool* dressed, bool* fresh);
    void forgetStampOf(QListWidgetItem* row);
    void placeRows(const QList<QListWidgetItem*>& rows);
    // Lets the row the pointer brought alive go back to being drawn, unless
    // it must stay built: its built widget is replaced by an unbuilt copy.
    void letPointerRowGo();

    int m_listType = ListTypeOther;
    QHash<QListWidgetItem*, bool> m_unplaced;
    QListWidgetItem* m_pointerRow = nullptr;
    QHash<QString, QVector<CCommonListItem*>> m_rowsById;
    // Unplaced rows drawn since the list was last drawn whole.
    QSet<QListWidgetItem*> m_drawn;
    // A few stamps per row class, each keeping the look of the row it was
    // last dressed for: the rows in view are drawn again (each paint, each
    // key of a filter that keeps them) without being dressed again.
    struct Stamp
    {
        CCommonListItem* stamp = nullptr;
        QListWidgetItem* row = nullptr;
        CCommonListItem* widget = nullptr;
        quint64 look = 0;
        QSize size;
        quint64 used = 0;
    };
    QHash<const QMetaObject*, QVector<Stamp>> m_stamps;
    quint64 m_stampClock = 0;
    QWidget* m_probe = nullptr;
    int m_pictureWatch = 0;
    bool m_placing = false;
    int m_rowBatches = 0;
    bool m_widgetsStale = false;
    QString m_emptyText;
};
