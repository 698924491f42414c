#pragma once

#include "ui/kit/Frame.h"

#include <QVector>

class CAuthorizationList;
class CButtonGroup;
class CGifControl;
class CRadioLabel;
class QLabel;
class QPushButton;

// The widgets of a folder's authorisation window: the folder's path, three
// role tabs ("完全控制", "更改", "读取") over one list each, a message area and
// the buttons. The behaviour overrides the virtual slots (CAuthorizationWin).
class CBaseAuthorizationWin : public CFrame
{
    Q_OBJECT
public:
    enum AuthLoadState
    {
        Loading = 0,
        Lists = 1,
        Message = 2,
        Busy = 3,
        Idle = 4,
    };

    explicit CBaseAuthorizationWin(QWidget* parent = nullptr);

    void setLoadState(int state, const QString& text = QString());
    // Enabled unless the three lists together hold exactly three rows.
    void setOkEnabled();

    CAuthorizationList* list(int role) const { return m_lists.value(role); }
    // The list of the tab shown.
    CAuthorizationList* currentList() const;
    int currentRole() const;
    CRadioLabel* tab(int role) const { return m_tabs.value(role); }
    QLabel* pathLabel() const { return m_pathLabel; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QWidget* messageArea() const { return m_messageArea; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* closeButton() const { return m_closeButton; }

public slots:
    virtual void onTabSelected(int id);
    virtual void onAddBtnClicked();
    virtual void onOkBtnClicked();
    virtual void onCancelBtnClicked();
    virtual void onItemDel(const QString& id);
    virtual void onItemContextMenu();
    virtual void onWinDelBtnClick();

protected:
    // Shows the list of the role and hides the others.
    void showList(int role);
    int totalRows() const;

private:
    QLabel* m_pathLabel = nullptr;
    CButtonGroup* m_tabGroup = nullptr;
    QVector<CRadioLabel*> m_tabs;
    QVector<CAuthorizationList*> m_lists;
    QWidget* m_messageArea = nullptr;
    CGifControl* m_messageLoading = nullptr;
    QLabel* m_messageLabel = nullptr;
    CGifControl* m_busyLoading = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_okButton = nullptr;
    int m_currentRole = 0;
};
