// The client's entry point: the application object with its single-instance
// channel, the shell's start-up, the login and main stages, and the end of
// the program in a fixed order.
#include "network/controller/Sower.h"
#include "network/http/ZUHttpTransfer.h"
#include "platform/DesktopSession.h"
#include "platform/DisplayCheck.h"
#include "platform/FontConfigStart.h"
#include "platform/GlStackPreload.h"
#include "platform/SessionBus.h"
#include "ui/shell/QuitSignals.h"
#include "ui/shell/ShellStartup.h"
#include "ui/shell/oidc/OpenIdFlow.h"
#include "ui/shell/ZUApplication.h"
#include "ui/kit/UserMenu.h"

#include "foundation/Log.h"
#include "foundation/gui/PngFileReader.h"
#include "foundation/gui/WebEnginePlugin.h"
#include "foundation/PrivateRuntime.h"

#ifdef VELTA_LINKED_PLUGINS
// A build with static libraries links what are plug-ins otherwise.
#include "extras/windows/QtMediaBackend.h"
#include "extras/windows/WebViewBrowser.h"
#include "foundation/gui/SoundEffectClip.h"
#include "ui/contacts/pictures/QtCameraSession.h"
#include "ui/shell/oidc/LoginWinTRVN.h"
#endif

#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <ctime>

#include <malloc.h>

namespace {

// Heap arenas for all the client's threads (see main).
constexpr int kHeapArenas = 4;

bool hasArgument(int argc, char** argv, const char* wanted)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    }
    return false;
}

// Takes every "wanted" out of the arguments; true when there was one.
bool takeArgument(int& argc, char** argv, const char* wanted)
{
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], wanted) == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return found;
}

const char kUsage[] =
    "Usage: velta [option] [command]\n"
    "Options:\n"
    "  --help                    print this and exit\n"
    "  --version                 print the version and exit\n"
    "  --verbose                 every log line on standard error too\n"
    "  --quit-after-first-paint  quit once the first frame of the first window (the\n"
    "                            login window) is on the screen; prints \"first-paint\n"
    "                            <microseconds> cpu <microseconds>\" (the system's\n"
    "                            monotonic clock, and the CPU the process used so\n"
    "                            far) first. For start-up measurements.\n"
    "  --quit-after-main-window  the same for the main window after the login\n"
    "                            (\"main-window <microseconds> cpu <microseconds>\").\n"
    "Commands:\n"
    "  singleAuth <login> <password>  log in at once\n"
    "  logout                         start at the login window after a logout\n"
    "  auth <folder>                  the cloud disk's rights of the folder\n"
    "  CloudDiskSearch <folder>       the cloud disk's search window\n";

// Closes the first window of the wanted class (any window when none is
// named) that is painted, once its frame is on the screen, and says when
// that was: the start of the program is then over. The frame is painted and
// flushed within the one event that paints it, so the clock is read in the
// next turn of the event loop, after a round trip to the display server,
// which has then drawn what it was sent. The clock is posted from the
// frame's first paint event, ahead of what the window queues behind its
// frame (a zero timer would come after that work), and the round trip
// handles no event of the program (QGuiApplication::sync would).
class FirstPaintQuit : public QObject
{
public:
    explicit FirstPaintQuit(const char* windowClass, const char* label) : m_windowClass(windowClass), m_label(label) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_done || !watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!window->isVisible() || (m_windowClass && !window->inherits(m_windowClass)))
            return false;
        m_done = true;
        QPointer<QWidget> guard(window);
        const char* label = m_label;
        QMetaObject::invokeMethod(this, [guard, label] {
            if (!roundTripToDisplay())
                QGuiApplication::sync();
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            timespec cpu {};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
            std::printf("%s %lld cpu %lld\n", label, static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000,
                static_cast<long long>(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000);
            std::fflush(stdout);
            if (guard)
                guard->close();
        }, Qt::QueuedConnection);
        return false;
    }

private:
    const char* m_windowClass;
    const char* m_label;
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    // Workers come and go (a connection's reader, the dispatcher and the
    // send queue after a pause), and each new thread may get a heap arena
    // of its own, up to eight per core, every one keeping what was freed in
    // it: a few arenas serve the client's threads as well and keep its
    // resident size flat over reconnects.
    mallopt(M_ARENA_MAX, kHeapArenas);

    // Answered before anything touches the data folders or a display.
    if (hasArgument(argc, argv, "--version")) {
        QTextStream(stdout) << "velta " << VELTA_VERSION << '\n';
        return 0;
    }
    if (hasArgument(argc, argv, "--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool quitAfterFirstPaint = takeArgument(argc, argv, "--quit-after-first-paint");
    const bool quitAfterMainWindow = takeArgument(argc, argv, "--quit-after-main-window");
    // Standard error shows warnings and errors; --verbose (or the setting
    // "logVerbose") every log line as well. The start command that follows
    // is read without it.
    setVerboseDebugOutput(takeArgument(argc, argv, "--verbose"));
    // Without a display Qt would abort; say what is missing instead.
    if (const std::string problem = displayProblem(argc, argv); !problem.empty()) {
        std::fprintf(stderr, "velta: %s\n", problem.c_str());
        return 1;
    }
    QCoreApplication::setApplicationName(QStringLiteral("velta"));
    // Without a session runtime folder of the user's own, Qt would make one
    // of a predictable name in the shared temporary folder: the data
    // folder's private one stands in, for Qt and for what the program starts.
    usePrivateRuntimeDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    // Before the first bus connection (Qt's own, for the tray and the
    // accessibility bridge, come with the application object).
    preventSessionBusLaunch();

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    drawWithoutGlUnlessAsked();
    readPngFilesByName();
    // Qt::AA_ShareOpenGLContexts is not set here: the share context the web
    // engine needs is made when its plug-in is loaded (WebEnginePlugin.h).
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTA_VERSION));
    CZUApplication app(argc, argv);
    settleGlChoice();
    // GL asked for: the windows draw without it until the first web page
    // (settleGlChoice), and its stack is loaded and set up on another core
    // once the main window is on the screen, so that page finds it ready.
    GlStackPreload glStackPreload;
    // Before Qt asks fontconfig for the login window's fonts (the font
    // database, as the window is built).
    loadFontConfiguration();
    // The desktop's menu entry ("velta.desktop") and its icon belong to our windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("velta"));

    // A desktop session ends its programs with SIGTERM at log-out: they quit
    // as the user quits them, and the account's database is closed.
    CQuitSignals quitSignals;
    QObject::connect(&quitSignals, &CQuitSignals::quitRequested, &app, [&app](int signalNumber) {
        writeLogQ(QStringLiteral("main"), QStringLiteral("quitting on signal %1").arg(signalNumber));
        quitOnRequest(app);
    });

    FirstPaintQuit firstPaintQuit(nullptr, "first-paint");
    if (quitAfterFirstPaint)
        app.installEventFilter(&firstPaintQuit);
    FirstPaintQuit mainWindowQuit("CZUMainWin", "main-window");
    if (quitAfterMainWindow)
        app.installEventFilter(&mainWindowQuit);

    CSower* controller = sower();
    // Read when the login window is made, after the controller loaded the
    // deployment's settings.
    setOpenIdConfigSource([controller] {
        const CDeploymentOpenId settings = controller->deploymentSettings().openId();
        OpenIdConfig config;
        config.providerHost = settings.providerHost;
        config.redirectHost = settings.redirectHost;
        config.clientSecret = settings.clientSecret;
        config.tokenInQuery = settings.tokenInQuery;
        config.remoteDebugPort = settings.remoteDebugPort;
        return config;
    });
#ifdef VELTA_LINKED_PLUGINS
    registerWebBrowserPane();
    registerOpenIdLoginWindowFromSource();
    registerSoundEffectClips();
    registerQtMediaBackend();
    registerQtCameraSession();
#endif
    ShellServices services;
    ShellCoreHooks core;
    core.init = [controller] { return controller->init(); };
    core.setPictureRecoder = [](PictureRecoder recoder) { CZUHttpTransfer::setImageRecoder(recoder); };
    std::unique_ptr<QWidget> lastWindow;
    ShellLoopHooks loopHooks;
    loopHooks.mainWindowDrawn = [&glStackPreload] {
        // A web page came first (the single sign-on page): GL is set up.
        if (!glInUse())
            glStackPreload.start();
    };
    setBeforeFirstGl([&glStackPreload] { glStackPreload.waitUntilReady(); });
    ShellLoopEnd end = ShellLoopEnd::MainStageEnded;
    if (initApplication(app, services, core))
        end = runApplicationLoop(app, lastWindow, loopHooks);
    setBeforeFirstGl(nullptr);
    glStackPreload.stop();

    ShellTeardownSteps steps;
    // No worker may deliver to a window, or outlive the application object.
    steps.stopCore = [controller] { controller->shutdown(); };
    steps.deleteLastWindow = [&lastWindow] { lastWindow.reset(); };
    steps.clearLoginGuard = [controller] { controller->clearLoginGuard(); };
    steps.deleteSkinManager = [&services] {
        // In the order they were made: skins, conversation windows, emoticons,
        // avatars, then the user menu.
        services.skins.reset();
        if (services.windows) {
            if (CMsgShowWinManager::instance() == services.windows.get())
                CMsgShowWinManager::setInstance(nullptr);
            services.windows.reset();
        }
        services.faces.reset();
        services.heads.reset();
        CUserMenu::releaseInstance();
        // No event loop runs any more: the menu goes now, before its host.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        services.userMenuHost.reset();
    };
    steps.closeStore = [controller] { controller->closeStore(); };
    steps.deleteTranslator = [&services] { services.translator.reset(); };
    runTeardown(steps);
    // A start the running client did not take failed.
    return end == ShellLoopEnd::NotAnswered ? 1 : 0;
}
