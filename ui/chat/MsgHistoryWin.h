#pragma once

#include "network/UIObserverManager.h"
#include "network/controller/api/WindowTypes.h"
#include "ui/chat/BaseMsgHistoryWin.h"

#include <QDate>
#include <QTimer>

#include <deque>
#include <iterator>
#include <vector>

class CDepartment;
class CLabelItem;
class CMsgHistoryShowBox;
class CSession;

// The message manager: the left tree picks whose stored history the panel
// shows. Organisation mode (opened from the main window) has the groups
// "通讯录", "群组" and "好友", each filled from the store when first opened;
// conversation mode (opened from a chat window) lists the recent
// conversations, pinned ones first.
class CMsgHistoryWin : public CBaseMsgHistoryWin, public CUIObservable
{
    Q_OBJECT

public:
    // The accessible names of the window opened from the main window and
    // from a chat window.
    static const char* const MainWinName;
    static const char* const SessionWinName;

    explicit CMsgHistoryWin(QWidget* parent = nullptr);

    void onFirstShow() override {}
    // Without a conversation: switches the tree to conversation mode. With
    // one: adds or updates its row and returns it.
    CCommonListItem* loadConversations(const CSession* conversation = nullptr, CCommonListItem* row = nullptr);
    // The recent conversations with the pinned ones first (in reverse
    // order of the recent list), then the others in list order.
    static void getSortedSessions(EntityList<CSession>& sessions);
    // The order of the conversation lists: pinned conversations first (the
    // last of them in the list on top), then the others in list order.
    template <typename Item, typename IsTop>
    static std::vector<Item> topsFirst(std::vector<Item> items, IsTop isTop)
    {
        std::deque<Item> sorted;
        for (Item& item : items) {
            if (isTop(item))
                sorted.push_front(std::move(item));
            else
                sorted.push_back(std::move(item));
        }
        return std::vector<Item>(std::make_move_iterator(sorted.begin()), std::make_move_iterator(sorted.end()));
    }
    void addDepartment(const CDepartment* department);
    void addGroups();
    void addFriends();
    // Makes the conversation's row current and shows its history; false
    // when the tree has no row for it.
    bool selectConversation(const QString& id);
    CMsgHistoryShowBox* historyBox() const;
    bool isConversationMode() const { return m_conversationMode; }
    // The conversation rows' times ("10:28", "昨天") follow the date while
    // the window stays open: a timer checks the day at most a step apart,
    // so that a suspend across midnight leaves them a step late at most.
    static constexpr int DayCheckStepMs = 5 * 60 * 1000;
    const QTimer* dayTimer() const { return &m_dayTimer; }

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
        CDataBase* payload) override;

public slots:
    void onItemClicked(CCommonListItem* item) override;

private:
    void armDayTimer();
    void checkDay();

    QTimer m_dayTimer;
    QDate m_day;
    CLabelItem* m_organisation = nullptr;
    CLabelItem* m_groups = nullptr;
    CLabelItem* m_friends = nullptr;
    bool m_conversationMode = false;
};

// Finds or makes the message manager of the main window and shows it.
CMsgHistoryWin* showMsgHistoryWin(QWidget* opener);
// Finds or makes the message manager of the chat windows, in conversation
// mode, shows it and selects the conversation.
CMsgHistoryWin* showMsgHistoryWinFromSession(const QString& sessionId, int kind, QWidget* opener);
