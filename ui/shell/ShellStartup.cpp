#include "ui/shell/ShellStartup.h"

#include "files/windows/ChatTransferSide.h"
#include "files/windows/FilesUi.h"
#include "files/windows/GroupShareWin.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/gui/ImageHelpers.h"
#include "foundation/gui/WindowHelpers.h"
#include "platform/DesktopSession.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"
#include "ui/kit/UserMenu.h"
#include "ui/shell/panes/MainWinControl.h"
#include "ui/shell/LoginWin.h"
#include "ui/shell/MainWinAhead.h"
#include "ui/shell/RtcRemoteSide.h"
#include "model/Photo.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/ChatUi.h"
#include "ui/chat/ForwardMsgWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/shell/ZUMainWin.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/shell/StartRouting.h"
#include "ui/shell/TempFolderPolicy.h"
#include "ui/shell/ZUApplication.h"

#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QTranslator>

const char* const kQtTranslationResource = "://qt_zh_CN.qm";

namespace {

const char kShellStartupTag[] = "ShellStartup";

// The chat windows open the file windows through their hooks.
void installFileWindowHooks()
{
    ChatHooks& hooks = chatHooks();
    hooks.makeGroupShareWin = [](const QString& groupId, const QString& groupName, bool ownWindow) -> QWidget* {
        return new CGroupShareWin(groupId, groupName, nullptr, ownWindow);
    };
    hooks.makeTransferSide = [](const QString& sessionId, QWidget* parent) -> QWidget* {
        return new CChatTransferSide(sessionId, parent);
    };
    hooks.addTransferRow = [](QWidget* side, const CFileInfo& record) {
        if (auto* transfers = qobject_cast<CChatTransferSide*>(side))
            transfers->addTransferRow(&record);
    };
    // A group's shared file is forwarded to a conversation chosen in the
    // chat's forward window.
    CGroupShareWin::setForwardTargetPicker([](QWidget* parent, std::wstring& targetId, int& kind) {
        CSession chosen;
        if (!pickForwardTarget(parent, chosen))
            return false;
        targetId = chosen.id;
        kind = chosen.belong;
        return true;
    });
    // Remote assistance shows in the extensions' real-time panel.
    hooks.makeRemoteDesktopSide = [](const QString&, QWidget* parent) -> CRemoteDesktopSide* {
        return new CRtcRemoteSide(parent);
    };
}

// Calls once, in the turn after the watched window's first paint.
class CAfterFirstPaint : public QObject
{
public:
    CAfterFirstPaint(QWidget* window, std::function<void()> call)
        : QObject(window),
          m_call(std::move(call))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_call();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_call;
};

// Deletes a window that is done with, in the turn after another window's
// first paint, or after that window went away without one.
class CDeleteAfterFirstFrame : public QObject
{
public:
    CDeleteAfterFirstFrame(QWidget* doomed, QWidget* watched)
        : QObject(doomed),
          m_watched(watched)
    {
        watched->installEventFilter(this);
    }
    ~CDeleteAfterFirstFrame() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_watched && (event->type() == QEvent::Paint || event->type() == QEvent::Hide)) {
            watched->removeEventFilter(this);
            m_watched = nullptr;
            parent()->deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_watched;
};

} // namespace

QPointer<QWidget> deleteAfterFirstFrame(std::unique_ptr<QWidget> doomed, QWidget* watched)
{
    QWidget* window = doomed.release();
    new CDeleteAfterFirstFrame(window, watched);
    return window;
}

void prepareLoginOnceDrawn(QWidget* login)
{
    new CAfterFirstPaint(login, [] { windowControls().account().prepareLogin(); });
}

void buildMainWindowOnceDrawn(QWidget* login, CMainWinAhead* ahead)
{
    new CAfterFirstPaint(login, [ahead = QPointer<CMainWinAhead>(ahead)] {
        if (ahead)
            ahead->start();
    });
}

// Outside any namespace: the resource registration functions are global.
void initShellResources()
{
    Q_INIT_RESOURCE(shell);
    Q_INIT_RESOURCE(qt_translations);
    // The chat windows the main window embeds, and the file windows they open.
    initChatResources();
    initFilesResources();
}

bool installChineseToolkit(QTranslator& translator)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (!translator.load(QString::fromLatin1(kQtTranslationResource)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

void CShellUserMenuHost::showPersonalDataWin(const QString& userId)
{
    if (IMainWinControl* main = mainWinControl())
        main->showPersonalDataWin(userId, nullptr);
}

void CShellUserMenuHost::showAddFriendWin(const QString& userId)
{
    if (IMainWinControl* main = mainWinControl())
        main->showAddFriendWin(userId);
}

void CShellUserMenuHost::openSession(const QString& userId, int kind, bool split)
{
    if (IMainWinControl* main = mainWinControl())
        main->openSession(userId, kind, split);
}

bool recodeDownloadedPicture(const QString& sourcePath, const QString& targetPath)
{
    QImage picture;
    if (!loadImageFile(&picture, sourcePath))
        return false;
    const QByteArray format = QFileInfo(targetPath).suffix().toLatin1();
    return picture.save(targetPath, format.isEmpty() ? nullptr : format.constData(), 60);
}

bool initApplication(CZUApplication& app, ShellServices& services, const ShellCoreHooks& core)
{
    if (services.skins || CSkinManager::instance())
        return true;
    initShellResources();
    // A new window steps off a window of the program it would lie exactly
    // over, another client's on the same display too: without a window
    // manager nothing else would keep two centred windows apart.
    setOtherWindowsSource([windowClass = programWindowClass()](quintptr exceptWindow) {
        return programWindowRects(windowClass, exceptWindow);
    });

    services.translator = std::make_unique<QTranslator>();
    if (!installChineseToolkit(*services.translator))
        writeLogQ(QString::fromLatin1(kShellStartupTag), QStringLiteral("the toolkit's Chinese texts could not be loaded"));

    if (core.init && !core.init()) {
        writeErrorLogQ(QString::fromLatin1(kShellStartupTag), QStringLiteral("the core could not be built"));
        return false;
    }
    CLocalEnvironment* environment = windowControls().account().localEnvironment();

    initUiKit();
    installFileWindowHooks();
    // The skin manager, then the conversation-window manager, the emoticon
    // table, the avatar registry and the user context menu.
    services.skins = std::make_unique<CSkinManager>(QStringLiteral("://Image/skin.ini"));
    CSkinManager* skins = services.skins.get();
    if (!CMsgShowWinManager::instance()) {
        services.windows = std::make_unique<CMsgShowWinManager>();
        CMsgShowWinManager::setInstance(services.windows.get());
    }
    if (!CFaceManager::instance())
        services.faces = std::make_unique<CFaceManager>();
    windowControls().contacts().setPhotoSettings(skins->userHeadPath().toStdWString(),
        skins->groupHeadPath().toStdWString(), skins->systemGroupHeadPath().toStdWString(),
        skins->appHeadPath().toStdWString());
    services.heads = std::make_unique<CHeadWidgetManagerEx>([](const QString& id, int kind, CPhoto& out) {
        windowControls().contacts().requestPhoto(id.toStdWString(), static_cast<AvatarKind>(kind), out);
    });
    services.userMenuHost = std::make_unique<CShellUserMenuHost>();
    CUserMenu::createInstance(services.userMenuHost.get());

    if (environment) {
        const CClientConfig client = environment->clientConfig();
        skins->setProjectName(QString::fromStdWString(client.appName));
        skins->setCompanyName(QString::fromStdWString(client.corpName));
        skins->setCopyRight(QString::fromStdWString(client.copyright));
        const CLocalPaths paths = environment->paths();
        app.setUiLogDir(QString::fromStdWString(paths.logDir));
        prepareTempFolder(QString::fromStdWString(paths.tempDir), app.isRunning());
    }

    if (core.setPictureRecoder)
        core.setPictureRecoder(&recodeDownloadedPicture);
    return true;
}

void holdNotificationsOnceLoggedIn(CBaseLoginWnd* login)
{
    // Direct: the hold must come before the bus hands on the next record,
    // which it may do in the same turn as the login's own.
    QObject::connect(login, qOverload<QWidget*>(&CFrame::winClose), login, [login] {
        if (!login->isSucceeded())
            return;
        if (CUIObserverManager* bus = CUIObserverManager::current())
            bus->holdDelivery();
    }, Qt::DirectConnection);
}

ShellLoopEnd runApplicationLoop(CZUApplication& app, std::unique_ptr<QWidget>& lastWindow,
    const ShellLoopHooks& hooks)
{
    CLocalEnvironment* environment = windowControls().account().localEnvironment();
    const CSupportConfig support = environment ? environment->supportConfig() : CSupportConfig();
    // A running client on the same data folder takes every later start,
    // whether or not the single-instance switch is on: the commands of the
    // cloud disk ("auth", "CloudDiskSearch") are meant for it, and a second
    // process would share its settings, temporary files and account, only to
    // be refused the login it already holds. So a client that holds the
    // channel but does not answer (stopped, or hung) is not worked around:
    // this start says so and ends with a failure. One that went away while
    // it was asked has left this start to go on as the first.
    const QString tag = QString::fromLatin1(kShellStartupTag);
    switch (app.handOffToRunningInstance()) {
    case CSingleApplication::HandOver::Delivered:
        writeLogQ(tag, QStringLiteral("this start was handed to the running client"));
        return ShellLoopEnd::HandedOff;
    case CSingleApplication::HandOver::NotAnswered:
        writeErrorLogQ(tag, QStringLiteral("the client already running on this data folder did not answer within %1 s; "
                                           "this start ends (end that client, then start again)")
                                .arg(CSingleApplication::kAnswerWaitMs / 1000));
        return ShellLoopEnd::NotAnswered;
    case CSingleApplication::HandOver::TookOver:
        writeLogQ(tag, QStringLiteral("the running client went away while this start was handed to it; this start goes on"));
        break;
    case CSingleApplication::HandOver::NoInstance:
        break;
    }

    StartParam startParam = app.startParam();
    const bool logoutMode = startParam.command() == StartLogout;
    app.setQuitOnLastWindowClosed(false);

    // Login stage.
    std::unique_ptr<CLoginWin> login(createLoginWindow(logoutMode, startParam.text()));
    login->setStartParam(&startParam);
    app.setTopWindow(login.get());
    QObject::connect(login.get(), qOverload<QWidget*>(&CFrame::winClose), &app, &QCoreApplication::quit,
        Qt::QueuedConnection);
    holdNotificationsOnceLoggedIn(login.get());
    prepareLoginOnceDrawn(login.get());
    CMainWinAhead ahead;
    buildMainWindowOnceDrawn(login.get(), &ahead);
    // Once the login succeeded the window built ahead is taken as it is:
    // a part due in a later turn would run before the login stage ends.
    QObject::connect(login.get(), qOverload<QWidget*>(&CFrame::winClose), &ahead, [&ahead, window = login.get()] {
        if (window->isSucceeded())
            ahead.hold();
    }, Qt::DirectConnection);
    // Placed in the middle of the desktop before it first appears.
    centerWindow(login.get(), nullptr);
    login->showAndActive();
    while (!login->isClosed()) {
        app.exec();
        if (!login->isClosed())
            login->showAndActive();
    }
    const bool succeeded = login->isSucceeded();
    writeLogQ(QString::fromLatin1(kShellStartupTag), succeeded ? QStringLiteral("login stage ended: logged in")
                                                   : QStringLiteral("login stage ended: closed without a login"));
    startParam = login->takeStartParam();
    app.setTopWindow(nullptr);
    if (!succeeded) {
        lastWindow = std::move(login);
        return ShellLoopEnd::LoginClosed;
    }
    // The login window goes after the main window's first frame, not on its
    // road; it hears nothing more meanwhile.
    if (CUIObserverManager* bus = CUIObserverManager::current())
        bus->removeObserver(login.get());

    // Main stage: the window built ahead is the user's now; without one
    // (the login came before the login window's first frame) it is built at once.
    std::unique_ptr<CZUMainWin> main = ahead.take();
    if (main)
        main->bindAccount();
    else
        main = std::make_unique<CZUMainWin>();
    // It listens now: what came since the login succeeded is its own.
    if (CUIObserverManager* bus = CUIObserverManager::current())
        bus->resumeDelivery();
    app.setTopWindow(main.get());
    main->setProperty("isBanMainWinMode", support.banMainWin);
    QObject::connect(main.get(), qOverload<QWidget*>(&CFrame::winClose), &app, &QCoreApplication::quit,
        Qt::QueuedConnection);
    // Where the login window stood: centred on the desktop as it was, or
    // where the command line placed it (Qt's -qwindowgeometry places the
    // first window only).
    centerWindow(main.get(), login.get());
    const QPointer<QWidget> leftLogin = deleteAfterFirstFrame(std::move(login), main.get());
    // Its first frame builds every pane: not a black block meanwhile.
    keepUnseenUntilDrawn(main.get());
    if (hooks.mainWindowDrawn)
        new CAfterFirstPaint(main.get(), hooks.mainWindowDrawn);
    main->showAndActive();
    if (startParam.hasCommand() && !logoutMode) {
        if (hidesMainWindow(startParam.command(), support.windowsShare) || support.banMainWin)
            main->hide();
        main->dealStartCommand(startParam);
    } else if (support.banMainWin) {
        main->hide();
    }
    while (!main->isQuitting()) {
        app.exec();
        if (!main->isQuitting())
            main->showAndActive();
    }
    app.setTopWindow(nullptr);
    delete leftLogin.data();
    lastWindow = std::move(main);
    return ShellLoopEnd::MainStageEnded;
}

void quitOnRequest(CZUApplication& app)
{
    QWidget* top = app.topWindow();
    if (auto* main = qobject_cast<CBaseVZUMainWin*>(top)) {
        main->CBaseVZUMainWin::onQuitTrayMenuClicked();
        return;
    }
    if (auto* login = qobject_cast<CBaseLoginWnd*>(top)) {
        // Its dialogs first, so that no nested loop holds the stage open.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != login && window->isVisible())
                window->close();
        }
        login->close();
        return;
    }
    QCoreApplication::quit();
}

void runTeardown(const ShellTeardownSteps& steps)
{
    for (const std::function<void()>* step : {&steps.stopCore, &steps.deleteLastWindow, &steps.clearLoginGuard,
             &steps.deleteSkinManager, &steps.closeStore, &steps.deleteTranslator}) {
        if (*step)
            (*step)();
    }
}
