#pragma once

#include "network/UIObserverManager.h"
#include "network/controller/api/WindowTypes.h"
#include "ui/kit/AfterRun.h"
#include "ui/shell/panes/BaseConversationBox.h"

#include "model/Session.h"

#include <QDate>
#include <QSet>
#include <QTimer>

#include <vector>

class CComplexHeadItem;

// The main window's page of recent conversations: one row per conversation
// (pinned rows at the top), the embedded chat window of the selected one in
// the detail area, drafts shown on the rows, drag-out into a window of its
// own, and the nudge shake.
class CConversationBox : public CBaseConversationBox, public CUIObservable
{
    Q_OBJECT

public:
    explicit CConversationBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Makes the list's row stamp ahead of the first rows, from a row of the
    // pane's look that belongs to no conversation (see
    // CListWidget::prepareStamp): built while the window is built ahead of
    // the login, it is off the road to the window's first frame.
    void prepareRowLook();
    // Rows of the account a login is expected for, made in a window built
    // ahead while the server checks the password, as the first show would
    // make them: texts, times, counts and places, but no avatar (asking for
    // one would reach the core) and nothing the pane listens to. Each call
    // of prefillNextRows makes a few more; false once all are made. The
    // first show takes the rows that match the user's list and asks for
    // their avatars; dropPrefill removes them (another account logged in,
    // or the expectation changed). Never while the pane is shown.
    void startPrefill(std::vector<CSession> sessions);
    bool prefillNextRows(int most);
    void dropPrefill();
    bool isPrefilled() const { return !m_prefilled.empty() || !m_prefillDue.empty(); }
    // Adds or refreshes one conversation's row; null reloads them all (and
    // returns null).
    CComplexHeadItem* updateSessionItem(const CSession* session, CComplexHeadItem* row = nullptr);
    void fillSessionItem(CComplexHeadItem* row, const CSession& session, bool created);
    void placeSessionItem(CComplexHeadItem* row, const CSession& session);
    void deleteSession(CCommonListItem* row);
    void removeSessionById(const QString& id);
    // Shakes the row of the conversation back to its place (nudge).
    void shakeSession(const QString& id);

    CComplexHeadItem* pendingDraftRow() const { return m_draftRow; }
    CComplexHeadItem* pendingRestoreRow() const { return m_restoreRow; }
    // The row under the last context-menu event of the main list.
    CCommonListItem* contextRow() const { return m_contextRow; }
    // Builds the row menu (the caller runs and deletes it).
    CMenu* buildRowMenu(CCommonListItem* row);

    // Peer text for a row's second line: escaped, with face keys turned
    // into pictures.
    static QString descriptionHtml(const QString& text);
    // Writes every row's time again for today's date ("昨天" for what was
    // today's time); run when the day turns.
    void refreshTimeTexts();
    // Milliseconds until the next look at the date, or -1 when none is due.
    int msUntilTimesRefresh() const;
    // The date is looked at no more than this apart: a timer counts only the
    // time the machine is awake, so one set to midnight before a night's
    // suspend would end hours into the next day.
    static constexpr int TimesCheckStepMs = 5 * 60 * 1000;
    const QTimer* timesTimer() const { return &m_dayTurn; }

    void showContextMenu() override;
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

signals:
    void createGroup(const QString& id);

public slots:
    void onItemClicked(CCommonListItem* item) override;
    void onSearchItemClicked(const QString& id, const QVariant& params) override;
    void onAddGroupBtnClicked(bool checked) override;
    void onSearchItemContextMenu() override;
    void onCurrentItemChanged(const QString& current, const QString& previous) override;
    void onDelAction(bool checked = false);
    void onGroupSetAction(bool checked = false);
    void onUserDataAction(bool checked = false);
    void onAddFriendAction(bool checked = false);
    void onCreateGroup(const QString& id);
    void onSplitStateChange(const QString& id, bool split);
    void onDropItem(const QString& id);

protected:
    using CBaseConversationBox::onItemClicked;
    void onFirstShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CComplexHeadItem* rowById(const QString& id) const;
    // A conversation that left the recent list while its window is on
    // screen keeps its row until the window goes (another conversation
    // chosen, the split window closed), or at once when the user's own
    // quit or disband was answered.
    void removeWhenWindowGoes(const QString& id);
    void removeLeavingRow(const QString& id);
    // A group that went by another's hand (disbanded, left on another
    // device, the user taken out) keeps its conversation and its unread
    // messages until the person has seen what became of it: its window,
    // when on screen, says so and the row goes with it; a hidden window
    // says so when shown again, and a window opened anew asks the server,
    // whose answer tells.
    void groupGone(const QString& id);
    // The conversations a run of notifications added or changed are placed
    // once the run has been delivered, each once, in the order of its
    // latest change; any other notification places them first.
    void placeSoon(const CSession& session);
    void placeDue();

    // Arms the next look at the date: at the next midnight, at most a step on.
    void armTimesRefresh();
    // The times are written again when the date is no longer theirs.
    void checkTimesDay();
    // The row of a conversation made or found; unread: the count shown.
    CComplexHeadItem* makeOrFindRow(const CSession& session, bool& created);
    void fillRow(CComplexHeadItem* row, const CSession& session, bool created, int unread);
    // The prefilled rows that the user's list begins with stay, each given
    // its avatar now; any other prefilled row goes.
    void takePrefilledRows(const EntityList<CSession>& sessions);

    // Still to make, in list order; and the rows made so far, in that order.
    std::vector<CSession> m_prefillDue;
    std::vector<CSession> m_prefilled;

    QTimer m_dayTurn;
    QDate m_timesDay;
    QSet<QString> m_leaving;
    // Gone groups whose hidden window has not been shown since.
    QSet<QString> m_goneUnseen;
    std::vector<CSession> m_placeDue;
    CAfterRun m_placeAfterRun{this, [this] { placeDue(); }};

    CComplexHeadItem* m_draftRow = nullptr;
    CComplexHeadItem* m_restoreRow = nullptr;
    CCommonListItem* m_contextRow = nullptr;
};
