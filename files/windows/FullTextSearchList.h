#pragma once

#include <QHash>
#include <QListWidget>
#include <QWidget>

class CAutoSizeTextEdit;
class CGifControl;
class QLabel;
class QToolButton;

// One hit of the full-text search: file-type icon and path (click: open the
// file), the matching text, creation time and creator, and "打开位置".
class CFullTextSearchListItem : public QWidget
{
    Q_OBJECT
public:
    explicit CFullTextSearchListItem(QWidget* parent = nullptr);

    // The icon of the path's file type (a folder's for a folder).
    void setIcon(const QString& path, bool folder);
    // The title is also the path the row emits.
    void setTitle(const QString& title);
    // The server's hit text: only its highlight markup is kept, everything
    // else is shown as text.
    void setHint(const QString& html);
    void setCreator(const QString& creator);
    void setTime(const QString& time);
    void setList(QListWidget* list, QListWidgetItem* row);

    QString title() const { return m_path; }
    QString hintText() const;
    // The hit as one line of plain text (its list row answers it: read out,
    // and found by typing): path, matching text, time and creator.
    QString rowText() const;
    QLabel* titleLabel() const { return m_title; }
    QLabel* folderLink() const { return m_folderLink; }

    // The hit text as rich text: the marks of em, b, strong, i and mark
    // become a highlight, any other tag is dropped, the rest is escaped.
    static QString safeHintHtml(const QString& html);

signals:
    void seeMore();
    void openFolder(const QString& path);
    void openFile(const QString& path);

public slots:
    bool updateItemHeight();
    void onOpenFolder();
    void onOpenFile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* m_icon = nullptr;
    QLabel* m_title = nullptr;
    CAutoSizeTextEdit* m_hint = nullptr;
    QWidget* m_hintRow = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_creator = nullptr;
    QLabel* m_folderLink = nullptr;
    QString m_path;
    QListWidget* m_list = nullptr;
    QListWidgetItem* m_row = nullptr;
};

// The hits, page after page, with the "查看更多" row always last. The wheel
// at the bottom asks for the next page too.
class CFullTextSearchList : public QListWidget
{
    Q_OBJECT
public:
    enum SeeMoreState
    {
        Ready = 0,
        Loading = 1,
        Hidden = 2,
    };

    explicit CFullTextSearchList(QWidget* parent = nullptr);

    void addResult(CFullTextSearchListItem* hit);
    void clearResults();
    int hitCount() const { return m_hits.size(); }
    CFullTextSearchListItem* hit(int index) const;

    void setSeeMoreState(int state);
    int seeMoreState() const { return m_seeMoreState; }
    QWidget* seeMoreRow() const { return m_seeMoreWidget; }
    QLabel* seeMoreLink() const { return m_seeMoreLink; }

    // While a next page loads, the view holds its place.
    void setLoadingMore(bool loading);
    bool isLoadingMore() const { return m_loadingMore; }

signals:
    void seeMore();
    void openFolder(const QString& path);
    void openFile(const QString& path);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QListWidgetItem*, CFullTextSearchListItem*> m_hits;
    QListWidgetItem* m_seeMoreRow = nullptr;
    QWidget* m_seeMoreWidget = nullptr;
    QLabel* m_seeMoreLink = nullptr;
    CGifControl* m_seeMoreLoading = nullptr;
    int m_seeMoreState = Hidden;
    bool m_loadingMore = false;
    int m_heldScroll = 0;
};
