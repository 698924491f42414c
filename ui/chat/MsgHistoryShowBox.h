#pragma once

#include "model/Message.h"
#include "model/SessionType.h"
#include "network/UIObserverManager.h"
#include "network/controller/api/WindowTypes.h"
#include "ui/chat/BaseMsgHistoryWin.h"

#include <QThreadPool>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMenu;
class CHistoryItem;
class CHistoryView;
class IChatControl;

// The history panel of the message manager: pages of one conversation's
// stored messages in both directions, the jump to a day, the keyword search
// and the row actions (copy, save as, delete, open folder, open).
//
// The store is read on a worker of the panel's own (one read at a time), so
// the window keeps painting while a page or a day loads; the search runs on
// the controller's history worker and answers through MessageSearch. A read
// whose answer is no longer wanted (another conversation, another page of
// the same list) is dropped when it arrives. Hits are shown a page at a
// time, newest page first, and the paging bar moves through them.
class CMsgHistoryShowBox : public CBaseMsgHistoryShowBox, public CUIObservable
{
    Q_OBJECT

public:
    static constexpr int PageSize = 20;
    static constexpr int SearchLimit = 99999;

    explicit CMsgHistoryShowBox(QWidget* parent = nullptr);
    ~CMsgHistoryShowBox() override;

    void selectConversation(const QString& id, int kind);
    QString conversationId() const { return QString::fromStdWString(m_conversationId); }
    int conversationKind() const { return m_kind; }
    void clearPages();
    // Mode: 0 newest, 1 newer, 2 older, 3 oldest, other values newest after
    // a selection or tab change.
    void loadPage(int mode);
    bool readMessage(CMessage& out, const QString& messageId);
    QString firstRecord() const;
    QString lastRecord() const;
    void setFirstRecord(const QString& id);
    void setLastRecord(const QString& id);
    // True while a read or a search has not answered yet.
    bool isBusy() const { return m_pending > 0 || !m_searchKeyword.isEmpty(); }
    // The menu of the current list's context item, its entries hidden by the
    // row's kind; null when the row gets no menu. The caller owns it.
    CMenu* makeItemMenu();
    // The search hits held for paging, and the hit page shown.
    int hitCount() const { return static_cast<int>(m_hits.size()); }

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
        CDataBase* payload) override;

signals:
    // A page, a day, the rows around a hit or a page of hits was put in a list.
    void pageShown();

public slots:
    void onTabSelChanged(int oldId, int newId) override;
    void goLastPage() override;
    void goNextPage() override;
    void goPrePage() override;
    void goFirstPage() override;
    void onClickedDate(const QDate& date) override;
    void onItemContextMenu() override;
    void onItemClicked(const QString& id) override;
    void onItemDoubleClicked(const QString& id) override;
    void onSearchKeyChanged(const QString& text) override;
    void onSearchBtnClicked() override;
    void onActionCopy(bool checked = false);
    void onActionSave(bool checked = false);
    void onActionDel(bool checked = false);
    void onActionOpenFolder(bool checked = false);

private:
    using Page = std::shared_ptr<EntityList<CMessage>>;
    using Query = std::function<void(IChatControl& chat, EntityList<CMessage>& out)>;

    void runQuery(CHistoryView* view, Query query, std::function<void(CHistoryView*, const Page&)> done);
    void showMessages(CHistoryView* view, const EntityList<CMessage>& list);
    void showMessages(CHistoryView* view, const std::vector<const CMessage*>& list);
    void addDateItem(CHistoryView* view, const CMessage& message);
    void addMessageItem(CHistoryView* view, const CMessage& message);
    void addFileItem(CHistoryView* view, const CMessage& message);
    void addImageItem(CHistoryView* view, const CMessage& message);
    void setFlags(CHistoryView* view, bool isFirstPage, bool lastPage);
    void followFlags(CHistoryView* view);
    // A message of the conversation was answered (sent again from the
    // chat window, say): its rows take the id the server gave it and show
    // whether it failed.
    void followSendState(const QString& formerId, const CMessage& message);
    // A message of the conversation was recalled (the user's recall
    // answered, or the peer's pushed): its rows leave the lists.
    void dropRecalled(const CMessage& notice);
    // fromTop: the page is read from its top (the first page), else it
    // shows its end.
    void showHitPage(int page, bool fromTop = false);
    void pageHits(int mode);
    void turnPage(int mode);
    int hitPageCount() const;
    static void setRecords(CHistoryView* view, const EntityList<CMessage>& list);
    void bumpGeneration(CHistoryView* view);

    std::wstring m_conversationId;
    int m_kind = SessionUser;
    QThreadPool m_pool;
    int m_pending = 0;
    // The search asked for and not answered yet (empty when none).
    QString m_searchKeyword;
    // The keyword of the hits held, used for the highlight.
    QString m_hitKeyword;
    std::vector<CMessage> m_hits; // oldest first
    int m_hitPage = 0;
};
