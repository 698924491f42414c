// Preloaded into the client by idle_bench when IDLE_BENCH_WAKES is set (never
// part of the program): one line per turn of the main thread's event loop
// that did any work, written to the file IDLE_BENCH_WAKES_LOG names:
//   <monotonic seconds> <thread CPU ms of the turn> <pixmap cache KiB> | <events>
// where each event is "<type>:<receiver class>(<object name>)<<parent class>"
// with the thread CPU ms from it to the next event (or the end of the turn)
// in brackets, and timer events add their id and, for a QTimer, its interval.
// A turn runs from one aboutToBlock of the event dispatcher to the next.
#define Q_TEST_QPIXMAPCACHE // QPixmapCache::totalUsed
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPixmapCache>
#include <QStringList>
#include <QTimer>
#include <QTimerEvent>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

QString describe(const QObject* object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty())
        name += QLatin1Char('(') + object->objectName() + QLatin1Char(')');
    return name;
}

class WakeProbe : public QObject
{
public:
    explicit WakeProbe(std::FILE* out) : m_out(out) {}

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        closeLastEvent();
        if (m_events.size() >= 60)
            return false;
        QString text = QString::number(int(event->type())) + QLatin1Char(':') + describe(receiver);
        if (receiver->parent())
            text += QLatin1Char('<') + describe(receiver->parent());
        if (event->type() == QEvent::Timer) {
            text += QStringLiteral(" timer#%1").arg(static_cast<QTimerEvent*>(event)->timerId());
            if (const auto* timer = qobject_cast<QTimer*>(receiver))
                text += QStringLiteral(" every %1 ms").arg(timer->interval());
        }
        m_events << text;
        return false;
    }

    void turnEnds()
    {
        closeLastEvent();
        const double cpu = threadCpuMs() - m_turnStart;
        if (cpu > 0.2 || !m_events.isEmpty()) {
            std::fprintf(m_out, "%.3f %.2f %d | %s\n", monotonicSeconds(), cpu, QPixmapCache::totalUsed(),
                qPrintable(m_events.join(QStringLiteral("  "))));
            std::fflush(m_out);
        }
        m_events.clear();
        m_turnStart = threadCpuMs();
        m_eventStart = m_turnStart;
    }

private:
    void closeLastEvent()
    {
        const double now = threadCpuMs();
        if (!m_events.isEmpty() && !m_events.last().endsWith(QLatin1Char(']')))
            m_events.last() += QStringLiteral("[%1]").arg(now - m_eventStart, 0, 'f', 2);
        m_eventStart = now;
    }

    std::FILE* m_out;
    QStringList m_events;
    double m_turnStart = threadCpuMs();
    double m_eventStart = m_turnStart;
};

void installWakeProbe()
{
    const char* path = std::getenv("IDLE_BENCH_WAKES_LOG");
    std::FILE* out = path && *path ? std::fopen(path, "w") : nullptr;
    if (!out)
        return;
    // Once the loop runs: the dispatcher exists then.
    QTimer::singleShot(0, [out] {
        auto* probe = new WakeProbe(out);
        qApp->installEventFilter(probe);
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, probe,
            [probe] { probe->turnEnds(); }, Qt::DirectConnection);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installWakeProbe)
