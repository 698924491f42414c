#pragma once

#include "ui/kit/Frame.h"

#include <QList>

class CCheckBox;
class CCommonList;
class CCommonListItem;
class CGroupSetItem;
class CHBoxLayout;
class CLabelButton;
class CLineEditEx;
class CPushButton;
class CSearchBar;
class CVBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

// The group settings dialog: a settings page (name, introduction, three
// switches, links to the members and the administrators, quit and dismiss)
// and a member page (search, the list, "添加" and "删除"). It raises a
// signal for every action; CGroupSettingsBox fills it and acts.
class CBaseGroupSettingsBox : public CFrame
{
    Q_OBJECT

public:
    enum PageMode { SettingsPage = 0, MemberPage = 1, AdminPage = 2 };
    // The owner has the administrator's layout; an administrator the owner
    // named manages the members but not the group itself: no "解散群组",
    // no name or introduction to edit, no "添加"/"删除" on the administrator list.
    enum RoleLayout { AdminLayout = 0, MemberLayout = 1, SystemGroupLayout = 2, AppointedAdminLayout = 3 };

    explicit CBaseGroupSettingsBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    int pageMode() const { return m_pageMode; }
    bool isDeleteMode() const { return m_deleteMode; }
    void setDeleteMode(bool on);

    QString nameText() const;
    QString introText() const;
    void setNameText(const QString& text);
    void setIntroText(const QString& text);
    bool isFixedChecked() const;
    void setFixedChecked(bool on);
    bool isTopChecked() const;
    void setTopChecked(bool on);
    bool isDisturbChecked() const;
    void setDisturbChecked(bool on);

    // Shows only what a kind of user may change (RoleLayout); other kinds
    // change nothing.
    void applyRoleLayout(int kind);

    CCommonList* memberList() const { return m_memberList; }
    // The rows of the settings page, 1 to 17 from the top.
    CGroupSetItem* settingsRow(int number) const { return m_rows.value(number - 1); }
    QWidget* settingsContent() const { return m_content; }
    QWidget* searchRow() const { return m_searchRow; }
    CSearchBar* searchBar() const { return m_searchBar; }
    CPushButton* addButton() const { return m_addBtn; }
    CPushButton* deleteButton() const { return m_delBtn; }
    CPushButton* okButton() const { return m_okBtn; }
    CPushButton* cancelButton() const { return m_cancelBtn; }
    CPushButton* quitButton() const { return m_quitBtn; }
    CPushButton* dismissButton() const { return m_dismissBtn; }
    QToolButton* backButton() const { return m_backBtn; }
    QLabel* titleLabel() const { return m_titleLabel; }
    CLineEditEx* nameEdit() const { return m_nameEdit; }
    CLineEditEx* introEdit() const { return m_introEdit; }

    // A row asked for removal waits, greyed, for the server's answer; the
    // answer refills the list or, on a refusal, releases the row.
    static bool isRowPending(CCommonListItem* row);
    static void setRowPending(CCommonListItem* row, bool pending);
    // A row's delete button.
    static void showRowDelete(CCommonListItem* row, bool visible);
    static bool isRowDeleteShown(CCommonListItem* row);

    void loadSkin() override;

signals:
    void showMembers();
    void showAdmins();
    void quitGroup();
    void dismissGroup();
    void delMember(const QString& id);
    void delAdmin(const QString& id);
    void addMembers();
    void addAdmins();
    void goBack();

public slots:
    virtual void onBackClick();
    virtual void onShowMembers();
    virtual void onShowAdmins();
    virtual void onQuitGroup();
    virtual void onDismissGroup();
    virtual void onOK();
    virtual void onCancel();
    virtual void onAddbtn();
    virtual void onDelBtn();
    void onItemChick(CCommonListItem* row);
    void onSearInputChanged(const QString& text);
    void onItemDelClicked(const QString& id);

protected:
    // Whether the row of the current list offers "删除" in delete mode.
    virtual bool mayRemoveRow(const QString& id) const
    {
        (void)id;
        return true;
    }
    // True when the removal was asked of the server.
    virtual bool confirmDelMember(const QString& id);
    virtual bool confirmDelAdmin(const QString& id);
    virtual void addMembersClicked();
    virtual void addAdminsClicked();
    virtual void showMemberMenu() {}
    // "请先取消删除操作!" while the rows show their delete buttons.
    bool refuseWhileDeleting();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMemberPage(const QString& title);
    // "添加"/"删除" of the page shown, as the layout allows.
    void showPageButtons();
    CGroupSetItem* addRow(CVBoxLayout* column, int kind);
    CCheckBox* addSwitchRow(CVBoxLayout* column, const QString& text);
    CLabelButton* addLinkRow(CVBoxLayout* column, const QString& text, QToolButton** arrow);

    QWidget* m_header = nullptr;
    QToolButton* m_backBtn = nullptr;
    CPushButton* m_backTextBtn = nullptr;
    QLabel* m_titleLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    CHBoxLayout* m_settingsBar = nullptr;
    CVBoxLayout* m_memberPage = nullptr;
    CHBoxLayout* m_memberBar = nullptr;
    QWidget* m_searchRow = nullptr;
    CSearchBar* m_searchBar = nullptr;
    CCommonList* m_memberList = nullptr;
    CLineEditEx* m_nameEdit = nullptr;
    CLineEditEx* m_introEdit = nullptr;
    CCheckBox* m_fixedBox = nullptr;
    CCheckBox* m_topBox = nullptr;
    CCheckBox* m_disturbBox = nullptr;
    CLabelButton* m_membersLink = nullptr;
    CLabelButton* m_adminsLink = nullptr;
    QToolButton* m_membersArrow = nullptr;
    QToolButton* m_adminsArrow = nullptr;
    CPushButton* m_quitBtn = nullptr;
    CPushButton* m_dismissBtn = nullptr;
    CPushButton* m_okBtn = nullptr;
    CPushButton* m_cancelBtn = nullptr;
    CPushButton* m_addBtn = nullptr;
    CPushButton* m_delBtn = nullptr;
    QList<CGroupSetItem*> m_rows;
    int m_pageMode = SettingsPage;
    int m_roleLayout = AdminLayout;
    bool m_deleteMode = false;
};
