// The main window's search: the tool bar's search bar shows its results in
// the floating panel; a pane's search bar starts the same server search.
#include "ui/shell/ZUMainWin.h"

#include "foundation/Log.h"
#include "model/Photo.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/HeadButton.h"
#include "ui/kit/HeadWidgetManager.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SimpleHeadItem.h"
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
        SearchResultEntry entry;
        entry.id = QString::fromStdWString(entity->id);
        entry.name = QString::fromStdWString(entity->name);
        CPhoto photo;
        // Through the registry, so a row without a stored picture shows the default one.
        loadHeadPhoto(entry.id, static_cast<int>(entity->belong == SessionUser ? AvatarKind::User : AvatarKind::Group),
            &photo);
        QImage image = qvariant_cast<QImage>(photo.image);
        if (!image.isNull())
            CHeadWidgetManagerEx::maskImage(image, false);
        entry.picture = image;
        entry.picturePath = QString::fromStdWString(photo.path);
        if (entity->belong == SessionUser) {
            entry.params = QStringLiteral("user");
            groups[kContacts].append(entry);
        } else {
            entry.params = QStringLiteral("group");
            groups[kGroups].append(entry);
        }
    }
    showSearchResults(groups, {kContacts, kGroups});
    writeLogQ(QStringLiteral("mainwin"), QStringLiteral("showSearchResult while end"));
}

void CZUMainWin::showPaneSearchResults(CBaseContentBox* page, const std::vector<CSession*>& entities)
{
    page->setSearchState(CBaseContentBox::SearchResults);
    CCommonList* list = page->searchList();
    for (const CSession* entity : entities) {
        if (!entity || (entity->belong != SessionUser && entity->belong != SessionGroup))
            continue;
        const QString id = QString::fromStdWString(entity->id);
        auto* row = new CSimpleHeadItem;
        list->addItem(row);
        row->setId(id);
        row->setText(QString::fromStdWString(entity->name));
        row->setProperty("params", entity->belong == SessionUser ? QStringLiteral("user") : QStringLiteral("group"));
        auto* head = qobject_cast<CHeadButton*>(row->headWidget());
        if (head && CHeadWidgetManagerEx::instanceEx())
            CHeadWidgetManagerEx::instanceEx()->setHead(
                head, id, static_cast<int>(entity->belong == SessionUser ? AvatarKind::User : AvatarKind::Group));
    }
    if (list->count() == 0)
        page->setSearchState(CBaseContentBox::SearchNoResult);
    else
        list->setCurrentItem(list->item(0));
}

void CZUMainWin::showSearchResults(const QMap<QString, QList<SearchResultEntry>>& groups, const QStringList& order)
{
    CSearchResultsPanel* panel = getSearchResultsPanel();
    CCommonList* list = panel->resultList();
    const QStringList titles = order.isEmpty() ? QStringList(groups.keys()) : order;
    bool shown = false;
    try {
        for (const QString& title : titles) {
            const QList<SearchResultEntry> entries = groups.value(title);
            if (entries.isEmpty())
                continue;
            if (!shown)
                panel->setState(CSearchResultsPanel::Results);
            shown = true;
            auto* header = new CLabelItem;
            list->addItem(header);
            header->setText(QStringLiteral("%1(%2)").arg(title).arg(entries.size()));
            header->setFontSize(12);
            header->setFontColor(QColor(0, 0, 0));
            header->setFixedHeight(25);
            header->setItemHeight(25);
            {
                CStyleManager style(header);
                style.setBackgroundColor(QColor(0xcf, 0xd7, 0xe2));
            }
            header->setItemFlags(0);
            if (QListWidgetItem* item = list->findListItem(header))
                item->setFlags(Qt::NoItemFlags);
            for (const SearchResultEntry& entry : entries) {
                auto* row = new CSimpleHeadItem;
                list->addItem(row);
                row->setId(entry.id);
                row->setText(entry.name);
                row->setProperty("params", entry.params);
                if (auto* head = qobject_cast<CHeadButton*>(row->headWidget())) {
                    if (!entry.picture.isNull())
                        head->setImage(entry.picture, entry.picturePath);
                    if (CHeadWidgetManager* heads = CHeadWidgetManager::instance())
                        heads->addWidget(head, entry.id, entry.id);
                }
            }
        }
    } catch (const std::exception& error) {
        writeLogQ(QStringLiteral("mainwin"), QStringLiteral("Exception (std::exception)") + QString::fromUtf8(error.what()));
    }
    if (shown)
        list->setCurrentItem(list->item(1));
    else
        panel->setState(CSearchResultsPanel::NoResult);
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
