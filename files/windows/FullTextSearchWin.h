#pragma once

#include "files/windows/BaseFullTextSearchWin.h"
#include "network/UIObserverManager.h"

#include <QHash>

class CDataList;
class IUserDialogs;

// The full-text search over one folder of the cloud disk and below it, page
// after page (kPageSize hits each); a hit opens through the disk's network
// location, and only when its path stays inside the disk.
class CFullTextSearchWin : public CBaseFullTextSearchWin, public CUIObservable
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    explicit CFullTextSearchWin(QWidget* parent = nullptr);

    // Neither searches nor clears the hits.
    void setSearchPath(const QString& diskPath);
    int page() const { return m_page; }
    bool noMore() const { return m_noMore; }
    // The dialogs for messages (null: the installed ones).
    void setDialogs(IUserDialogs* dialogs) { m_dialogs = dialogs; }

    // Removes every span from a "<" to the next ">"; a ">" with no "<"
    // before it stays.
    static QString stripTags(const QString& text);

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
        CDataBase* payload) override;

public slots:
    void onSeeMore() override;
    void onSearch() override;
    void onOpenFolder(const QString& path) override;
    void onOpenFile(const QString& path) override;

private:
    void onResults(const CDataList& hits);
    void onFailure(const std::wstring& title, const std::wstring& error);
    void openResult(const QString& path, bool folder);
    void showMessage(const QString& text);

    int m_page = 1;
    bool m_noMore = false;
    QString m_keyword;
    QHash<QString, bool> m_folderHits; // hit path -> is a folder
    IUserDialogs* m_dialogs = nullptr;
};
