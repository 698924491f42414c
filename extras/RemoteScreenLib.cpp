/*
 * Runs a session with a library loaded at run time: startSession stores the request, setup
 * resolves the functions and registers statusFunction, and NNSLogin begins the login. What follows
 * is driven by status texts: onStatus turns the known ones into events and, in connect mode,
 * connects to the partner once logged in. The owner's and the library's threads share the state
 * under m_mutex, which is released before any library function or the owner's callback is called,
 * so a callback may call back into the object. Server, code and window must be set before login or
 * connectTo, because startSession copies them.
 */
#include "extras/RemoteScreenLib.h"

#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace {

using StatusFunction = int (*)(void* user, int value, const char* text, int kind, int extra);
using CreateWindowFn = int (*)(unsigned int window);
using InitVideoDeviceFn = int (*)(unsigned int window, int flag);
using SetDeviceFn = void (*)(int device);
using SendDataFn = void (*)(const char* name, char* data, int, int);
using SetCallBackFn = void (*)(StatusFunction function, void* user);
using LoginFn = bool (*)(const char* server, const char* code);
using GetStatusFn = const char* (*)(int what);
using ConnectNameFn = void (*)(const char* target, int flag);
using VoidFn = void (*)();

// setup tries each of these before it calls the first one. A function resolved elsewhere but not
// listed here would be skipped silently when missing, because the call sites only test for null.
const char* const kFunctions[] = {"NNSCreateWindow", "NNSInitVideoDevice", "NNSSetDevice", "NNSSendData",
    "NNSSetCallBack", "NNSLogin", "NNSGetStatus", "NNSConnectName", "NNSStopChat", "NNSDestory"};

// The session password buffer the library writes into: 100 bytes, plus one
// that stays zero so that reading it never runs past its end.
constexpr int kPasswordBytes = 100;

const char* const kNetworkFault = "可能是由于本地网络异常!";
const char* const kLibraryMissing = "未找到远程协助组件!";

// Plain function for the library's C callback; user is the object that setup registered, so it
// must outlive the registration.
int statusFunction(void* user, int, const char* text, int kind, int)
{
    if (kind == -1 && user && text)
        static_cast<CRemoteScreenLib*>(user)->onStatus(text);
    return 0;
}

}  // namespace

QString CRemoteScreenLib::defaultLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("libNNScreen.so"));
}

CRemoteScreenLib::CRemoteScreenLib(const QString& libraryPath)
{
    // Only an absolute path: a bare name would be looked up through the
    // library search path and the working directory.
    m_pathAllowed = !libraryPath.isEmpty() && QFileInfo(libraryPath).isAbsolute();
    // With a refused path the QLibrary gets no file name and resolve gives null, so a session
    // start ends in the missing-library event.
    if (m_pathAllowed)
        m_library.setFileName(libraryPath);
}

CRemoteScreenLib::~CRemoteScreenLib()
{
    bool everLoaded = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before the library is wound down: onStatus then returns early and the owner gets no
        // event from an object being destroyed.
        m_stopped = true;
        m_running = false;
        everLoaded = m_library.isLoaded();
    }
    // Asks whether the library is loaded, not whether a session runs, so the calls are repeated
    // even after an earlier stop.
    if (everLoaded)
        stopCalls(true);
    // The library stays loaded: a thread of it may still be on its way out.
}

void CRemoteScreenLib::setCallback(EventCallback callback, void* owner)
{
    // Both values change under one lock, so raise never pairs a new callback with an old owner.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = callback;
    m_owner = owner;
}

void CRemoteScreenLib::setServer(const QByteArray& server, const QByteArray& code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_server = server;
    m_code = code;
}

void CRemoteScreenLib::setWindow(quint32 window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_window = window;
}

bool CRemoteScreenLib::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

bool CRemoteScreenLib::isConnectMode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connectMode;
}

template <typename F>
F CRemoteScreenLib::resolve(const char* name)
{
    if (!m_pathAllowed)
        return nullptr;
    // The first lookup loads the library. The cast is unchecked: F must match the exported
    // function's real signature.
    return reinterpret_cast<F>(m_library.resolve(name));
}

bool CRemoteScreenLib::setup(quint32 window)
{
    // VoidFn only serves the test for presence; nothing is called through it. A failure here
    // leaves the session state untouched.
    for (const char* name : kFunctions) {
        if (!resolve<VoidFn>(name)) {
            writeErrorLogQ(QStringLiteral("远程协助"),
                QStringLiteral("%1 (%2): %3").arg(QString::fromLatin1(name), m_library.fileName(),
                    m_library.errorString()));
            return false;
        }
    }
    {
        // Must precede the registration of the callback, since onStatus drops every text while
        // m_stopped is set.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
        m_stopped = false;
    }
    if (auto createWindow = resolve<CreateWindowFn>("NNSCreateWindow"); createWindow && createWindow(window) != 0) {
        if (auto init = resolve<InitVideoDeviceFn>("NNSInitVideoDevice"))
            init(window, 1);
    }
    if (auto setDevice = resolve<SetDeviceFn>("NNSSetDevice"))
        setDevice(1004);
    char empty[1] = {0};
    if (auto sendData = resolve<SendDataFn>("NNSSendData")) {
        sendData("nick", empty, 0, 0);
        sendData("lpwd", empty, 0, 0);
    }
    // The library fills this buffer in place. The text ends at the first zero byte or after 100
    // bytes: "abc123" is kept as 6 bytes.
    char password[kPasswordBytes + 1] = {0};
    if (auto sendData = resolve<SendDataFn>("NNSSendData"))
        sendData("mpwd", password, 0, 0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessionPassword = QByteArray(password, static_cast<int>(strnlen(password, kPasswordBytes)));
    }
    if (auto setDevice = resolve<SetDeviceFn>("NNSSetDevice")) {
        setDevice(32);
        setDevice(1008);
    }
    // Comes last, because from here on a status text may arrive on another thread, and the
    // logged-in event needs the password stored above.
    if (auto setCallBack = resolve<SetCallBackFn>("NNSSetCallBack"))
        setCallBack(&statusFunction, this);
    return true;
}

void CRemoteScreenLib::login()
{
    startSession(false);
}

void CRemoteScreenLib::connectTo(const QByteArray& sessionId, const QByteArray& password)
{
    startSession(true, sessionId, password);
}

void CRemoteScreenLib::startSession(bool connectMode, const QByteArray& sessionId, const QByteArray& password)
{
    // Done before the lock is taken: isRunning and stop lock m_mutex themselves, and it is not
    // recursive.
    if (isRunning())
        stop();
    quint32 window = 0;
    QByteArray server;
    QByteArray code;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connectMode = connectMode;
        // A plain login leaves an earlier partner's data in place; onStatus uses it only in
        // connect mode.
        if (connectMode) {
            m_peerSessionId = sessionId;
            m_peerPassword = password;
        }
        window = m_window;
        server = m_server;
        code = m_code;
    }
    if (!setup(window)) {
        // Raised directly on the caller's thread, before login or connectTo returns.
        raise(0, 1, QString(), QString::fromUtf8(kLibraryMissing));
        return;
    }
    // The returned bool is ignored, since the outcome comes as a status text. The local copies
    // keep both pointers valid during the call.
    if (auto loginFn = resolve<LoginFn>("NNSLogin"))
        loginFn(server.constData(), code.constData());
}

void CRemoteScreenLib::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Status texts that arrive while the library winds down are ignored.
        m_stopped = true;
        m_running = false;
    }
    stopCalls(true);
}

// With destroy false the session is ended but NNSDestory is left out; onStatus uses this when the
// library itself reports the stop.
void CRemoteScreenLib::stopCalls(bool destroy)
{
    // Never loaded: there is nothing to stop (and no reason to load it now).
    if (!m_pathAllowed || !m_library.isLoaded())
        return;
    if (auto stopChat = resolve<VoidFn>("NNSStopChat"))
        stopChat();
    if (auto loginFn = resolve<LoginFn>("NNSLogin"))
        loginFn("", "");
    if (!destroy)
        return;
    if (auto destroyFn = resolve<VoidFn>("NNSDestory"))
        destroyFn();
}

void CRemoteScreenLib::raise(int kind, int result, const QString& text, const QString& text2)
{
    // Copied under the lock and called without it, otherwise a callback that asks isRunning would
    // deadlock.
    EventCallback callback = nullptr;
    void* owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        callback = m_callback;
        owner = m_owner;
    }
    if (callback)
        callback(owner, kind, result, text, text2);
}

void CRemoteScreenLib::onStatus(const char* text)
{
    bool connectMode = false;
    QByteArray peerSessionId;
    QByteArray peerPassword;
    QByteArray sessionPassword;
    {
        // One consistent copy for the whole status text; a concurrent setter cannot mix two
        // sessions in it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        connectMode = m_connectMode;
        peerSessionId = m_peerSessionId;
        peerPassword = m_peerPassword;
        sessionPassword = m_sessionPassword;
    }
    const QByteArray status(text);
    // The library speaks the system's code page, which is UTF-8 here.
    writeDebugLog(QStringLiteral("远程协助: ") + QString::fromUtf8(status));
    char empty[1] = {0};
    if (auto sendData = resolve<SendDataFn>("NNSSendData"))
        sendData("info", empty, 0, 0);

    // Counted in bytes: in UTF-8 each of the two characters takes three, so the prefix is the
    // first one and two bytes of the second. Texts that go on after "停止!" match too.
    static const QByteArray stopPrefix = QByteArray("停止!").left(5);
    if (status == "登录服务器...") {
        raise(0, 2);
    } else if (status == "登录成功") {
        QByteArray localId;
        if (auto getStatus = resolve<GetStatusFn>("NNSGetStatus")) {
            if (const char* id = getStatus(4))
                localId = QByteArray(id);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_localSessionId = localId;
        }
        // A success text without a session id counts as a failed login, as there is nothing to
        // hand to the partner.
        if (localId.isEmpty()) {
            raise(0, 1, QString(), QString::fromUtf8(kNetworkFault));
            return;
        }
        raise(0, 0, QString::fromUtf8(localId), QString::fromUtf8(sessionPassword));
        if (connectMode) {
            // Id and password travel as one text, "123" and "ab" as "123\n\nab". The temporary
            // lives until the call returns.
            if (auto connectName = resolve<ConnectNameFn>("NNSConnectName"))
                connectName((peerSessionId + "\n\n" + peerPassword).constData(), 1);
        }
    } else if (status == "登录失败!") {
        raise(0, 1, QString(), QString::fromUtf8(kNetworkFault));
    } else if (status == "人数满") {
        raise(0, 1, QString(), QStringLiteral("远程协助服务器上登录人数已到最大值，请稍后再使用远程协助!"));
    } else if (status == "连接成功！") {
        raise(2, 0);
    } else if (status == "不在线") {
        raise(0, 1, QString(), QStringLiteral("与远程服务器断开连接！"));
    } else if (status == "不在线,异地登录") {
        raise(0, 1, QString(), QStringLiteral("断开连接，因为相同id的另一个客户端在线了！"));
    } else if (status.startsWith("连接失败")) {
        // The event goes out first, so isRunning is still true inside the callback; stop clears it
        // afterwards.
        raise(2, 1, QString(), QStringLiteral("连接远程终端失败！"));
        stop();
    } else if (status.startsWith(stopPrefix)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Silences the texts that stopCalls may cause below. The closing event still goes out,
            // because raise does not look at this flag.
            m_stopped = true;
        }
        raise(2, 3, QString(), QStringLiteral("远程协助已关闭！"));
        stopCalls(false);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
}
