#pragma once

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <mutex>

// One screen-sharing session over the run-time screen-sharing library: the
// shared side logs in and gets a session id and password to hand out, the
// controlling side logs in and connects to such a session. The library's
// status texts become events for the owner:
//   (0, 0, session id, password)  logged in
//   (0, 1, "", reason)            login failed or the server was lost
//   (0, 2, "", "")                logging in
//   (2, 0, "", "")                connected to the partner
//   (2, 1, "", reason)            connection to the partner failed (stopped)
//   (2, 3, "", reason)            the library stopped
//
// The library is loaded from an absolute path only (by default beside the
// program), never through the search path; each function is looked up when
// it is called. When the library or a function is missing nothing of it is
// called, and starting a session reports a failed login.
//
// login, connectTo and stop are called on the owner's thread; events arrive
// on the library's thread, where the follow-up calls are made as well.
class CRemoteScreenLib
{
public:
    using EventCallback = void (*)(void* owner, int kind, int result, const QString& text, const QString& text2);

    // The library file beside the program.
    static QString defaultLibraryPath();

    explicit CRemoteScreenLib(const QString& libraryPath = defaultLibraryPath());
    // Stops a running session, so that the library never calls back into a
    // destroyed wrapper.
    ~CRemoteScreenLib();
    CRemoteScreenLib(const CRemoteScreenLib&) = delete;
    CRemoteScreenLib& operator=(const CRemoteScreenLib&) = delete;

    void setCallback(EventCallback callback, void* owner);
    // The help server and its code, UTF-8.
    void setServer(const QByteArray& server, const QByteArray& code);
    void setWindow(quint32 window);

    // The shared side: log in; the logged-in event carries the session id
    // and password to give the partner.
    void login();
    // The controlling side: log in, then connect to the partner's session.
    void connectTo(const QByteArray& sessionId, const QByteArray& password);
    void stop();

    bool isRunning() const;
    bool isConnectMode() const;

    // The library's status text (as the library's status function passes
    // it). Public for the status function.
    void onStatus(const char* text);

private:
    template <typename F>
    F resolve(const char* name);
    bool setup(quint32 window);
    // Stops what runs, then logs in to the help server; in connect mode
    // the partner's session id and password are kept for after the login.
    void startSession(bool connectMode, const QByteArray& sessionId = QByteArray(),
        const QByteArray& password = QByteArray());
    void raise(int kind, int result, const QString& text = QString(), const QString& text2 = QString());
    // StopChat, logout and, unless keepLibrary, Destory.
    void stopCalls(bool destroy);

    QLibrary m_library;
    bool m_pathAllowed = false;

    mutable std::mutex m_mutex;  // guards the members below
    EventCallback m_callback = nullptr;
    void* m_owner = nullptr;
    quint32 m_window = 0;
    QByteArray m_server;
    QByteArray m_code;
    QByteArray m_localSessionId;
    QByteArray m_sessionPassword;
    bool m_stopped = false;
    QByteArray m_peerSessionId;
    QByteArray m_peerPassword;
    bool m_connectMode = false;
    bool m_running = false;
};
