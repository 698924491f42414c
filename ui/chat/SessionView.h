#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QListWidget>
#include <QPointer>

#include <functional>

#include "ui/chat/SessionItem.h"
#include "ui/chat/SessionNewMsgTip.h"
#include "ui/chat/SessionOperTip.h"

class CSessionSeeMoreItem;
class QTimer;

// Load states of the view while older messages come in at the top.
enum ViewLoadState : int {
    ViewIdle = 0,
    ViewLoading = 1,
    ViewLoaded = 2,
};

// The message list of a conversation window. Row 0 is always the see-more
// row; every other row is a CSessionItem. Older pages go in at the top while
// the rows the person was reading stay where they were.
class CSessionView : public QListWidget
{
    Q_OBJECT

public:
    explicit CSessionView(QWidget* parent = nullptr);
    ~CSessionView() override;

    void insertItemWidget(int row, CSessionItem* widget);
    void addItemWidget(CSessionItem* widget, bool atEnd);
    // A row whose widget is made only when the row is placed or someone asks
    // for it (itemAtRow, itemById): until then the view keeps what the row is
    // known by and how to make it, so the rows of a burst that go by unseen
    // and are let go never make one.
    struct DeferredRow {
        QString id;
        int type = ItemPlain;
        qint64 time = 0;
        // What the row reads as (its list row's text).
        QString text;
        // Its list row's size, and whether that is a guess (see
        // CSessionItem::rowSize).
        QSize size;
        bool exact = true;
        std::function<CSessionItem*()> make;
    };
    void addDeferredRow(DeferredRow row);
    // What a row is known by, without making a deferred row's widget.
    int rowType(int row) const;
    qint64 rowTime(int row) const;
    QString rowId(int row) const;
    // Whether a row's widget is made (the see-more row's always is).
    bool isRowMade(int row) const;
    // Removes the row (made or not); its widget, if any, is freed later.
    void deleteRow(int row);
    // Moves a message row (made or not) to another place: `to` is its row
    // once moved. Its widget, or what it is made from, goes with it.
    void moveRow(int from, int to);
    // Rows made from deferred rows that lie more than a viewport's height
    // away from it and hold nothing of their own (no text view with its
    // selection, not the row a menu is open on) go back to deferred rows,
    // their widgets freed later. The number of rows that went back.
    int releaseFarRows();
    // Removes the widget's row at once; the widget itself is freed later, so
    // a row may remove itself from inside its own signal. -1 when absent.
    int deleteItemWidget(CSessionItem* widget);
    int deleteItemById(const QString& id);
    // Removes every row but the see-more row (widgets freed later, as above);
    // the widgets in `keep` are only taken out, hidden, to be put back.
    void clearRows(const QSet<CSessionItem*>& keep = {});
    CSessionItem* itemById(const QString& id) const;
    CSessionItem* itemAtRow(int row) const;
    int rowOfItem(const CSessionItem* widget) const;
    QListWidgetItem* listItemOf(const CSessionItem* widget) const;
    // Whether the view is at its end (or due to go there): where the person
    // left it, kept while its size changes, hidden or shown, and while rows
    // go in at the end.
    bool isAtBottom() const;
    // forceToEnd when the event loop turns again, or, within endInterval()
    // of the last time the view went to its end, once that has passed: rows
    // that come together are laid out, scrolled to and placed once, and a
    // burst goes by at that pace, its rows in view made, not every row that
    // would have passed through the viewport. Until then the view counts as
    // at its end and places no row.
    void forceToEndSoon();
    static constexpr int DefaultEndIntervalMs = 250;
    int endInterval() const { return m_endIntervalMs; }
    void setEndInterval(int milliseconds) { m_endIntervalMs = milliseconds; }
    void renameItem(const QString& oldId, const QString& newId);
    bool updateItemSize(CSessionItem* widget);
    void setLoadState(int state);
    int loadState() const { return m_loadState; }
    void setSeeMoreState(int state);
    int seeMoreState() const;
    CSessionSeeMoreItem* seeMoreItem() const { return m_seeMore; }
    void showNewMsgTip(int count);
    // Gives every time row the text of its time as of now. The view does so
    // itself when the day changes: a single timer set to the next midnight
    // (at most DayCheckStepMs ahead, so that a suspend across midnight
    // delays it by no more than that) turns today's "hh:mm" into
    // "昨天 hh:mm" and so on; the view's window shown or activated looks at
    // the day too.
    void refreshTimeRows();
    static constexpr int DayCheckStepMs = 5 * 60 * 1000;
    const QTimer* dayTimer() const { return m_dayTimer; }
    void showBottomTip(const QString& text, int milliseconds);
    void showTopTip(const QString& text, int milliseconds);
    CSessionItem* contextItem() const { return m_contextItem; }
    void setContextItem(CSessionItem* item) { m_contextItem = item; }
    CSessionNewMsgTip* newMsgTip() const { return m_newMsgTip; }
    CSessionOperTip* topTip() const { return m_topTip; }
    CSessionOperTip* bottomTip() const { return m_bottomTip; }
    int savedMaximum() const { return m_savedMaximum; }
    // The size of a bubble row (avatar, optional sender name, bubble) around
    // a content of `content`, for rows that size themselves before they make
    // their parts. What such a row adds is measured on rows made once under
    // this view's style, per direction and sender name.
    QSize bubbleRowSize(int direction, const QString& senderName, const QSize& content);
    // The size of rows that are all as big as one another (a kind, named by
    // `kind`): `measure` makes and measures one the first time.
    QSize rowSizeOfKind(const QString& kind, const std::function<QSize()>& measure);

signals:
    void seeMore();
    void itemContextMenu();
    void itemClicked(const QString& id);
    void itemDoubleClicked(const QString& id);
    void itemReset(const QString& id);
    void headClicked(const QString& userId);
    void headDoubleClicked(const QString& id);
    void openFile(const QString& id);
    void openFolder(const QString& id);
    void receiveFile(const QString& id);
    void saveFile(const QString& id);
    void cancelFile(const QString& id);
    void resendFile(const QString& id);
    void reeditMsg(const QString& id);
    // The "查看全文" link of a text row that shows only the start of its text.
    void fullTextAsked(const QString& id);
    void burnTimeOut(const QString& id);

public slots:
    void forceToEnd();
    void forceToTop();
    void onSliderValueChanged(int value);
    void onRangeChanged(int min, int max);

public:
    // Lays the list out, unless the view is due to go to its end: a burst's
    // rows go in below what is shown, so laying the list out (and painting
    // it again) at every tick of the bus would show nothing new. The layout
    // held back is made once, when the view goes to its end.
    void doItemsLayout() override;

protected slots:
    // Places only the rows that meet the viewport and hides the rest, so a
    // long conversation costs what the person sees, not what it holds.
    void updateEditorGeometries() override;

protected:
    // Scrolling moves the placed rows only; the rows that come into view
    // are placed here.
    void scrollContentsBy(int dx, int dy) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyListStyle();
    // Measures a row whose list row has a guessed size (see
    // CSessionItem::rowSize) and gives the list row its size; the height
    // it changed by.
    int measureGuessed(QListWidgetItem* item, CSessionItem* widget);
    // The guessed rows that meet the viewport measured before they are
    // placed. A row that changes its height across the viewport's top edge
    // moves the view by as much, so the rows in view stay where they were;
    // a view at its end stays at its end.
    void measureGuessedInView();
    // The rows from the end up that fill the viewport, measured.
    void measureGuessedAtEnd();
    // The first row that reaches the viewport's top.
    int firstRowInView() const;
    // The widget of a list row, made now if the row was deferred.
    CSessionItem* widgetOf(QListWidgetItem* item) const;
    CSessionItem* makeDeferred(QListWidgetItem* item);
    // After an older page went in at the top: the scroll position that keeps
    // the rows being read where they were.
    void keepReadRowsInPlace();
    // The first message row in view and where it is, when a page begins.
    void rememberReadRow();
    QListWidgetItem* listItemOfId(const QString& id) const;
    void setAtEnd(bool atEnd);
    // Sees whether the view is at its end when the event loop turns again.
    void checkEndSoon();
    // Sets the day timer to the next local midnight of the process clock.
    void armDayTimer();
    void onDayTimer();
    // Refreshes the time rows when the day is no longer theirs, and sets
    // the day timer again.
    void checkDay();

    QTimer* m_dayTimer = nullptr;
    // The day the time rows' texts were made for.
    QDate m_day;
    int m_savedMaximum = 0;
    QString m_readRowId;
    int m_readRowTop = 0;
    QPointer<CSessionOperTip> m_topTip;
    QPointer<CSessionOperTip> m_bottomTip;
    QPointer<CSessionNewMsgTip> m_newMsgTip;
    QPointer<CSessionItem> m_contextItem;
    CSessionSeeMoreItem* m_seeMore = nullptr;
    int m_loadState = ViewIdle;
    bool m_endDue = false;
    // The person left the view at its end (see onRangeChanged).
    bool m_atEnd = true;
    bool m_endCheckDue = false;
    // The value before the range last changed and the new end (-1: none).
    int m_clampFrom = 0;
    int m_clampMax = -1;
    // The last value and range end the view has heard of.
    int m_lastValue = 0;
    int m_max = 0;
    bool m_goingToEnd = false;
    // A layout was asked for while the end was due (see doItemsLayout).
    bool m_layoutHeld = false;
    int m_endIntervalMs = DefaultEndIntervalMs;
    QElapsedTimer m_sinceEnd;
    QHash<QListWidgetItem*, CSessionItem*> m_rows;
    QHash<CSessionItem*, QListWidgetItem*> m_items;
    QHash<QString, CSessionItem*> m_byId;
    QSet<CSessionItem*> m_placed;
    QHash<QListWidgetItem*, DeferredRow> m_deferred;
    QHash<QString, QListWidgetItem*> m_deferredById;
    // What the rows made from deferred rows were made from.
    QHash<QListWidgetItem*, DeferredRow> m_madeFrom;
    // Rows whose list rows have a guessed size, not measured yet.
    QSet<CSessionItem*> m_guessed;
    bool m_measuring = false;
    // A bubble row's size is the larger of its smallest size and its content
    // plus what the row adds around it.
    struct BubbleChrome {
        QSize smallest;
        QSize around;
    };
    QHash<QString, BubbleChrome> m_bubbleChrome;
    QHash<QString, QSize> m_kindSizes;
};
