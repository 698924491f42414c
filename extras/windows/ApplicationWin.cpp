/*
 * Shows the applications of the chosen entrance as a grouped tree and opens them in the browser
 * host or the system browser. Choosing an entrance stores its id in the "corpId" property and
 * requests its list; notify() receives loaded lists and unread changes and updates the tree. Each
 * row carries its raw address as a property, and every way of opening or reloading goes through
 * expandedUrl(), which combines that address with the current "corpId". Rows can be replaced at
 * any reload, so menu actions keep an id and look the row up again.
 */
#include "extras/windows/ApplicationWin.h"
#include "foundation/StringUtil.h"

#include "extras/windows/AppUrlPolicy.h"
#include "extras/windows/ZUBrowserManager.h"
#include "model/App.h"
#include "model/DataList.h"
#include "model/Entrance.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/Menu.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"

#include <QComboBox>
#include <QCursor>


CApplicationWin::CApplicationWin(QWidget* parent, const QString& channelName)
    : CBaseApplicationWin(parent, channelName)
{
    connect(appTree(), qOverload<CCommonListItem*>(&CCommonTree::itemClicked), this,
        &CApplicationWin::onItemClicked);
}

void CApplicationWin::notify(int module, int subCode, const std::wstring& text, const std::wstring&,
    CDataBase* payload)
{
    // A failed result leaves the tree and its badges as they were.
    if (subCode != UiNotifyResult::Succeeded)
        return;
    if (module == UiNotifyModule::AppListLoaded) {
        if (CDataList* apps = uiPayload<CDataList>(module, subCode, payload))
            fillAppTree(*apps);
    } else if (module == UiNotifyModule::AppChanged) {
        CApp* app = uiPayload<CApp>(module, subCode, payload);
        // For this notice the text is the application's id. A row that is not in the tree is
        // skipped.
        auto* row = qobject_cast<CSimpleHeadItem*>(appRow(q(text)));
        if (app && row)
            row->setUnreadCount(app->unreadCount);
    }
    // Application icons arrive through the avatar registry the rows use.
}

// Group rows use the application type as their id, which could equal an application's id, so they
// are passed over. Returns null when no application row matches.
CCommonListItem* CApplicationWin::appRow(const QString& id) const
{
    for (CCommonListItem* row : appTree()->itemsById(id)) {
        if (!appTree()->isGroupItem(row))
            return row;
    }
    return nullptr;
}

// Rebuilds the whole tree, so row pointers taken earlier must not be used afterwards. The function
// locks the list's mutex itself; a caller that already holds it must not call this.
void CApplicationWin::fillAppTree(const CDataList& apps)
{
    CCommonTree* tree = appTree();
    tree->clear();
    QHash<QString, CCommonListItem*> groups;
    std::lock_guard<std::mutex> lock(apps.mutex);
    for (const CDataBase* item : apps.items) {
        // The kind is checked first because the static_cast below does no check of its own.
        if (!item || item->kind != KindApp)
            continue;
        const auto* app = static_cast<const CApp*>(item);
        const QString type = q(app->appType);
        // A group is made when its type first appears. Types A, B, A give two groups, with the
        // third application placed under the first group.
        CCommonListItem* group = groups.value(type);
        if (!group) {
            auto* created = new CLabelItem;
            created->setId(type);
            created->setText(type);
            styleTreeItem(created);
            tree->addGroupItem(created);
            groups.insert(type, created);
            group = created;
        }
        auto* row = new CSimpleHeadItem;
        row->setId(q(app->id));
        row->setText(q(app->name));
        row->setHeadSize(40, 40);
        // Our own application picture until the application's icon arrives.
        if (CSkinManager* skins = CSkinManager::instance())
            row->setHeadImage(skins->appHeadPath(), false);
        row->setAvatar(q(app->id), 3);
        // These two properties are read back by expandedUrl() and onItemClicked(), so the names
        // must match there.
        row->setProperty("url", q(app->url));
        row->setProperty("isDefaultBrowser", app->defaultBrowser != 0);
        row->setToolTip(q(app->desc));
        row->setUnreadCount(app->unreadCount);
        styleTreeItem(row);
        tree->addItem(row, group);
    }
    // Groups start closed; one toggle opens them all.
    tree->toggleAllGroups();
}

QString CApplicationWin::expandedUrl(CCommonListItem* row) const
{
    if (!row)
        return QString();
    const QString url = row->property("url").toString();
    if (url.isEmpty())
        return QString();
    // "corpId" is written by onCurrentTextChanged(); until then it reads as an empty string.
    // Expanding on each use, not when the tree is filled, makes the address follow the current
    // value.
    return q(windowControls().extras().appUrl(url.toStdWString(), property("corpId").toString().toStdWString()));
}

void CApplicationWin::onItemClicked(CCommonListItem* item)
{
    if (!item || appTree()->isGroupItem(item))
        return;
    // Rows without an address stop here, before anything is shown or reported as opened.
    const QString url = expandedUrl(item);
    if (url.isEmpty())
        return;
    const bool inDefault = item->property("isDefaultBrowser").toBool();
    BrowserAppInfo info;
    info.url = url;
    info.id = item->id();
    info.mainWinTitle = window()->windowTitle();
    info.appName = item->text();
    // The unread items count as read only once the user can see them.
    if (openBrowserApp(info, inDefault))
        windowControls().extras().openApp(item->id().toStdWString());
}

// Brings the browser host to the front before opening, so that its start page is visible if the
// application cannot be opened. The result tells onItemClicked() whether to report the application
// as opened.
bool CApplicationWin::openBrowserApp(const BrowserAppInfo& info, bool inDefaultBrowser)
{
    contentWidget()->showWidget(browserManager());
    return browserManager()->openApp(info, inDefaultBrowser);
}

// Acts as a click on the current row; with no current row, or with a group, the start page is
// shown.
void CApplicationWin::openCurrentApp()
{
    CCommonListItem* current = appTree()->currentItem();
    if (current && !appTree()->isGroupItem(current))
        onItemClicked(current);
    else
        browserManager()->showStartPage();
}

void CApplicationWin::fillContextMenu(CCommonListItem* row, QMenu* menu)
{
    // Only the id is kept, for the two action slots to look up later.
    m_menuRowId = row ? row->id() : QString();
    if (!row || appTree()->isGroupItem(row))
        return;
    // Reloading is offered only for the tree's current row; opening in the default browser is
    // offered for every application row.
    if (row == appTree()->currentItem())
        connect(menu->addAction(QStringLiteral("重新加载")), &QAction::triggered, this,
            &CApplicationWin::onActionReload);
    connect(menu->addAction(QStringLiteral("用默认浏览器打开")), &QAction::triggered, this,
        &CApplicationWin::onActionDefaultOpen);
}

void CApplicationWin::onItemContexMenu()
{
    CCommonListItem* row = appTree()->contextMenuItem();
    if (!row)
        return;
    CMenu menu;
    menu.setStyleSheet(QStringLiteral("QMenu::item{padding:8px 20px 8px 20px;}"));
    fillContextMenu(row, &menu);
    // exec() runs its own event loop, so notify() may rebuild the tree before it returns; row is
    // not touched after this point. Groups yield an empty menu, which is not shown.
    if (!menu.actions().isEmpty())
        menu.exec(QCursor::pos());
}

void CApplicationWin::onActionReload(bool)
{
    // If the row has gone meanwhile, appRow() gives null and expandedUrl() an empty text, so
    // nothing happens.
    const QString url = expandedUrl(appRow(m_menuRowId));
    if (!url.isEmpty())
        browserManager()->reloadApp(m_menuRowId, url);
}

void CApplicationWin::onActionDefaultOpen(bool)
{
    const QString url = expandedUrl(appRow(m_menuRowId));
    if (!url.isEmpty())
        openInSystemBrowser(url);
}

void CApplicationWin::onAppMenuAction(const QString& id, WebPageAction action)
{
    if (action != WebPageAction::Reload)
        return;
    // The page that asked, else the selected row.
    CCommonListItem* row = appRow(id);
    if (!row)
        row = appTree()->selectedItem();
    // The empty check also covers a null row, as expandedUrl(nullptr) is empty; row->id() is
    // therefore reached only with a real row. The row's id is used instead of the parameter
    // because the fallback row may be a different one.
    const QString url = expandedUrl(row);
    if (!url.isEmpty())
        browserManager()->reloadApp(row->id(), url);
}

void CApplicationWin::onOpenAppByDefalutBrowser(const QString& id)
{
    const QString url = expandedUrl(appRow(id));
    if (!url.isEmpty())
        openInSystemBrowser(url);
}

// Fills the selector with the user's entrances. Null entries are neither added nor counted, and
// with fewer than two there is nothing to choose, so the selector is hidden.
void CApplicationWin::onFirstShow()
{
    CUser user;
    int entries = 0;
    if (windowControls().account().getCurrentUser(user)) {
        for (const CEntrance* entrance : user.entrances) {
            if (!entrance)
                continue;
            selector()->addItem(q(entrance->name));
            ++entries;
        }
    }
    if (entries < 2)
        setSelectorVisible(false);
    // Set last, so that text changes raised while the selector is being filled are ignored by
    // onCurrentTextChanged().
    m_firstShown = true;
}

void CApplicationWin::onCurrentTextChanged(const QString& text)
{
    if (!m_firstShown)
        return;
    CUser user;
    if (!windowControls().account().getCurrentUser(user))
        return;
    // Entrances are matched by name, so of two with the same name the first is taken.
    for (const CEntrance* entrance : user.entrances) {
        if (entrance && q(entrance->name) == text) {
            // Stored before the request, so addresses expanded from now on use the new entrance.
            // The tree is refilled only when notify() gets a loaded list.
            setProperty("corpId", q(entrance->id));
            windowControls().extras().requestAppList(entrance->id);
            return;
        }
    }
}
