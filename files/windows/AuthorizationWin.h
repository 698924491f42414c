#pragma once

#include "files/windows/BaseAuthorizationWin.h"
#include "network/UIObserverManager.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

class CShareMember;
class IUserDialogs;

// Who may use a shared folder of the cloud disk, one tab per role. The user
// adds people and departments with the member picker and removes rows; OK
// sends the differences (an add per role with new rows, one delete of the
// rights no longer listed where they were) and closes once all succeeded.
class CAuthorizationWin : public CBaseAuthorizationWin, public CUIObservable
{
    Q_OBJECT
public:
    // One entry the member picker returned.
    struct PickedMember
    {
        QString id;
        QString name;
        QString subText;
        bool department = false;
    };

    explicit CAuthorizationWin(QWidget* parent = nullptr);

    // The folder's disk path; the path label shows it from the folder above
    // "共享\" on.
    void setSharePath(const QString& diskPath);
    QString sharePath() const { return property("SharePath").toString(); }
    // Asks for a role's rights (nothing without a path); shows Loading.
    void requestRights(int role);
    // Requests the rights of the role of the tab shown.
    void loadCurrentTab();

    bool isCommitting() const { return m_committing; }
    int expectedRequests() const { return m_expected; }
    // The dialogs for questions and messages (null: the installed ones).
    void setDialogs(IUserDialogs* dialogs) { m_dialogs = dialogs; }

    void onFirstShow() override;
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
        CDataBase* payload) override;

public slots:
    void onTabSelected(int id) override;
    void onAddBtnClicked() override;
    void onOkBtnClicked() override;
    void onItemContextMenu() override;
    void onWinDelBtnClick() override;

protected:
    // The member picker: departments selectable, checked ids pre-ticked.
    // False when the user cancelled.
    virtual bool pickMembers(const QStringList& checkedIds, QList<PickedMember>& picked);

private:
    void onRightsLoaded(const std::wstring& roleKey, CDataBase* payload);
    void onCommitAnswer(bool ok, const std::wstring& error);
    void sendPendingDelete();
    void removeFromOtherLists(const QString& id, CAuthorizationList* keep);
    void saveState(CAuthorizationList* list, int state, const QString& text);
    IUserDialogs& dialogs() const;

    QHash<QString, CAuthorizationList*> m_roleLists;
    QHash<CAuthorizationList*, int> m_listRole;
    QHash<CAuthorizationList*, bool> m_loaded;
    QHash<CAuthorizationList*, QPair<int, QString>> m_listState;
    // (identity id, right id) as the server sent them.
    QHash<CAuthorizationList*, QList<QPair<QString, QString>>> m_loadedRights;
    bool m_committing = false;
    // The folder's refusal was told: the answer to the first show's second
    // request brings it again.
    bool m_refusalTold = false;
    int m_expected = 0;
    int m_done = 0;
    // This commit: requests sent and answered, the deletion that waits for
    // the adds, and its first failure.
    int m_sent = 0;
    int m_answered = 0;
    QString m_pendingDelete;
    bool m_commitFailed = false;
    QString m_commitError;
    IUserDialogs* m_dialogs = nullptr;
};
