#pragma once

#include "network/UIObserverManager.h"
#include "ui/shell/panes/BaseAddressBox.h"

#include <QHash>
#include <QPointer>

class CAddressTreeShowBox;
class CFriendCorpShowBox;
class CGroupShowBox;
class CNewFriendShowBox;
class CUserPreViewWinEx;

// The address-book page of the main window: the four entries as the
// server's menu configures them, then the friends under their letters
// (A to Z, "#" last). An entry shows its pane in the detail area; a friend
// shows the user card; a double click opens the conversation; a friend's
// context menu offers "删除".
class CAddressBox : public CBaseAddressBox, public CUIObservable
{
    Q_OBJECT

public:
    explicit CAddressBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void refreshFriends();
    void refreshNewFriendDot();
    CUserPreViewWinEx* userCard() const { return m_card; }
    CNewFriendShowBox* newFriendPane() const { return m_newFriends; }
    CAddressTreeShowBox* treePane() const { return m_tree; }
    CGroupShowBox* groupPane() const { return m_groups; }
    CFriendCorpShowBox* partnerPane() const { return m_partners; }
    // Whether a main-list row is a friend row (neither an entry nor a letter).
    bool isFriendRow(CCommonListItem* item) const;
    bool isEntryRow(CCommonListItem* item) const;

    void showContextMenu() override;
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onItemClicked(CCommonListItem* item) override;
    void onSearchItemClicked(const QString& id, const QVariant& params) override;
    void onItemDoubleClicked(CCommonListItem* item) override;
    void onAddGroupBtnClicked(bool checked) override;
    void onSearchItemContextMenu() override;
    void onRemoveFriend(bool checked = false);

protected:
    using CBaseAddressBox::onItemClicked;
    void onFirstShow() override;
    QWidget* createEntryPane(int number) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyMenuConfig();
    void removeFriendRows();

    QHash<QString, QPointer<CCommonListItem>> m_entryRows;
    bool m_friendsLoaded = false;
    QPointer<CCommonListItem> m_menuRow;
    CUserPreViewWinEx* m_card = nullptr;
    CNewFriendShowBox* m_newFriends = nullptr;
    CAddressTreeShowBox* m_tree = nullptr;
    CGroupShowBox* m_groups = nullptr;
    CFriendCorpShowBox* m_partners = nullptr;
};
