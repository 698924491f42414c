// The main window's search box as the program runs it: the client's core
// logged in as demo1 to the local server (tools/localserver, its sample
// organisation) on loopback, a key typed, and the time until the result
// panel shows that key's results, drawn (offscreen):
//
//   SearchBox/<key>   CSower::searchUser, the search thread's "searchUser"
//                     side request ("base/ask.do", HTTPS), the recent
//                     conversations and stored groups merged in, the UI
//                     notification delivered by the notification bus (its
//                     delivery tick included) to a receiver that fills the
//                     panel as the main window does (CZUMainWin::onSearchResult),
//                     the panel drawn with the avatars asked of the photo
//                     service. Between two timed keys another key's results
//                     are shown (untimed), as while a person types;
//   RawAsk/<key>      the raw baseline, same run: the same request URL sent
//                     by one libcurl GET on a fresh handle, the reply read and
//                     nothing done with it.
//
// The server answers both alike (at most 20 users); the difference is the
// client's own share. Each runs against the sample organisation (40 people)
// and, in the same run, against the sample grown to a large company (the
// local server's --people; 100,000 people unless USER_SEARCH_BENCH_PEOPLE
// says otherwise): the names say which ("sample/zh", "large/zh").
//   ./build/bench/services/user_search_bench
#include "foundation/StringUtil.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "network/ActionCode.h"
#include "network/BusinessBase.h"
#include "network/Communication.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "network/UiNotifyTable.h"
#include "network/controller/Sower.h"
#include "network/http/HttpSettings.h"
#include "tests/e2e/E2eClient.h"
#include "tests/support/InMemorySecretStore.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"
#include "ui/shell/SearchResultsPanel.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>

namespace {

const QString kContacts = QStringLiteral("联系人");
const QString kGroups = QStringLiteral("群聊");

// The part of the main window that answers the search box: the result panel
// over a content area of the main window's size, filled from the user search
// notification the way the main window fills it.
class SearchWindow : public CUIObservable
{
public:
    SearchWindow()
    {
        content.resize(660, 560);
        panel = new CSearchResultsPanel(&content);
        content.show();
        panel->place();
        QApplication::processEvents();
    }

    // Types the key and waits (in an event loop, as the program does) until
    // its results are drawn; false when none came or the search failed.
    bool type(const QString& key, CSower& sower, int timeoutMs = 30000)
    {
        m_key = key;
        m_outcome = Waiting;
        panel->setState(CSearchResultsPanel::Searching);
        sower.searchUser(key.toStdWString());
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        m_answered = [&loop] { loop.quit(); };
        if (m_outcome == Waiting)
            loop.exec();
        m_answered = nullptr;
        // The rows a key leaves go as the event loop frees them.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_outcome == Shown;
    }

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& /*text2*/,
        CDataBase* payload) override
    {
        if (module != UiNotifyModule::UserSearch || QString::fromStdWString(text) != m_key)
            return;
        if (subCode != UiNotifyResult::Succeeded) {
            finish(Failed);
            return;
        }
        QMap<QString, QList<SearchResultEntry>> groups;
        groups.insert(kContacts, {});
        groups.insert(kGroups, {});
        for (const CSession* entity : uiPayloadEntries<CSession>(module, subCode, payload)) {
            if (!entity || (entity->belong != SessionUser && entity->belong != SessionGroup))
                continue;
            const bool user = entity->belong == SessionUser;
            groups[user ? kContacts : kGroups].append(CSearchResultsPanel::makeEntry(
                QString::fromStdWString(entity->id), QString::fromStdWString(entity->name), user));
        }
        panel->showResults(groups, {kContacts, kGroups});
        content.repaint();
        finish(Shown);
    }

    int rows() const { return panel->resultList()->count(); }

    QWidget content;
    CSearchResultsPanel* panel = nullptr;

private:
    enum Outcome { Waiting, Shown, Failed };
    void finish(Outcome outcome)
    {
        m_outcome = outcome;
        if (m_answered)
            m_answered();
    }

    QString m_key;
    Outcome m_outcome = Waiting;
    std::function<void()> m_answered;
};

// The local server, and the core logged in to it as a person's client is:
// host, port and CA from the settings file.
struct Client
{
    E2eServer server;
    QTemporaryDir root;
    CSower sower;
    std::unique_ptr<CHeadWidgetManagerEx> heads;
    std::unique_ptr<SearchWindow> window;
    QString problem;

    explicit Client(int people)
    {
        QStringList arguments;
        if (people > 0)
            arguments << QStringLiteral("--people") << QString::number(people);
        if (!server.start(arguments)) {
            problem = QStringLiteral("the local server did not start");
            return;
        }
        QFile settings(root.filePath(QStringLiteral("config.txt")));
        if (!settings.open(QIODevice::WriteOnly)) {
            problem = QStringLiteral("no settings file");
            return;
        }
        settings.write(QJsonDocument(QJsonObject{{"host", "127.0.0.1"}, {"port", server.httpsPort()},
                                         {"caFile", server.caFile()}})
                           .toJson());
        settings.close();
        CHttpSettings::reset();
        CSowerOptions options;
        options.environment.rootDir = root.path();
        options.environment.secretStore = std::make_shared<InMemorySecretStore>();
        options.environment.autoStartDir = root.filePath(QStringLiteral("autostart"));
        if (!sower.init(options)) {
            problem = QStringLiteral("the core did not start");
            return;
        }
        const std::wstring userHead = CSkinManager::instance()->userHeadPath().toStdWString();
        const std::wstring groupHead = CSkinManager::instance()->groupHeadPath().toStdWString();
        sower.setPhotoSettings(userHead, groupHead, CSkinManager::instance()->systemGroupHeadPath().toStdWString(),
            CSkinManager::instance()->appHeadPath().toStdWString());
        heads = std::make_unique<CHeadWidgetManagerEx>([this](const QString& id, int kind, CPhoto& out) {
            sower.requestPhoto(id.toStdWString(), static_cast<AvatarKind>(kind), out);
        });
        window = std::make_unique<SearchWindow>();
        LoginWatch login;
        sower.login(L"demo1", L"demo1pass", false);
        QEventLoop loop;
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        login.done = [&loop] { loop.quit(); };
        loop.exec();
        if (login.result != UiNotifyResult::Succeeded)
            problem = QStringLiteral("demo1 did not log in");
    }
    ~Client()
    {
        window.reset();
        heads.reset();
        sower.shutdown();
        CHttpSettings::reset();
    }

    struct LoginWatch : CUIObservable
    {
        void notify(int module, int subCode, const std::wstring&, const std::wstring&, CDataBase*) override
        {
            if (module != UiNotifyModule::Login || subCode == UiNotifyResult::Started || result >= 0)
                return;
            result = subCode;
            if (done)
                done();
        }
        int result = -1;
        std::function<void()> done;
    };
};

// Made on the first benchmark that needs it, ended before the application or
// before the next organisation's (one core at a time).
std::unique_ptr<Client> g_client;
int g_people = -1;

int largePeople()
{
    const int people = qEnvironmentVariableIntValue("USER_SEARCH_BENCH_PEOPLE");
    return people > 40 ? people : 100000;
}

// The client of the organisation: "sample" or "large".
Client& client(const char* organisation)
{
    const int people = std::string(organisation) == "large" ? largePeople() : 0;
    if (!g_client || g_people != people) {
        g_client.reset();
        g_people = people;
        g_client = std::make_unique<Client>(people);
    }
    return *g_client;
}

void SearchBox(benchmark::State& state, const char* organisation, const char* key)
{
    Client& c = client(organisation);
    if (!c.problem.isEmpty()) {
        state.SkipWithError(c.problem.toUtf8().constData());
        return;
    }
    const QString typed = QString::fromUtf8(key);
    for (auto _ : state) {
        state.PauseTiming();
        const bool other = c.window->type(QStringLiteral("li"), c.sower);
        state.ResumeTiming();
        if (!other || !c.window->type(typed, c.sower)) {
            state.SkipWithError("no results were shown");
            return;
        }
    }
    state.counters["rows"] = c.window->rows();
}

size_t keepReply(char* data, size_t size, size_t count, void* reply)
{
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

void RawAsk(benchmark::State& state, const char* organisation, const char* key)
{
    Client& c = client(organisation);
    if (!c.problem.isEmpty()) {
        state.SkipWithError(c.problem.toUtf8().constData());
        return;
    }
    QJsonObject envelope = CBusinessBase::makeEnvelope(ActionCode::searchUser);
    envelope.insert(QStringLiteral("data"),
        QJsonObject{{QStringLiteral("key"), QString::fromUtf8(key)}, {QStringLiteral("all"), false},
            {QStringLiteral("limit"), 20}});
    const std::string url = wstringToUtf8(c.sower.connection()->askUrl(jsonToWString(envelope)));
    const QByteArray caFile = c.server.caFile().toLocal8Bit();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string reply;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &keepReply);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (result != CURLE_OK || reply.find("\"0000\"") == std::string::npos) {
            state.SkipWithError("the raw request failed");
            return;
        }
        bytes = reply.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

// Part of several login names, one letter (more people than the 20 the
// server gives), a surname, a full pinyin and initials; in the sample
// organisation, then in the large one.
#define USER_SEARCH_KEYS(organisation)                                                                                 \
    BENCHMARK_CAPTURE(RawAsk, organisation/zh, #organisation, "zh")->Unit(benchmark::kMillisecond)->UseRealTime();     \
    BENCHMARK_CAPTURE(SearchBox, organisation/zh, #organisation, "zh")->Unit(benchmark::kMillisecond)->UseRealTime();  \
    BENCHMARK_CAPTURE(RawAsk, organisation/a, #organisation, "a")->Unit(benchmark::kMillisecond)->UseRealTime();       \
    BENCHMARK_CAPTURE(SearchBox, organisation/a, #organisation, "a")->Unit(benchmark::kMillisecond)->UseRealTime();    \
    BENCHMARK_CAPTURE(RawAsk, organisation/zhu, #organisation, "朱")->Unit(benchmark::kMillisecond)->UseRealTime();    \
    BENCHMARK_CAPTURE(SearchBox, organisation/zhu, #organisation, "朱")->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK_CAPTURE(RawAsk, organisation/zhangwei, #organisation, "zhangwei")                                      \
        ->Unit(benchmark::kMillisecond)                                                                               \
        ->UseRealTime();                                                                                              \
    BENCHMARK_CAPTURE(SearchBox, organisation/zhangwei, #organisation, "zhangwei")                                   \
        ->Unit(benchmark::kMillisecond)                                                                               \
        ->UseRealTime();                                                                                              \
    BENCHMARK_CAPTURE(RawAsk, organisation/lxy, #organisation, "lxy")->Unit(benchmark::kMillisecond)->UseRealTime();   \
    BENCHMARK_CAPTURE(SearchBox, organisation/lxy, #organisation, "lxy")->Unit(benchmark::kMillisecond)->UseRealTime()

USER_SEARCH_KEYS(sample);
USER_SEARCH_KEYS(large);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initUiKit();
    CSkinManager skins(QStringLiteral("://Image/skin.ini"));
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_client.reset();
    curl_global_cleanup();
    return 0;
}
