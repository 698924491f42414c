#pragma once

#include "extras/RemoteScreenLib.h"
#include "services/ServiceBase.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <string>

class CMessage;

// Remote assistance: one user asks to see and control a chat partner's
// screen. The two clients agree through chat messages with a remote-control
// attachment (1 request, 2 accepted with the shared side's session id and
// password, 3 refused, 4 cancelled or ended); the picture goes through the
// screen-sharing session. Results reach the chat window as the Remote*
// notifications, whose first text names the partner's conversation.
//
// One request or session at a time. Messages are acted on only when they
// come from the partner they belong to: an acceptance only from the partner
// we asked, a refusal or cancellation only from the partner of the request
// or session it ends. A request that arrives while another partner's request
// or session is under way is refused at once and changes nothing. Accepting
// is always the user's own step.
//
// The operations run on the GUI thread, the observer slots on the business
// dispatcher, the screen session's events on its library thread; the state
// is guarded by one mutex, which is never held while calling the session.
class CBusRemoteControl : public QObject, public CServiceBase
{
    Q_OBJECT
public:
    // The screen-sharing library is loaded from libraryPath (absolute).
    explicit CBusRemoteControl(CBusinessObserverManager* bus,
        const QString& libraryPath = CRemoteScreenLib::defaultLibraryPath());
    ~CBusRemoteControl() override;

    // True when the user's request waits for our answer.
    bool isActivePeer(const std::wstring& userId) const;
    void requestRemoteControl(const std::wstring& peerId, quintptr window);
    void acceptRemoteControl(const std::wstring& peerId, quintptr window);
    void refuseRemoteControl(const std::wstring& peerId);
    void cancelRemoteControl(const std::wstring& peerId);

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& request) override;

    // The screen session's events (kind, result, texts); any thread.
    void onLibraryEvent(int kind, int result, const QString& text, const QString& text2);
    static void libraryCallback(void* owner, int kind, int result, const QString& text, const QString& text2);

    // The partner of the request or session under way; empty when none.
    std::wstring busyPeer() const;
    CRemoteScreenLib& screen() { return m_screen; }

signals:
    void MsgSignal(const QString& sessionId, const QString& password);

private slots:
    void OnMsgSignal(const QString& sessionId, const QString& password);

private:
    // Builds, stores (without the password) and sends one message.
    void sendControl(const std::wstring& peerId, int action, const std::wstring& sessionId = std::wstring(),
        const std::wstring& password = std::wstring(), const std::wstring& desc = std::wstring());
    void giveServer();
    void finishSession(const std::wstring& text, bool tellPartner);
    void onControlMessage(const CMessage& message);

    CRemoteScreenLib m_screen;

    mutable std::mutex m_mutex;  // guards the members below
    std::wstring m_sessionPeer;
    quintptr m_window = 0;
    std::wstring m_pendingRequester;
    std::wstring m_busy;
    // We asked m_busy to share a screen and wait for (or have) the answer.
    bool m_outgoing = false;
};
