// The company-application service against the HTTPS file peer, which plays
// the application server and the applications' unread addresses: the list,
// the poll passes on a hand-moved clock, marking read, and the stop at logout.
#include "extras/BusCompanyApp.h"
#include "model/App.h"
#include "model/DataList.h"
#include "foundation/LocalEnvironment.h"
#include "model/store/DataCenter.h"
#include "tests/services/support/ServiceFixture.h"

#include "tests/support/WaitLimit.h"
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

namespace {

QJsonObject app(const QString& id, const QString& name, const QString& type, const QString& unread = QString(),
    const QString& extra = QString())
{
    QJsonObject o{{"appId", id}, {"appName", name}, {"appType", type}, {"appHomeUrl", "home/" + id}};
    if (!unread.isEmpty())
        o.insert("unreadUrl", unread);
    if (!extra.isEmpty())
        o.insert("extalConfig", extra);
    return o;
}

QString json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonObject unreadPage(bool success, int result, const QString& gate = QString())
{
    QJsonObject page{{"body", json(QJsonObject{{"code", "0000"}, {"msg", ""},
                                   {"data", QJsonObject{{"success", success}, {"result", result}}}})}};
    if (!gate.isEmpty())
        page.insert("gate", gate);
    return page;
}

class CompanyAppServiceTest : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        QJsonObject reply = loginReply();
        QJsonObject data = reply.value("data").toObject();
        data.insert("appUrl", filePeer.baseUrl());
        reply.insert("data", data);
        ASSERT_TRUE(msgPeer.reply("login", reply));
        service().setClock(&clock);
    }
    void TearDown() override
    {
        service().stop();
        service().setClock(nullptr);
        ServiceFixture::TearDown();
    }

    CBusCompanyApp& service() { return *sower.facade()->companyApp; }

    // The list of two categories: a1 a2 a3, then a4 and a1 again (renamed).
    static QJsonObject listPage()
    {
        const QJsonArray first{app("a1", "OA", "办公", "unread/a1?t=${ticket}&m=${mac}"),
            app("a2", "Mail", "办公", "unread/a2"), app("a3", "CRM", "办公", "unread/a3")};
        const QJsonArray second{app("a4", "Wiki", "知识", QString(), R"({"defaultBrowser":"TRUE"})"),
            app("a1", "OA2", "办公", "unread/a1?t=${ticket}&m=${mac}", R"({"clean_unread_url":"clean/a1"})")};
        const QJsonObject reply{{"code", "0000"}, {"msg", ""},
            {"data", QJsonObject{{"companyApp", QJsonArray{QJsonObject{{"appList", first}},
                                                    QJsonObject{{"appList", second}}}}}}};
        return QJsonObject{{"body", json(reply)}};
    }

    // Served as the applications' servers serve them, keeping connections open.
    bool setPages(const QJsonObject& pages)
    {
        return setAskReplies(QJsonObject(), QJsonObject{{"pages", pages}, {"keepAlive", true}});
    }

    int requestsTo(const QString& path) { return filePeer.requestsTo(path).size(); }
    bool waitRequests(const QString& path, int n)
    {
        return QTest::qWaitFor([&] { return requestsTo(path) >= n; }, velta_test::waitLimitMs(20000));
    }

    std::vector<UiEvent> changes(size_t from) const
    {
        std::vector<UiEvent> found;
        for (size_t i = from; i < ui->events.size(); ++i) {
            if (ui->events[i].module == UiNotifyModule::AppChanged)
                found.push_back(ui->events[i]);
        }
        return found;
    }

    // The lines of the data root's logs that hold the text.
    QStringList logLinesWith(const QString& text)
    {
        flushLogs();
        QStringList found;
        QDirIterator files(root.path(), QStringList{"*.log", "*.txt"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
                if (line.contains(text))
                    found << line;
            }
        }
        return found;
    }

    ManualClock clock;
};

} // namespace

TEST_F(CompanyAppServiceTest, ListThenPollPassesPublishOnlyChangedCounters)
{
    ASSERT_TRUE(setPages(QJsonObject{{"api/v2/company_app/list_apps_by_category", listPage()},
        {"unread/a1", unreadPage(true, 2)}, {"unread/a2", unreadPage(false, 5)}, {"unread/a3", unreadPage(true, 0)},
        {"clean/a1", QJsonObject{{"body", R"({"code":"0000","msg":"","data":{}})"}}}}));
    ASSERT_TRUE(loginAndSettle());
    sower.requestAppList(L"c1");

    ASSERT_TRUE(ui->waitFor(UiNotifyModule::AppListLoaded, UiNotifyResult::Succeeded, 20000));
    const auto* list = static_cast<CDataList*>(ui->of(UiNotifyModule::AppListLoaded).front().payload.get());
    std::vector<std::wstring> ids;
    for (const CDataBase* item : list->items)
        ids.push_back(item->id);
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"a1", L"a2", L"a3", L"a4"}));
    EXPECT_EQ(static_cast<const CApp*>(list->items.front())->name, L"OA2");
    EXPECT_EQ(static_cast<const CApp*>(list->items.back())->defaultBrowser, 1);
    const QJsonObject listQuery = filePeer.requestsTo("api/v2/company_app/list_apps_by_category").front()
                                      .value("query").toObject();
    EXPECT_EQ(listQuery.value("ticket").toString(), kTicket);
    EXPECT_EQ(listQuery.value("refDeptId").toString(), "c1");
    EXPECT_EQ(listQuery.value("from").toString(), "pc");

    // First pass at once: only a1 changed (a2 failed, a3 stayed 0, a4 has no address).
    ASSERT_TRUE(waitRequests("unread/a3", 1));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::AppUnread, UiNotifyResult::Succeeded, 20000));
    EXPECT_EQ(filePeer.requestsTo("unread/a1").front().value("query").toObject().value("t").toString(), kTicket);
    std::vector<UiEvent> changed = changes(0);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].text, L"a1");
    EXPECT_EQ(static_cast<const CApp*>(changed[0].payload.get())->unreadCount, 2);
    EXPECT_EQ(ui->of(UiNotifyModule::AppUnread).back().text, L"2");

    // Nothing more before 30 s; then a pass where a1 repeats and a2 succeeds.
    ASSERT_TRUE(setPages(QJsonObject{{"api/v2/company_app/list_apps_by_category", listPage()},
        {"unread/a1", unreadPage(true, 2)}, {"unread/a2", unreadPage(true, 4)}, {"unread/a3", unreadPage(true, 0)},
        {"clean/a1", QJsonObject{{"body", R"({"code":"0000","msg":"","data":{}})"}}}}));
    const size_t mark = ui->events.size();
    clock.advance(CBusCompanyApp::kPollIntervalMs);
    // The loop sleeps until the pass is due by its clock; given the moved
    // clock again, it reads the time again.
    service().setClock(&clock);
    ASSERT_TRUE(waitRequests("unread/a3", 2));
    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) { return e.module == UiNotifyModule::AppUnread && e.text == L"6"; },
        20000, mark));
    changed = changes(mark);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].text, L"a2");
    EXPECT_EQ(requestsTo("unread/a1"), 2);
    // Both passes asked on one connection.
    QSet<int> connections;
    for (const char* path : {"unread/a1", "unread/a2", "unread/a3"}) {
        for (const QJsonObject& request : filePeer.requestsTo(QLatin1String(path)))
            connections.insert(request.value("clientPort").toInt());
    }
    EXPECT_EQ(connections.size(), 1);

    // Opening a1 clears it at once and calls its clean-unread address.
    const size_t opened = ui->events.size();
    sower.openApp(L"a1");
    ASSERT_TRUE(waitRequests("clean/a1", 1));
    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) { return e.module == UiNotifyModule::AppUnread && e.text == L"4"; },
        20000, opened));
    EXPECT_EQ(static_cast<const CApp*>(changes(opened).front().payload.get())->unreadCount, 0);

    // Neither the ticket nor the expanded device id reaches a log line of
    // these requests; the polls' good replies are logged by their size, the
    // list's reply by its size and beginning.
    const QString mac = QString::fromStdWString(dataCenter()->localEnvironment().deviceInfo().deviceId);
    QDirIterator files(root.path(), QStringList{"*.log", "*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    int lines = 0;
    int polls = 0;
    bool listWhole = false;
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
            if (!line.contains("unread/") && !line.contains("company_app"))
                continue;
            ++lines;
            EXPECT_FALSE(line.contains(kTicket)) << line.toStdString();
            EXPECT_FALSE(!mac.isEmpty() && line.contains(mac)) << line.toStdString();
            if (line.contains("unread/a3")) {
                ++polls;
                EXPECT_FALSE(line.contains("success")) << line.toStdString();
            }
            listWhole = listWhole || (line.contains("company_app") && line.contains("appList"));
        }
    }
    EXPECT_GT(lines, 0);
    EXPECT_GE(polls, 2);
    EXPECT_TRUE(listWhole);
}

TEST_F(CompanyAppServiceTest, OneLoopServesEveryListAndStopReturnsWhileARequestHangs)
{
    ASSERT_TRUE(setPages(QJsonObject{{"api/v2/company_app/list_apps_by_category", listPage()},
        {"unread/a1", unreadPage(true, 1, "never")}, {"unread/a2", unreadPage(true, 1)}}));
    ASSERT_TRUE(loginAndSettle());
    sower.requestAppList(L"c1");
    ASSERT_TRUE(waitRequests("unread/a1", 1));

    // A second list while the loop hangs in a1's request: no second loop.
    sower.requestAppList(L"c1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::AppListLoaded).size() == 2; }, velta_test::waitLimitMs(20000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().taskCount() == 1; }, velta_test::waitLimitMs(20000)));

    QElapsedTimer timer;
    timer.start();
    service().stop();
    // The peer holds the answer for 120 s; the abandoned request must not.
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(service().taskCount(), 0);
    EXPECT_EQ(requestsTo("unread/a2"), 0);

    // A failed list after logout reports its reason and starts no loop.
    ASSERT_TRUE(setPages(QJsonObject{{"api/v2/company_app/list_apps_by_category",
        QJsonObject{{"body", R"({"code":"1001","msg":"无权限"})"}}}}));
    sower.requestAppList(L"c1");
    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) {
        return e.module == UiNotifyModule::AppListLoaded && e.result == UiNotifyResult::Failed
            && e.text2 == L"获取应用列表错误，无权限";
    }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().taskCount() == 0; }, velta_test::waitLimitMs(20000)));
    EXPECT_EQ(requestsTo("unread/a2"), 0);
}

// A poll the application's server refuses with a huge answer, every half
// minute all day: each pass logs the answer's size and a short beginning,
// never the whole text.
TEST_F(CompanyAppServiceTest, ARefusedPollIsLoggedByItsSizeAndBeginning)
{
    const QString tail = QStringLiteral("END-OF-THE-ANSWER");
    const QString body = json(QJsonObject{
        {"code", "1001"}, {"msg", "忙"}, {"data", QJsonObject{{"detail", QString(200000, QLatin1Char('d')) + tail}}}});
    ASSERT_TRUE(setPages(QJsonObject{{"api/v2/company_app/list_apps_by_category", listPage()},
        {"unread/a1", QJsonObject{{"body", body}}}, {"unread/a2", unreadPage(true, 1)},
        {"unread/a3", unreadPage(true, 0)}}));
    ASSERT_TRUE(loginAndSettle());
    sower.requestAppList(L"c1");
    QStringList lines;
    for (int pass = 1; pass <= 2; ++pass) {
        ASSERT_TRUE(waitRequests("unread/a3", pass));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return logLinesWith("unread/a3").size() >= pass; }, velta_test::waitLimitMs(20000)));
        clock.advance(CBusCompanyApp::kPollIntervalMs);
        service().setClock(&clock);
    }
    // The list's line names the address too.
    lines = logLinesWith("unread/a1").filter(QRegularExpression("^(?!.*company_app)"));
    ASSERT_GE(lines.size(), 2);
    const QString size = QStringLiteral("%1 bytes").arg(body.toUtf8().size());
    for (const QString& line : lines) {
        EXPECT_LT(line.toUtf8().size(), 1024) << line.left(300).toStdString();
        EXPECT_TRUE(line.contains(size)) << line.left(300).toStdString();
        EXPECT_TRUE(line.contains("1001")) << line.left(300).toStdString();
        EXPECT_FALSE(line.contains(tail));
    }
}
