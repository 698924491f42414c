// The main window's search: the tool bar's search bar shows its results in
// the floating panel; a pane's search bar starts the same server search.
#include "ui/shell/ZUMainWin.h"

#include "foundation/Log.h"
#include "model/Photo.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SearchLimitNote.h"
#include "ui/kit/SearchLimitNote.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/UserMenu.h"
#include "ui/shell/SearchResultsPanel.h"
#include "ui/shell/panes/BaseContentBox.h"

#include <exception>

namespace
{
const QString kContacts = QStringLiteral("联系人");
const QString kGroups = QStringLiteral("群聊");
} // namespace

void CZUMainWin::onMainWinSearchKeyChanged(const QString& text)
{
    CBaseVZUMainWin::onMainWinSearchKeyChanged(text);
    const QString key = text.trimmed();
    if (key.isEmpty())
        return;
    getSearchResultsPanel()->setState(CSearchResultsPanel::Searching);
    windowControls().contacts().searchUser(key.toStdWString());
}

void CZUMainWin::onSearchResult(const std::vector<CSession*>& entities, const QString& key)
{
    if (searchText().isEmpty()) {
        // A pane's own search bar asked; another key typed meanwhile drops the reply.
        auto* page = qobject_cast<CBaseContentBox*>(currentPageWidget());
        if (page && !key.trimmed().isEmpty() && page->searchBar()->text().trimmed() == key.trimmed())
            showPaneSearchResults(page, entities);
        return;
    }
    if (searchText() != key.trimmed())
        return; // a newer key was typed meanwhile
    QMap<QString, QList<SearchResultEntry>> groups;
    groups.insert(kContacts, {});
    groups.insert(kGroups, {});
    writeLogQ(QStringLiteral("mainwin"), QStringLiteral("showSearchResult while start"));
    for (const CSession* entity : entities) {
        if (!entity || (entity->belong != SessionUser && entity->belong != SessionGroup))
            continue;
        const bool user = entity->belong == SessionUser;
        SearchResultEntry entry = CSearchResultsPanel::makeEntry(
            QString::fromStdWString(entity->id), QString::fromStdWString(entity->name), user);
        if (user)
            entry.departments = QString::fromStdWString(entity->desc);
        groups[user ? kContacts : kGroups].append(entry);
    }
    // The server gives at most so many people and does not say whether it
    // found more: a list that long may be the first of many.
    const bool peopleCut = SearchLimitNote::isCut(groups.value(kContacts).size());
    showSearchResults(groups, {kContacts, kGroups}, peopleCut ? QStringList{kContacts} : QStringList());
    writeLogQ(QStringLiteral("mainwin"), QStringLiteral("showSearchResult while end"));
}

void CZUMainWin::onSearchFailed(const QString& key, const QString& reason)
{
    writeLogQ(QStringLiteral("mainwin"), QStringLiteral("search failed"));
    const QString text = CSearchResultsPanel::failureText(reason);
    if (searchText().isEmpty()) {
        auto* page = qobject_cast<CBaseContentBox*>(currentPageWidget());
        if (page && !key.trimmed().isEmpty() && page->searchBar()->text().trimmed() == key.trimmed())
            page->showSearchFailure(text);
        return;
    }
    if (searchText() == key.trimmed())
        getSearchResultsPanel()->showFailure(reason);
}

void CZUMainWin::showPaneSearchResults(CBaseContentBox* page, const std::vector<CSession*>& entities)
{
    page->setSearchState(CBaseContentBox::SearchResults);
    CCommonList* list = page->searchList();
    int afterPeople = 0;
    for (const CSession* entity : entities) {
        if (!entity || (entity->belong != SessionUser && entity->belong != SessionGroup))
            continue;
        const QString id = QString::fromStdWString(entity->id);
        auto* row = new CSimpleHeadItem;
        list->addItem(row);
        row->setId(id);
        row->setText(QString::fromStdWString(entity->name));
        row->setProperty("params", entity->belong == SessionUser ? QStringLiteral("user") : QStringLiteral("group"));
        // Names repeat in a large company: the tooltip tells namesakes apart.
        CSearchResultsPanel::describeResult(row, QString::fromStdWString(entity->desc));
        // Asked for when the row is built, so rows out of view cost no picture.
        row->setAvatar(id, static_cast<int>(entity->belong == SessionUser ? AvatarKind::User : AvatarKind::Group));
        if (entity->belong == SessionUser)
            afterPeople = list->count();
    }
    if (list->count() == 0) {
        page->setSearchState(CBaseContentBox::SearchNoResult);
        return;
    }
    // As in the main search: the server's most may be the first of many.
    const int people = SearchLimitNote::peopleIn(entities);
    if (SearchLimitNote::isCut(people))
        SearchLimitNote::addNote(list, people, afterPeople);
    list->setCurrentItem(list->item(0));
}

void CZUMainWin::showSearchResults(const QMap<QString, QList<SearchResultEntry>>& groups, const QStringList& order,
                                   const QStringList& cut)
{
    getSearchResultsPanel()->showResults(groups, order, cut);
}

void CZUMainWin::onSearchItemClicked(const QString& id, const QVariant& params)
{
    if (id.isEmpty())
        return;
    CBaseVZUMainWin::onSearchItemClicked(id, params);
    openSessionByKindText(id, params);
}

void CZUMainWin::onSearchItemContextMenu()
{
    // The menu is about a person: a found group has none.
    CCommonListItem* row = searchResultsList()->contextMenuItem();
    if (row && CUserMenu::instance() && row->property("params").toString() != QLatin1String("group"))
        CUserMenu::instance()->showMenu(row->id(), true, true, true);
}

void CZUMainWin::onSearchKeyChanged(const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return;
    if (auto* page = qobject_cast<CBaseContentBox*>(currentPageWidget()))
        page->setSearchState(CBaseContentBox::SearchRunning);
    windowControls().contacts().searchUser(trimmed.toStdWString());
}
