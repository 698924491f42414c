#pragma once

#include "ui/kit/VBoxLayout.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QStringList>
#include <QVariant>

class CCommonList;
class CCommonListItem;
class CGifControl;
class CLabelItem;
class CSimpleHeadItem;
class CUser;
class QLabel;

// One found user or group, as the main window turns it into a result row.
struct SearchResultEntry
{
    QString id;
    QString name;
    QVariant params;
    // Where a found person works as the search reply says: each post's
    // department path ("维尔塔科技\运营支持部\客服中心"), apart by ",".
    QString departments;
    QList<SearchResultEntry> children;
};

// The panel that floats over the left part of the main window's content
// while a search runs or shows results: "正在搜索...", the results grouped
// under header rows, or "无搜索结果". It holds no search logic.
//
// The result list keeps its rows from one search to the next and fills them
// again, so a key typed costs no row widgets made, styled or freed. While no
// results show, the hidden list still holds the last ones: ask shownCount()
// and currentResult() what the person sees.
class CSearchResultsPanel : public CVBoxLayout
{
    Q_OBJECT

public:
    enum State
    {
        Results = 0,
        NoResult = 1,
        Searching = 2,
        Closed = 3,
        Failed = 4,
    };

    explicit CSearchResultsPanel(QWidget* parent = nullptr);

    // A found user or group as a result row shows it; params "user" or
    // "group". Its row asks the avatar registry for the picture (the kind's
    // default one when none is stored, masked round) once the row is built.
    static SearchResultEntry makeEntry(const QString& id, const QString& name, bool user);
    // The tooltip of a found person's row, in plain text: the name, then
    // for each post its department path and position. Read from the stored
    // record when there is one (it knows the positions), else from the
    // search reply's department paths; two people of one name are told
    // apart by it before either is opened.
    static QString personToolTip(const QString& name, const QString& departments, const CUser* stored);
    // Gives a found result's row (its "params" already set) the tooltip a
    // found person's row has, kept up with the store each time it is asked
    // for; a group's row gets none. For this panel's rows and a pane's.
    static void describeResult(CCommonListItem* row, const QString& departments);
    // The results under a header row per non-empty group ("联系人(3)"), in
    // `order` (every group when empty), the first result selected; the
    // no-result state when every group is empty. A group named in `cut`
    // stopped at the most a search asks for and may have more: its header
    // counts what it shows as the first so many ("联系人(前20位)"), and a
    // note after its rows says so.
    void showResults(const QMap<QString, QList<SearchResultEntry>>& groups, const QStringList& order,
                     const QStringList& cut = QStringList());

    void setState(int state);
    // The search could not be made: the failed state, saying why.
    void showFailure(const QString& reason);
    // "搜索失败" and the reason, when there is one.
    static QString failureText(const QString& reason);
    int state() const { return m_state; }
    // The rows shown (headers included), 0 unless results show.
    int shownCount() const;
    // The selected result while results show.
    CCommonListItem* currentResult() const;
    void place();
    void applySkin();

    CCommonList* resultList() const { return m_list; }
    QWidget* stateBox() const;
    QLabel* stateLabel() const { return m_label; }
    CGifControl* loadingAnimation() const { return m_loading; }

signals:
    void itemClicked(const QString& id, const QVariant& params);
    void itemDoubleClicked(const QString& id, const QVariant& params);
    void itemContextMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setLabelText(const QString& text);
    // The shadow around a column of that size, the column's place clear.
    static QImage shadowFor(const QSize& size, qreal ratio);
    // The list's row at that index as a header or a result row: the row
    // there when it is one, else a new one at the end after the rows from
    // that index on are dropped.
    CLabelItem* headerRowAt(int at);
    CSimpleHeadItem* resultRowAt(int at);
    static void fillResultRow(CSimpleHeadItem* row, const SearchResultEntry& entry);

    QPixmap m_shadow;
    QSize m_shadowSize;
    CVBoxLayout* m_column = nullptr;
    CCommonList* m_list = nullptr;
    CVBoxLayout* m_stateBox = nullptr;
    CGifControl* m_loading = nullptr;
    QLabel* m_label = nullptr;
    int m_state = Closed;
};
