#pragma once

#include "network/UIObserverManager.h"
#include "ui/contacts/UserPreViewWin.h"

class CUser;

// The user card filled from the store: the configured field table, the
// contact fields, one tab per unit with the department and position of the
// chosen unit, and "发消息" opening a conversation. Follows changes of the
// user it shows.
class CUserPreViewWinEx : public CUserPreViewWin, public CUIObservable
{
    Q_OBJECT

public:
    explicit CUserPreViewWinEx(QWidget* parent = nullptr);

    // An empty id keeps the shown user; without a record the user is read
    // from the store (and asked of the server).
    void setUser(const QString& id, const CUser* record);
    QString userId() const { return m_userId; }

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void Clicked() override;
    void onCorpTabClicked(const QString& id) override;

private:
    void applyFieldConfig();

    QString m_userId;
};
