#pragma once

#include "extras/windows/BaseApplicationWin.h"
#include "extras/windows/BrowserAppInfo.h"
#include "network/UIObserverManager.h"

class CDataList;
class QMenu;

// The application centre: fills the tree from the application list, keeps
// the unread badges, and opens an application in the browser host with a
// freshly expanded address.
class CApplicationWin : public CBaseApplicationWin, public CUIObservable
{
    Q_OBJECT

public:
    explicit CApplicationWin(QWidget* parent = nullptr, const QString& channelName = QString());

    // False when the application could not be opened (the start page says why).
    bool openBrowserApp(const BrowserAppInfo& info, bool inDefaultBrowser);
    void openCurrentApp();

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
        CDataBase* payload) override;
    void fillAppTree(const CDataList& apps);
    // The entries of the context menu of that row, as the menu shows them.
    void fillContextMenu(CCommonListItem* row, QMenu* menu);
    // The row's address with its placeholders expanded; empty when it has none.
    QString expandedUrl(CCommonListItem* row) const;

public slots:
    void onItemClicked(CCommonListItem* item);
    void onActionDefaultOpen(bool checked = false);
    void onActionReload(bool checked = false);
    void onCurrentTextChanged(const QString& text) override;
    void onItemContexMenu() override;
    void onOpenAppByDefalutBrowser(const QString& id) override;
    void onAppMenuAction(const QString& id, WebPageAction action) override;

protected:
    void onFirstShow() override;

private:
    CCommonListItem* appRow(const QString& id) const;

    bool m_firstShown = false;
    // The id of the row the context menu was opened on: the tree may be
    // rebuilt while the menu is open.
    QString m_menuRowId;
};
