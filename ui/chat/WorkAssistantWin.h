#pragma once

#include "model/Session.h"
#include "network/UIObserverManager.h"
#include "ui/chat/BaseWorkAssistantWin.h"

#include <memory>
#include <vector>

class CMessage;
class CShowMessage;

// The work assistant: the notices of company applications, newest first,
// one page (the newest 50). A click marks a notice read and opens its link
// in the browser; the menu deletes a notice.
class CWorkAssistantWin : public CBaseWorkAssistantWin, public CUIObservable
{
    Q_OBJECT

public:
    explicit CWorkAssistantWin(const QString& id, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CWorkAssistantWin() override;

    const CSession& conversation() const { return m_conversation; }
    CShowMessage* messages() const { return m_messages.get(); }
    void markRead();
    void showPage(const std::vector<CMessage*>* page);

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;
    void onFirstShow() override;
    void onActivated() override;

public slots:
    void onSeeMore() override;
    void onItemClicked(const QString& id) override;
    void onItemContextMenu() override;
    void onActionDel(bool checked = false);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CSession m_conversation;
    std::unique_ptr<CShowMessage> m_messages;
    bool m_hasMore = true;
    bool m_initialLoad = true;
};
