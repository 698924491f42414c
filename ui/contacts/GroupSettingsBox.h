#pragma once

#include "network/UIObserverManager.h"
#include "ui/contacts/BaseGroupSettingsBox.h"

#include <QSet>

#include <memory>

class CGroup;

// The group settings dialog filled from the group record: what the
// signed-in user may change follows their role, every change goes to the
// server through the contacts control, and the member page follows the
// server's answers. A removal leaves its row greyed until the server
// agrees; a refusal is shown and the row comes back. "确定", quitting and
// dismissing close the window once the server agrees; a refusal shows the
// server's reason and leaves it open.
class CGroupSettingsBox : public CBaseGroupSettingsBox, public CUIObservable
{
    Q_OBJECT

public:
    explicit CGroupSettingsBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CGroupSettingsBox() override;

    // Loads and shows a group; an empty id keeps the one set before. A group
    // the store does not have yet is filled from the server's answer, and
    // "确定" waits for it, so unknown switches are never sent.
    void setGroup(const QString& groupId);
    QString groupId() const { return m_groupId; }
    // The signed-in user's role in the group (CGroupMember's roles).
    int ownRole() const { return m_role; }
    bool isLoaded() const { return m_loaded; }

    // Opens the dialog of a group, or raises the one already open.
    static CGroupSettingsBox* showFor(const QString& groupId);

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onShowMembers() override;
    void onShowAdmins() override;
    void onQuitGroup() override;
    void onDismissGroup() override;
    void onOK() override;
    void onDataAction(bool checked);

protected:
    bool mayRemoveRow(const QString& id) const override;
    bool confirmDelMember(const QString& id) override;
    bool confirmDelAdmin(const QString& id) override;
    void addMembersClicked() override;
    void addAdminsClicked() override;
    void showMemberMenu() override;

private:
    void fillSettings();
    // Works out the signed-in user's role from the group record and shows
    // what it may change.
    void applyOwnRole();
    // The member or administrator rows from the group record: fresh builds
    // them anew (a page just opened), otherwise the rows follow the record
    // in place.
    void fillMembers(bool fresh = false);
    // Forgets asked removals the group record shows as done.
    void pruneRemovals();
    int adminsStaying() const;
    void awaitAnswers(const QList<int>& modules);
    void answered(int module, bool agreed, const std::wstring& reason);

    QString m_groupId;
    std::unique_ptr<CGroup> m_group;
    int m_role = 0;
    std::wstring m_selfId; // the signed-in user
    bool m_loaded = false;
    QString m_menuRowId;
    // Removals asked for and not answered yet, kept apart from the rows so
    // that a refill (a page switch, a late answer to the load) keeps them
    // greyed and the last administrator is still counted right.
    QSet<QString> m_removingMembers;
    QSet<QString> m_removingAdmins;
    // The answers (notification modules) the window waits for before it closes.
    QSet<int> m_awaited;
    bool m_refused = false;
};
