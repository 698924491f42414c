// The real program logged in to a company of N people beside the same login
// to the sample organisation of 40, in one run: two local servers on
// loopback, one with its sample organisation and one grown to N people
// (--people N); the program started as a person starts it (its settings
// written by "configure-client"), the password typed into its login window
// and Return pressed. Each round, for each organisation in turn:
//   - Return to the main window's first frame on the screen (a start with
//     --quit-after-main-window);
//   - a second start, left running: Return to the whole tree stored in the
//     account's ZU.db (every person of the organisation in DepartmentUser),
//     polled every 20 ms; then the RSS logged in, at that moment and once
//     the program has been left alone for the settling time, and its peak
//     (VmHWM) up to then; and the logins the server counted (one: no
//     reconnect).
// The people search ("a pinyin key to results") is timed by
// user_search_bench, on the same two organisations.
//   large_org_bench [people, default 100000] [rounds, default 3] [settle seconds, default 10]
// Starts Xvfb itself when DISPLAY is not set.
#include "BenchProcess.h"
#include "PersonLogin.h"
#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/E2eClient.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kPassword[] = "demo1pass";
const QString kDemo1 = QStringLiteral("u014");
const StartVariant kVariant{"GL off", "", ""};

// The people stored in the tree of the account's ZU.db under that home;
// with forget, the stored members are deleted first (the program not
// running), so that the next login's tree is measured, not the last one's.
int storedPeople(const QString& home, bool forget = false)
{
    QDirIterator it(home, {QStringLiteral("ZU.db")}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return 0;
    const QByteArray path = it.next().toUtf8();
    sqlite3* db = nullptr;
    int people = 0;
    if (forget && sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(db, "delete from DepartmentUser", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "select count(distinct userId) from DepartmentUser", -1, &count, nullptr) == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            people = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return people;
}

double statusMib(qint64 pid, const char* field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression line(QStringLiteral("(?m)^%1:\\s+(\\d+) kB").arg(QLatin1String(field)));
    return line.match(QString::fromLatin1(file.readAll())).captured(1).toDouble() / 1024.0;
}

struct Organisation
{
    std::string name;
    int people = 0;
    E2eServer server;
};

struct Round
{
    bool ok = false;
    std::string problem;
    double returnToMainMs = 0;
    double returnToTreeMs = 0;
    double rssAtTreeMib = 0;
    double rssSettledMib = 0;
    double peakMib = 0;
    int logins = 0;
};

// The program started in the environment of a home configured for the
// organisation, with the arguments; the login window found and the password
// typed. Returns
// the time of Return (monotonic microseconds), 0 when no login window came.
long long startAndTypePassword(QProcess& velta, const QProcessEnvironment& env, DesktopUser& desk,
    const QStringList& arguments)
{
    velta.setProcessEnvironment(env);
    velta.setStandardErrorFile(QProcess::nullDevice());
    velta.start(QStringLiteral(VELTA_EXECUTABLE), arguments);
    velta.waitForStarted(10000);
    const unsigned long login = waitForWindow(desk, velta, 60000, isLoginWindow);
    if (!login)
        return 0;
    typePassword(desk, login, kPassword);
    return monotonicUs();
}

Round measure(Organisation& organisation, DesktopUser& desk, int settleSeconds)
{
    Round round;
    QTemporaryDir home;
    const QProcessEnvironment env = personEnvironment(home.path(), kVariant);
    if (const QString problem = configureClientHome(env, home.path(), organisation.server, QStringLiteral("demo1"));
        !problem.isEmpty()) {
        round.problem = problem.toStdString();
        return round;
    }
    // Return to the main window's first frame.
    {
        QProcess velta;
        const long long returnUs =
            startAndTypePassword(velta, env, desk, {QStringLiteral("--quit-after-main-window")});
        QByteArray printed;
        QElapsedTimer clock;
        clock.start();
        while (returnUs && !printed.contains("main-window ") && clock.elapsed() < 300000
            && velta.state() != QProcess::NotRunning) {
            velta.waitForReadyRead(1000);
            printed += velta.readAllStandardOutput();
        }
        endProcess(velta);
        const int at = printed.indexOf("main-window ");
        if (at < 0) {
            round.problem = returnUs ? "showed no main window" : "showed no login window";
            return round;
        }
        round.returnToMainMs = (std::atoll(printed.constData() + at + 12) - returnUs) / 1000.0;
    }

    // Return to the tree stored, then the memory logged in.
    if (storedPeople(home.path(), true) != 0) {
        round.problem = "the stored tree could not be emptied";
        return round;
    }
    const int loginsBefore =
        organisation.server.control(QJsonObject{{"cmd", "logins"}, {"user", kDemo1}}).value("logins").toInt();
    QProcess velta;
    const long long returnUs = startAndTypePassword(velta, env, desk, {});
    if (!returnUs) {
        round.problem = "showed no login window";
        endProcess(velta);
        return round;
    }
    QElapsedTimer clock;
    clock.start();
    while (storedPeople(home.path()) < organisation.people && clock.elapsed() < 600000
        && velta.state() == QProcess::Running)
        QTest::qWait(20);
    const long long storedUs = monotonicUs();
    if (storedPeople(home.path()) < organisation.people) {
        round.problem = "the tree was not stored (" + std::to_string(storedPeople(home.path())) + " people)";
        endProcess(velta);
        return round;
    }
    round.returnToTreeMs = (storedUs - returnUs) / 1000.0;
    const qint64 pid = velta.processId();
    round.rssAtTreeMib = statusMib(pid, "VmRSS");
    QTest::qWait(settleSeconds * 1000);
    round.rssSettledMib = statusMib(pid, "VmRSS");
    round.peakMib = statusMib(pid, "VmHWM");
    round.logins = organisation.server.control(QJsonObject{{"cmd", "logins"}, {"user", kDemo1}}).value("logins").toInt()
        - loginsBefore;
    endProcess(velta);
    round.ok = true;
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int people = argc > 1 ? std::max(41, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int settle = argc > 3 ? std::max(0, std::atoi(argv[3])) : 10;
    VirtualDisplay display;
    if (!display.ensure())
        return 1;
    DesktopUser desk;
    if (!desk.ok()) {
        std::fprintf(stderr, "no display for the key presses\n");
        return 1;
    }
    std::vector<std::unique_ptr<Organisation>> organisations;
    for (const int size : {40, people}) {
        auto organisation = std::make_unique<Organisation>();
        organisation->name = size == 40 ? "sample (40)" : std::to_string(size) + " people";
        organisation->people = size;
        QStringList arguments{QStringLiteral("--control-stdin")};
        if (size != 40)
            arguments << QStringLiteral("--people") << QString::number(size);
        QElapsedTimer seeding;
        seeding.start();
        if (!organisation->server.start(arguments)) {
            std::fprintf(stderr, "the local server of %s did not start\n", organisation->name.c_str());
            return 1;
        }
        std::printf("%s: the local server ready in %.1f s\n", organisation->name.c_str(), seeding.elapsed() / 1000.0);
        organisations.push_back(std::move(organisation));
    }
    std::printf("DISPLAY=%s, %d rounds, %d s settling; GL off\n", std::getenv("DISPLAY"), rounds, settle);
    std::printf("%5s %6s %-16s %12s %12s %11s %12s %9s %7s\n", "round", "load", "organisation", "Return→main",
        "Return→tree", "RSS at tree", "RSS settled", "peak RSS", "logins");
    std::vector<std::vector<Round>> results(organisations.size());
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < organisations.size(); ++i) {
            // The order turns from round to round.
            const size_t o = (i + static_cast<size_t>(r)) % organisations.size();
            const double load = loadAverage();
            const Round round = measure(*organisations[o], desk, settle);
            std::printf("%5d %6.1f %-16s", r, load, organisations[o]->name.c_str());
            if (!round.ok) {
                std::printf(" %s\n", round.problem.c_str());
                continue;
            }
            std::printf(" %9.0f ms %9.0f ms %7.1f MiB %8.1f MiB %5.1f MiB %7d\n", round.returnToMainMs,
                round.returnToTreeMs, round.rssAtTreeMib, round.rssSettledMib, round.peakMib, round.logins);
            std::fflush(stdout);
            results[o].push_back(round);
        }
    }
    std::printf("summary (medians and ranges over the good rounds):\n");
    for (size_t o = 0; o < organisations.size(); ++o) {
        std::vector<double> mainMs, treeMs, rss, settled, peak;
        for (const Round& round : results[o]) {
            mainMs.push_back(round.returnToMainMs);
            treeMs.push_back(round.returnToTreeMs);
            rss.push_back(round.rssAtTreeMib);
            settled.push_back(round.rssSettledMib);
            peak.push_back(round.peakMib);
        }
        std::printf("== %s\n", organisations[o].get()->name.c_str());
        const auto print = [](const char* what, const std::vector<double>& values, const char* unit) {
            if (values.empty()) {
                std::printf("  %-28s no good round\n", what);
                return;
            }
            const Spread spread = spreadOf(values);
            std::printf("  %-28s median %9.1f %-3s range %.1f – %.1f\n", what, spread.median, unit, spread.min,
                spread.max);
        };
        print("Return to main window", mainMs, "ms");
        print("Return to tree stored", treeMs, "ms");
        print("RSS when the tree is stored", rss, "MiB");
        print("RSS settled", settled, "MiB");
        print("peak RSS", peak, "MiB");
    }
    return 0;
}
