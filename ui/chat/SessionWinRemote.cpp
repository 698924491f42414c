// The chat window's part in remote assistance: asking the peer, answering
// the peer's request, ending, and the tips of the person's own steps. The
// service decides and reports; the window keeps no state but its side's tab.
// Nothing is ever accepted without the accept button.

#include "ui/chat/SessionWin.h"

#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/RemoteDesktopSide.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowMessage.h"

#include <QDateTime>

namespace {

// Milliseconds, so the reason of an ended session stays up for 20 seconds.
constexpr int RemoteReasonTipMs = 20000;

} // namespace

// Adds a row for a step this person took, built here without going through a send call. The action
// numbers are 1 for asking, 2 for accepting, 3 for refusing and 4 for cancelling;
// CShowMessage::remoteControlText turns them into words.
void CSessionWin::addRemoteControlTip(int action)
{
    CMessage tip;
    tip.time = QDateTime::currentMSecsSinceEpoch();
    // Zero marks the message as the person's own, which picks the "you" wording of the tip.
    tip.des = 0;
    CUser self;
    if (windowControls().account().getCurrentUser(self))
        tip.sourceId = self.id;
    tip.targetId = m_conversation.id;
    tip.belong = m_conversation.belong;
    auto* remote = new CMsgRemoteControl;
    remote->action = action;
    tip.setAttachment(remote);
    m_messages->createItem(tip, true);
}

// With running false this opens the tab and asks the service; with running true it only rewrites
// the tab once the peer has accepted. False comes back when there is no side panel or no tab, and
// the caller then adds no tip.
bool CSessionWin::showOutgoingRemote(bool running)
{
    CRemoteDesktopSide* side = remoteSide();
    if (!side)
        return false;
    const QString name = QString::fromStdWString(m_conversation.name);
    if (running) {
        side->setRemoteDesktopText(tr("您正在控制%1的计算机").arg(name));
        side->setRemoteDesktopActive(true);
        return true;
    }
    // The tab comes first: a result of -1 stops here, before the service is asked for a session
    // that could not be shown.
    if (side->showRemoteDesktopTab(true) == -1)
        return false;
    windowControls().extras().requestRemoteControl(m_conversation.id, static_cast<quintptr>(winId()));
    side->setRemoteDesktopText(tr("您正在请求控制%1的计算机...").arg(name));
    return true;
}

void CSessionWin::showIncomingRemote(bool running)
{
    CRemoteDesktopSide* side = remoteSide();
    if (!side)
        return;
    const QString name = QString::fromStdWString(m_conversation.name);
    if (running) {
        side->setRemoteDesktopText(tr("%1正在控制您的计算机").arg(name));
        side->setRemoteDesktopActive(true);
        return;
    }
    side->showRemoteDesktopTab(false);
    side->setRemoteDesktopText(tr("%1正在请求控制您的计算机...").arg(name));
}

void CSessionWin::onBtnRemoteClicked(bool)
{
    if (showOutgoingRemote(false))
        addRemoteControlTip(1);
}

void CSessionWin::onAcceptRemote()
{
    windowControls().extras().acceptRemoteControl(m_conversation.id, static_cast<quintptr>(winId()));
    showIncomingRemote(true);
    addRemoteControlTip(2);
}

void CSessionWin::onRefuseRemote()
{
    windowControls().extras().refuseRemoteControl(m_conversation.id);
    addRemoteControlTip(3);
}

// The tab stays as it is here; onRemoteNotify closes it on RemoteCancelled, RemoteRefused or
// RemoteEnded.
void CSessionWin::onCancelRemote()
{
    windowControls().extras().cancelRemoteControl(m_conversation.id);
    addRemoteControlTip(4);
}

// A notice counts only when its peer is this window's conversation and that is a person, so a
// group with the same id is passed over. The text is read for RemoteEnded alone, and an empty one
// closes the tab without a tip.
void CSessionWin::onRemoteNotify(int module, const std::wstring& peerId, const std::wstring& text)
{
    namespace M = UiNotifyModule;
    CRemoteDesktopSide* side = remoteSide();
    if (!side || peerId != m_conversation.id || m_conversation.belong != SessionUser)
        return;
    switch (module) {
    case M::RemoteRequested:
        // Only from the peer the service is dealing with.
        if (windowControls().extras().isRemoteControlPeer(m_conversation.id))
            showIncomingRemote(false);
        return;
    case M::RemoteAccepted:
        showOutgoingRemote(true);
        return;
    case M::RemoteMessage:
    case M::RemoteRefused:
    case M::RemoteCancelled:
        side->closeRemoteDesktopTab();
        return;
    case M::RemoteEnded:
        side->closeRemoteDesktopTab();
        if (!text.empty())
            messageView()->showTopTip(QString::fromStdWString(text), RemoteReasonTipMs);
        return;
    default:
        return;
    }
}
