// An organisation of 50,000 users in 2,000 departments: its "listUser"
// replies taken into a fresh account store by the organisation service, beside
// a raw sqlite3 insert of the same rows in one transaction (same run), and
// then the search box as a person types, one key at a time.
//
//   Raw_Load            the same department, member and user rows through the
//                       sqlite3 C API, prepared once, one transaction;
//   Service_Load        2,001 replies (the root with its 2,000 departments,
//                       then each department with its 25 members) posted on
//                       the business bus as the socket reader posts them, and
//                       taken by CBusStructure into CDataCenter, the search
//                       index filled on the way;
//   Keystroke/<key>     one local search of the index (every match);
//   KeystrokeShown/<key> one key as the person sees it: the local search
//                       with the limit the search box asks (50), each hit
//                       made a result entry and the main window's result
//                       panel filled and drawn, offscreen, its avatars
//                       asked for as the program asks the photo service,
//                       over the shown results of another key (untimed);
//   KeystrokeShownPictures/zh the same for people who have pictures of
//                       their own;
//   FirstKeyShown/z     the same on a panel that has shown nothing yet.
#include "foundation/LocalEnvironment.h"
#include "foundation/SecretStore.h"
#include "model/Photo.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "model/store/LocalSchema.h"
#include "network/BusinessObserver.h"
#include "network/BusinessObserverManager.h"
#include "services/BusPhoto.h"
#include "services/BusStructure.h"
#include "services/BusUserIndex.h"
#include "network/UIObserverManager.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"
#include "ui/shell/SearchResultsPanel.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kDepartments = 2000;
constexpr int kUsersPerDepartment = 25;
const QString kCorp = QStringLiteral("corp1");

class NoSecretStore : public ISecretStore {
public:
    Result writeSecret(const QString&, const QString&) override { return Result::Unavailable; }
    Result readSecret(const QString&, QString&) override { return Result::Unavailable; }
    Result deleteSecret(const QString&) override { return Result::Unavailable; }
};

QString departmentId(int d)
{
    return QStringLiteral("d%1").arg(d, 4, 10, QLatin1Char('0'));
}

// Names of common surnames and given names, so the keys hit many users.
QString userName(int u)
{
    static const QStringList surnames{"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "郑", "朱", "孙",
        "马", "胡", "郭", "林", "何", "高", "罗"};
    static const QStringList given{"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
        "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "玉"};
    return surnames[u % surnames.size()] + given[(u / 7) % given.size()] + given[(u / 131) % given.size()];
}

QJsonObject userObject(int u)
{
    return QJsonObject{{"userId", QStringLiteral("u%1").arg(u)}, {"name", userName(u)},
        {"mobile", QStringLiteral("138%1").arg(u, 8, 10, QLatin1Char('0'))},
        {"email", QStringLiteral("u%1@example.org").arg(u)}, {"md5", QStringLiteral("m%1").arg(u)}};
}

QJsonObject departmentObject(const QString& id, const QString& parent, const QString& name, const QJsonArray& children)
{
    return QJsonObject{{"department", true}, {"departmentId", id}, {"parentId", parent}, {"name", name},
        {"corpId", kCorp}, {"md5", "md5-" + id}, {"userCount", kUsersPerDepartment}, {"sn", "1"},
        {"children", children}};
}

// The replies as the socket reader hands them over.
const std::vector<QJsonObject>& replies()
{
    static const std::vector<QJsonObject> all = [] {
        std::vector<QJsonObject> out;
        const auto wrap = [](const QJsonObject& data) {
            return QJsonObject{{"type", "listUser"}, {"action", "response"}, {"id", "q1"}, {"code", "0000"},
                {"msg", ""}, {"data", data}};
        };
        QJsonArray roots;
        for (int d = 0; d < kDepartments; ++d)
            roots.append(departmentObject(departmentId(d), kCorp, QStringLiteral("部门%1").arg(d), QJsonArray()));
        out.push_back(wrap(departmentObject(kCorp, QString(), "Corp", roots)));
        for (int d = 0; d < kDepartments; ++d) {
            QJsonArray members;
            for (int i = 0; i < kUsersPerDepartment; ++i)
                members.append(userObject(d * kUsersPerDepartment + i));
            out.push_back(wrap(departmentObject(departmentId(d), kCorp, QStringLiteral("部门%1").arg(d), members)));
        }
        return out;
    }();
    return all;
}

// A fresh account store.
struct Account {
    QTemporaryDir dir;
    std::unique_ptr<CDataCenter> center;

    Account()
    {
        CLocalEnvironmentOptions options;
        options.rootDir = dir.path();
        options.secretStore = std::make_shared<NoSecretStore>();
        options.autoStartDir = dir.path() + QStringLiteral("/autostart");
        center = std::make_unique<CDataCenter>(std::make_unique<CLocalEnvironment>(options));
        center->installModelContext();
        center->openDatabase((dir.path() + QStringLiteral("/Users/me/db/ZU.db")).toStdWString());
        setDataCenter(center.get());
    }
    ~Account() { setDataCenter(nullptr); }
};

void Service_Load(benchmark::State& state)
{
    const std::vector<QJsonObject>& all = replies();
    for (auto _ : state) {
        state.PauseTiming();
        auto account = std::make_unique<Account>();
        CBusUserIndex index;
        auto bus = std::make_unique<CBusinessObserverManager>();
        auto structure = std::make_unique<CBusStructure>(bus.get());
        structure->setUserIndex(&index);
        const auto expected = static_cast<std::size_t>(kDepartments * kUsersPerDepartment);
        state.ResumeTiming();
        for (const QJsonObject& reply : all)
            bus->post(reply, BusinessNotifyKind::Received);
        // Looked at once a millisecond: waking more often costs the
        // measured process more CPU than the load itself gains in precision.
        while (index.size() < expected || bus->pendingCount() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.PauseTiming();
        structure.reset();
        bus.reset();
        if (index.size() != expected)
            state.SkipWithError("not every user was indexed");
        account.reset();
        state.ResumeTiming();
    }
}

void bindText(sqlite3_stmt* st, int column, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, column, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

void Raw_Load(benchmark::State& state)
{
    const std::vector<QJsonObject>& all = replies();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3* db = nullptr;
        sqlite3_open((dir.path() + "/raw.db").toUtf8().constData(), &db);
        for (const char* create : {LocalSchema::kCreateUsers, LocalSchema::kCreateDepartments,
                 LocalSchema::kCreateDepartmentUser})
            sqlite3_exec(db, create, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_stmt* department = nullptr;
        sqlite3_stmt* member = nullptr;
        sqlite3_stmt* user = nullptr;
        sqlite3_prepare_v2(db,
            "replace into Departments (id,name,corpId,parentId,md5,userCount,sort) values (?,?,?,?,?,?,?)", -1,
            &department, nullptr);
        sqlite3_prepare_v2(db, "insert into DepartmentUser (departmentId,userId,sort) values (?,?,?)", -1, &member,
            nullptr);
        sqlite3_prepare_v2(db, "replace into Users (id,name,mobile,email,md5) values (?,?,?,?,?)", -1, &user, nullptr);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        for (const QJsonObject& reply : all) {
            const QJsonObject data = reply.value("data").toObject();
            const QString id = data.value("departmentId").toString();
            bindText(department, 1, id);
            bindText(department, 2, data.value("name").toString());
            bindText(department, 3, data.value("corpId").toString());
            bindText(department, 4, data.value("parentId").toString());
            bindText(department, 5, data.value("md5").toString());
            sqlite3_bind_int(department, 6, data.value("userCount").toInt());
            sqlite3_bind_int(department, 7, 1);
            sqlite3_step(department);
            sqlite3_reset(department);
            int position = 0;
            for (const QJsonValue& child : data.value("children").toArray()) {
                const QJsonObject object = child.toObject();
                if (object.value("department").toBool())
                    continue;
                const QString userId = object.value("userId").toString();
                bindText(member, 1, id);
                bindText(member, 2, userId);
                sqlite3_bind_int(member, 3, position++);
                sqlite3_step(member);
                sqlite3_reset(member);
                bindText(user, 1, userId);
                bindText(user, 2, object.value("name").toString());
                bindText(user, 3, object.value("mobile").toString());
                bindText(user, 4, object.value("email").toString());
                bindText(user, 5, object.value("md5").toString());
                sqlite3_step(user);
                sqlite3_reset(user);
            }
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_finalize(department);
        sqlite3_finalize(member);
        sqlite3_finalize(user);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

// The index of the whole organisation, filled the way the service fills it.
const CBusUserIndex& loadedIndex()
{
    static CBusUserIndex index;
    static const bool filled = [] {
        Account account;
        CBusStructure structure(nullptr);
        structure.setUserIndex(&index);
        for (const QJsonObject& reply : replies())
            structure.onListUserReply(reply);
        return true;
    }();
    (void)filled;
    return index;
}

void Keystroke(benchmark::State& state, const wchar_t* key)
{
    const CBusUserIndex& index = loadedIndex();
    std::size_t matches = 0;
    for (auto _ : state) {
        const std::vector<std::wstring> found = index.search(key);
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["matches"] = static_cast<double>(matches);
}

// The result panel over a content area of the main window's size.
struct ShownResults {
    QWidget content;
    CSearchResultsPanel* panel = nullptr;

    ShownResults()
    {
        content.resize(660, 560);
        panel = new CSearchResultsPanel(&content);
        content.show();
        panel->place();
        QApplication::processEvents();
    }
};

// One key's results from the search to the drawn panel, as the main window
// shows them: "正在搜索..." first, then the rows.
int showKey(const CBusUserIndex& index, ShownResults& shown, const wchar_t* key)
{
    const QString contacts = QStringLiteral("联系人");
    QMap<QString, QList<SearchResultEntry>> groups;
    QList<SearchResultEntry>& people = groups[contacts];
    for (const std::wstring& id : index.search(key, 50)) {
        const QString userId = QString::fromStdWString(id);
        people.append(CSearchResultsPanel::makeEntry(userId, userName(userId.mid(1).toInt()), true));
    }
    shown.panel->setState(CSearchResultsPanel::Searching);
    shown.panel->showResults(groups, {contacts});
    QApplication::processEvents();
    shown.content.repaint();
    // The rows a key leaves go as the event loop frees them (processEvents
    // alone never does outside a running loop).
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shown.panel->resultList()->count();
}

void KeystrokeShown(benchmark::State& state, const wchar_t* key)
{
    const CBusUserIndex& index = loadedIndex();
    ShownResults shown;
    int rows = 0;
    for (auto _ : state) {
        // Other people's results show when the key is typed, as they do
        // while a person types (the same key again would find every row
        // already showing what it is to show).
        state.PauseTiming();
        showKey(index, shown, L"li");
        state.ResumeTiming();
        rows = showKey(index, shown, key);
    }
    state.counters["rows"] = rows;
}

// Where the avatar requests look for stored pictures: by default a folder
// that does not exist (nobody has a picture of their own).
std::wstring& photoFolder()
{
    static std::wstring folder = QDir::temp().filePath(QStringLiteral("velta-bench-no-photo/")).toStdWString();
    return folder;
}

// The same as KeystrokeShown for people who each have a picture of their own
// stored (a 140 px JPEG, as downloaded), read as the photo service reads it.
void KeystrokeShownPictures(benchmark::State& state, const wchar_t* key)
{
    const CBusUserIndex& index = loadedIndex();
    QTemporaryDir pictures;
    QImage picture(140, 140, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 140, y * 255 / 140, (x * y) % 256));
    }
    for (const wchar_t* typed : {key, L"li"}) {
        for (const std::wstring& id : index.search(typed, 50))
            picture.save(QDir(pictures.path()).filePath(QString::fromStdWString(id) + QStringLiteral(".jpg")), "JPG");
    }
    const std::wstring before = photoFolder();
    photoFolder() = (pictures.path() + QLatin1Char('/')).toStdWString();
    KeystrokeShown(state, key);
    photoFolder() = before;
}

// The first key of the first search: the panel has no rows yet.
void FirstKeyShown(benchmark::State& state, const wchar_t* key)
{
    const CBusUserIndex& index = loadedIndex();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ShownResults>();
        state.ResumeTiming();
        rows = showKey(index, *shown, key);
        state.PauseTiming();
        shown.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

} // namespace

BENCHMARK(Raw_Load)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Service_Load)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(Keystroke, z, L"z")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Keystroke, zh, L"zh")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Keystroke, zha, L"zha")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Keystroke, zhang, L"zhang")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Keystroke, zw_initials, L"zw")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Keystroke, chinese, L"张伟")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(KeystrokeShown, z, L"z")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeystrokeShown, zh, L"zh")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeystrokeShown, zha, L"zha")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeystrokeShown, zhang, L"zhang")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeystrokeShown, zw_initials, L"zw")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeystrokeShown, chinese, L"张伟")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeystrokeShownPictures, zh, L"zh")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstKeyShown, z, L"z")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initUiKit();
    CSkinManager skins(QStringLiteral("://Image/skin.ini"));
    CUIObserverManager bus;
    // A request is answered as the photo service answers it, from the
    // person's stored picture or else the skin's default one, without the
    // download it queues.
    const std::wstring defaultHead = skins.userHeadPath().toStdWString();
    CHeadWidgetManagerEx avatars([&](const QString& id, int, CPhoto& out) {
        CBusPhoto::loadPhoto(out, id.toStdWString(), defaultHead, photoFolder() + id.toStdWString() + L".jpg");
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
