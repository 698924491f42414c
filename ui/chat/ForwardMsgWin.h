#pragma once

#include "model/Session.h"
#include "network/UIObserverManager.h"
#include "ui/chat/BaseRelayWin.h"

#include <vector>

// Picks the conversation a message or a file goes to: the recent one-to-one
// and group conversations, or the people a search on the server finds. A
// click on a target asks "是否转发给：" with its name; OK closes the window
// with that target chosen. Run modally by its caller, then read.
class CForwardMsgWin : public CBaseRelayWin, public CUIObservable
{
    Q_OBJECT

public:
    explicit CForwardMsgWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool isConfirmed() const { return m_confirmed; }
    CSession selectedSession() const { return m_chosen; }

    // Clears the list and shows the recent conversations.
    void fillRecent();
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onSearchKeyChanged(const QString& text) override;
    void onClickItem(const QString& id) override;

protected:
    void onFirstShow() override;

private:
    // Users under "联系人", then groups under "群聊"; other kinds are left out
    // and a section without rows gets no header.
    void fillSections(const std::vector<const CSession*>& sessions);

    CSession m_chosen;
    bool m_confirmed = false;
};

// Runs the forward window modally (chatHooks().execWindow); the chosen
// conversation, or false when the person closed it without choosing.
bool pickForwardTarget(QWidget* parent, CSession& chosen);
