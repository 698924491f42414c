#pragma once

#include "ui/kit/VBoxLayout.h"

#include <QImage>
#include <QList>
#include <QVariant>

class CCommonList;
class CGifControl;
class QLabel;

// One found user or group, as the main window turns it into a result row.
struct SearchResultEntry
{
    QString id;
    QString name;
    QString picturePath;
    QImage picture;
    QVariant params;
    QList<SearchResultEntry> children;
};

// The panel that floats over the left part of the main window's content
// while a search runs or shows results: "正在搜索...", the results grouped
// under header rows, or "无搜索结果". It holds no search logic.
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
    };

    explicit CSearchResultsPanel(QWidget* parent = nullptr);

    void setState(int state);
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

private:
    CVBoxLayout* m_column = nullptr;
    CCommonList* m_list = nullptr;
    CVBoxLayout* m_stateBox = nullptr;
    CGifControl* m_loading = nullptr;
    QLabel* m_label = nullptr;
};
