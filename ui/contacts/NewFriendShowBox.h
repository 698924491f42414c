#pragma once

#include "network/UIObserverManager.h"
#include "ui/contacts/BaseNewFriendShowBox.h"

class CHello;
class CUserPreViewWinEx;

// The friend requests, newest first, each with "接受". A repeated request
// from the same person moves that person's row to the top and takes the
// new request's id and state.
class CNewFriendShowBox : public CBaseNewFriendShowBox, public CUIObservable
{
    Q_OBJECT

public:
    explicit CNewFriendShowBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Null reads every stored request and lists them at the end, in order.
    void addOrUpdateRequest(const CHello* hello, bool atEnd);
    CUserPreViewWinEx* userCard() const { return m_card; }

    void onFirstShow() override;
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onItemClicked(const QString& id) override;
    void onItemDoubleClicked(CCommonListItem* item) override;
    void onAccpetClicked(const QString& id) override;

private:
    CUserPreViewWinEx* m_card = nullptr;
};
