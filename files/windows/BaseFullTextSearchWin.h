#pragma once

#include "ui/kit/Frame.h"

class CFullTextSearchList;
class CGifControl;
class CSearchBar;
class QLabel;
class QPushButton;
class QToolButton;

// The widgets of the full-text search window: search bar and button, the
// current search location with its back button, the hit list and the status
// area. The behaviour overrides the virtual slots (CFullTextSearchWin).
class CBaseFullTextSearchWin : public CFrame
{
    Q_OBJECT
public:
    enum SearchViewState
    {
        Results = 0,
        NoResults = 1,
        Searching = 2,
        Message = 3,
    };

    explicit CBaseFullTextSearchWin(QWidget* parent = nullptr);

    // Deletes the hit rows first.
    void showSearchState(int state, const QString& text = QString());
    // The folder searched, as a disk path ("\\server\$TOKEN<digits>\...");
    // the location label shows its share-relative form ("/" for the root).
    void setCurrentLocation(const QString& diskPath);
    QString searchPath() const { return m_searchPath; }
    static QString toSharePath(const QString& diskPath);

    CSearchBar* searchBar() const { return m_searchBar; }
    QPushButton* searchButton() const { return m_searchButton; }
    QToolButton* backButton() const { return m_backButton; }
    QLabel* locationLabel() const { return m_locationLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QWidget* statusArea() const { return m_statusArea; }
    CFullTextSearchList* resultList() const { return m_list; }

public slots:
    virtual void onSeeMore();
    virtual void onSearch();
    virtual void onOpenFolder(const QString& path);
    virtual void onOpenFile(const QString& path);
    // Widens the search to the parent folder; the root stays. Searches nothing.
    virtual void onBtnBackClicked();

protected:
    QString m_searchPath;

private:
    CSearchBar* m_searchBar = nullptr;
    QPushButton* m_searchButton = nullptr;
    QToolButton* m_backButton = nullptr;
    QLabel* m_locationLabel = nullptr;
    CFullTextSearchList* m_list = nullptr;
    QWidget* m_statusArea = nullptr;
    CGifControl* m_statusLoading = nullptr;
    QLabel* m_statusLabel = nullptr;
};
