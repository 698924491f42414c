// Memory of an idle, logged-in client beside a bare Qt Widgets window: the
// local server (tools/localserver, its sample organisation) on loopback, the
// real program started as a person starts it ("singleAuth demo1 demo1pass")
// with the server's client settings, its main window shown, then left alone
// for a while. Reads VmRSS (and its anonymous and file parts) and Pss from
// /proc; the bare window, started in the same way and idle as long, is read
// the same. Once with the system's GL (software rendering on a virtual
// display), once with QT_XCB_GL_INTEGRATION=none for both.
//   idle_rss_bench [idle seconds, default 10] [rounds, default 3]
#include "BenchProcess.h"
#include "tests/e2e/E2eClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QVector>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// All four figures are in MiB. A zero means the value could not be read, for instance because the
// process had already gone.
struct Memory
{
    double rss = 0;
    double anon = 0;
    double file = 0;
    double pss = 0;
};

// Takes a kB line from a /proc text and returns MiB, so "VmRSS:   204800 kB" gives 200.0. A field
// that is absent leaves the capture empty, which converts to 0.
double kibField(const QString& text, const char* name)
{
    // The (?m) lets ^ match at the start of each line, and the colon must follow the name
    // directly, so asking for "Pss" does not pick up "Pss_Anon:" or "SwapPss:".
    const QRegularExpression field(QStringLiteral("(?m)^%1:\\s+(\\d+) kB").arg(QLatin1String(name)));
    return field.match(text).captured(1).toDouble() / 1024.0;
}

Memory memoryOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // Pss divides each shared page among the processes that map it. The status file has no such
    // figure, so it comes from the kernel's summed smaps.
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    Memory memory;
    if (status.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(status.readAll());
        memory.rss = kibField(text, "VmRSS");
        memory.anon = kibField(text, "RssAnon");
        memory.file = kibField(text, "RssFile");
    }
    if (rollup.open(QIODevice::ReadOnly))
        memory.pss = kibField(QString::fromLatin1(rollup.readAll()), "Pss");
    return memory;
}

// The mappings that hold most of a process's resident memory, summed per
// file (a library's code, its relocated data and its private pages
// together) or per kind of anonymous memory: what a cut would have to cut.
void printLargestMappings(qint64 pid, int count)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    struct Usage
    {
        double rss = 0;
        double anon = 0;
    };
    QMap<QString, Usage> byName;
    QString current;
    // Matches the line that opens a mapping: address range, permissions, offset, device, inode,
    // then an optional name, which is captured. Field lines such as "Rss:  12 kB" have no address
    // range and fall through to the second pattern.
    const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ \\S+ \\S+ \\S+ \\d+\\s*(.*)$"));
    const QRegularExpression field(QStringLiteral("^(Rss|Anonymous):\\s+(\\d+) kB"));
    for (const QByteArray& raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromLocal8Bit(raw);
        if (const QRegularExpressionMatch match = header.match(line); match.hasMatch()) {
            // The name stays current for the field lines that follow, until the next header
            // replaces it.
            current = match.captured(1).trimmed();
            if (current.isEmpty())
                current = QStringLiteral("[anonymous]");
            continue;
        }
        if (const QRegularExpressionMatch match = field.match(line); match.hasMatch()) {
            // The entry starts at zero when first used, and later mappings of the same name add to
            // it. A library mapped in four segments therefore ends up as one row.
            Usage& usage = byName[current];
            (match.captured(1) == QLatin1String("Rss") ? usage.rss : usage.anon) += match.captured(2).toDouble() / 1024.0;
        }
    }
    // The map is ordered by name, so the totals are copied to a list that can be sorted by size.
    QVector<QPair<double, QString>> order;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        order.append({it->rss, it.key()});
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::printf("  largest mappings (Rss MiB, of it private/anonymous MiB):\n");
    // The full path stays the key and only its last part is printed, so two files with the same
    // name in different directories give two rows.
    for (int i = 0; i < std::min(count, int(order.size())); ++i)
        std::printf("    %7.1f %7.1f  %s\n", order[i].first, byName[order[i].second].anon,
            qPrintable(order[i].second.section(QLatin1Char('/'), -1)));
}

// The lists passed here are never empty: there is at least one round, and a failed one ends the
// program before any summary.
void printSpread(const char* what, const std::vector<double>& values)
{
    const Spread spread = spreadOf(values);
    std::printf("  %-24s median %7.1f MiB   range %.1f – %.1f\n", what, spread.median, spread.min, spread.max);
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first so that it is destroyed last, after the server and the clients that main
    // creates later.
    VirtualDisplay display;
    if (!display.ensure())
        return 1;
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0 and is raised to 1, so "abc" means one second, not the
    // default of ten.
    const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    E2eServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    // The variable is changed in this process and reaches the programs started from it. The first
    // pass removes it, so a value set in the caller's shell cannot turn both passes into the same
    // measurement.
    for (const bool glOff : {false, true}) {
        if (glOff)
            qputenv("QT_XCB_GL_INTEGRATION", "none");
        else
            qunsetenv("QT_XCB_GL_INTEGRATION");
        std::printf("== %s, idle %d s, %d rounds\n", glOff ? "QT_XCB_GL_INTEGRATION=none" : "software GL (default)",
            idleSeconds, rounds);
        std::printf("%5s %10s %10s %10s %10s | %10s %10s\n", "round", "velta RSS", "anon", "file", "Pss", "bare RSS",
            "bare Pss");
        std::vector<double> rss, pss, anon, bareRss, barePss, ratios;
        for (int round = 0; round < rounds; ++round) {
            E2eClient client(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
            if (const QString problem = client.configure(server, QStringLiteral("demo1")); !problem.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(problem));
            if (!client.start(QStringLiteral("demo1"), QStringLiteral("demo1pass"))) {
                std::fprintf(stderr, "velta did not start\n");
                return 1;
            }
            // The idle time starts only once this wait succeeds, so start-up and login do not eat
            // into it.
            if (const QString problem = client.run(QStringLiteral("waitmain"), 120000); !problem.isEmpty()) {
                std::fprintf(stderr, "no main window: %s\n%s\n", qPrintable(problem), qPrintable(client.output()));
                return 1;
            }
            // With the defaults the waits alone take 120 s: two programs of 10 s each, three
            // rounds, two passes.
            QTest::qWait(idleSeconds * 1000);
            // Read while the client still runs, since its /proc entry disappears with it.
            const Memory velta = memoryOf(client.pid());
            if (round == 0)
                printLargestMappings(client.pid(), 25);
            client.stop();

            QProcess bare;
            PrivateHome home;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Each pair is cut at its first equals sign, so "A=b=c" sets A to "b=c". These values
            // replace inherited ones of the same name.
            for (const std::string& pair : home.environment()) {
                const size_t equals = pair.find('=');
                environment.insert(QString::fromStdString(pair.substr(0, equals)),
                    QString::fromStdString(pair.substr(equals + 1)));
            }
            bare.setProcessEnvironment(environment);
            bare.setProcessChannelMode(QProcess::ForwardedChannels);
            bare.start(QStringLiteral(BARE_WINDOW_EXECUTABLE), QStringList());
            bare.waitForStarted(10000);
            QTest::qWait(idleSeconds * 1000);
            const Memory baseline = memoryOf(bare.processId());
            bare.kill();
            bare.waitForFinished(10000);

            rss.push_back(velta.rss);
            anon.push_back(velta.anon);
            pss.push_back(velta.pss);
            bareRss.push_back(baseline.rss);
            barePss.push_back(baseline.pss);
            // A baseline that could not be read records a ratio of 0 instead of dividing by zero.
            ratios.push_back(baseline.rss > 0 ? velta.rss / baseline.rss : 0);
            std::printf("%5d %10.1f %10.1f %10.1f %10.1f | %10.1f %10.1f   (MiB)\n", round, velta.rss, velta.anon,
                velta.file, velta.pss, baseline.rss, baseline.pss);
            std::fflush(stdout);
        }
        std::printf("summary:\n");
        printSpread("velta VmRSS", rss);
        printSpread("velta RssAnon", anon);
        printSpread("velta Pss", pss);
        printSpread("bare VmRSS", bareRss);
        printSpread("bare Pss", barePss);
        // The ratio is taken per round and then summarised, not computed from the two medians.
        // Rounds of 100/50, 120/40 and 150/60 give a median of 2.50, while the medians 120 and 50
        // would give 2.40.
        const Spread ratio = spreadOf(ratios);
        std::printf("  %-24s median %7.2f x     range %.2f – %.2f\n", "VmRSS ratio", ratio.median, ratio.min,
            ratio.max);
    }
    return 0;
}
