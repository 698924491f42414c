#pragma once

#include "network/UIObserverManager.h"
#include "ui/contacts/BaseFriendCorpShowBox.h"

class CDataBase;
class CUserPreViewWinEx;

// The partner companies and, once fetched, their people. Companies come on
// the first show; a company's people are asked for on every click of its
// row. Replies only add what is missing: a person stands once, under the
// first of their companies that has a row.
class CFriendCorpShowBox : public CBaseFriendCorpShowBox, public CUIObservable
{
    Q_OBJECT

public:
    explicit CFriendCorpShowBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Companies (CEntrance) and people (CUser) of a partner reply.
    void addPartners(const std::vector<CDataBase*>& entries);
    CUserPreViewWinEx* userCard() const { return m_card; }

    void showListMenu() override;
    void onFirstShow() override;
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onItemClicked(CCommonListItem* item) override;
    void onItemDoubleClicked(CCommonListItem* item) override;
    void onAddFriend();

private:
    CUserPreViewWinEx* m_card = nullptr;
};
