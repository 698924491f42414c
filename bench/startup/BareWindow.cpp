// The baseline of the start-up benchmarks: a bare Qt Widgets window, as
// small as a program with a window gets. With --quit-after-first-paint it
// prints "first-paint <microseconds> cpu <microseconds>" (the monotonic clock
// and the CPU it used so far) once its window's first frame is on the screen
// and quits, as velta does with the same option; without it
// the window stays until the program is ended.
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

class FirstPaintQuit : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_done || !watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!window->isVisible())
            return false;
        m_done = true;
        // As velta: the clock is read in a call posted from the first paint
        // event, once the frame is on the screen, after a round trip on the
        // toolkit's connection that handles no event.
        QPointer<QWidget> guard(window);
        QMetaObject::invokeMethod(this, [guard] {
            if (xcb_connection_t* connection = QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr)
                std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            else
                QGuiApplication::sync();
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            timespec cpu {};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
            std::printf("first-paint %lld cpu %lld\n", static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000,
                static_cast<long long>(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000);
            std::fflush(stdout);
            if (guard)
                guard->close();
        }, Qt::QueuedConnection);
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    bool quitAfterFirstPaint = false;
    for (int i = 1; i < argc; ++i) {
        // As velta: answered before anything else (the loader's figures).
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("bare_window");
            return 0;
        }
        quitAfterFirstPaint |= std::strcmp(argv[i], "--quit-after-first-paint") == 0;
    }
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    FirstPaintQuit firstPaintQuit;
    if (quitAfterFirstPaint)
        app.installEventFilter(&firstPaintQuit);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(430, 330);
    window.show();
    return app.exec();
}
