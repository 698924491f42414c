#pragma once

#include "ui/shell/panes/BaseContentBox.h"

#include <QHash>

class CSimpleHeadItem;

// The address-book pane base: four fixed entry rows at the top of the main
// list ("新的好友", "通讯录", "群组", "友好企业", ids "0" to "3"), each with
// a detail pane of the same id in the detail area.
class CBaseAddressBox : public CBaseContentBox
{
    Q_OBJECT

public:
    enum Entry
    {
        EntryNewFriend = 0,
        EntryCorpAddBook = 1,
        EntryGroupList = 2,
        EntryFriendCorp = 3,
        EntryCount = 4,
    };

    explicit CBaseAddressBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The entry number of a key ("NewFriend", "CorpAddBook", "GroupList",
    // "FriendCorp"); 6 for any other key.
    static int entryNumber(const QString& key);
    // The main-list row of the entry named by the key, or null.
    CCommonListItem* entryItem(const QString& key) const;
    // True when the id is a decimal number naming one of the entries.
    bool hasEntry(const QString& id) const;

    void styleListItem(CCommonListItem* item) override;
    void loadSkin() override;

public slots:
    void onItemClicked(CCommonListItem* item) override;

protected:
    using CBaseContentBox::onItemClicked;
    // Builds the entries' detail panes, "0" to "3" (all but the tree hidden),
    // then the context menu.
    void onFirstShow() override;
    // The detail pane of one entry; the base gives a plain page with the
    // entry's title that says the page is not available yet.
    virtual QWidget* createEntryPane(int number);

private:
    QHash<int, CSimpleHeadItem*> m_entries;
};
