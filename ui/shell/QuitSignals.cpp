/*
 * Carries a Unix signal into the Qt event loop through a pipe: the handler writes one byte, the
 * notifier wakes, and onReadable emits quitRequested. The pipe and the flag are file-wide because
 * a plain signal handler has no object to reach, so a second object made meanwhile stays inactive.
 */
#include "ui/shell/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_requested = 0;

extern "C" void onQuitSignal(int signalNumber)
{
    if (g_requested) {
        // Asked again while quitting: end now, as without the handler.
        std::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        // The raised signal stays blocked while its own handler runs; it ends the program on
        // return.
        return;
    }
    g_requested = 1;
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

} // namespace

CQuitSignals::CQuitSignals(QObject* parent)
    : QObject(parent)
{
    // Non-blocking, so the read loop in onReadable ends once the pipe is empty.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_requested = 0;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CQuitSignals::onReadable);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kQuitSignals)
        ::sigaction(number, &action, nullptr);
}

CQuitSignals::~CQuitSignals()
{
    if (!m_notifier)
        return;
    // Handlers go first, so none writes to a closed descriptor.
    for (int number : kQuitSignals)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void CQuitSignals::onReadable()
{
    unsigned char number = 0;
    while (::read(g_pipe[0], &number, 1) == 1)
        emit quitRequested(number);
}
