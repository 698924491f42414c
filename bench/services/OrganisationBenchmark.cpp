// An organisation of 50,000 users in 2,000 departments: its "listUser"
// replies taken into a fresh account store by the organisation service, beside
// a raw sqlite3 insert of the same rows in one transaction (same run).
//
//   Raw_Load            the same department, member and user rows through the
//                       sqlite3 C API, prepared once, one transaction;
//   Service_Load        2,001 replies (the root with its 2,000 departments,
//                       then each department with its 25 members) posted on
//                       the business bus as the socket reader posts them, and
//                       taken by CBusStructure into CDataCenter, until the
//                       last department is stored with its members.
// The search box asks the server: bench/services/UserSearchBenchmark.cpp.
#include "foundation/LocalEnvironment.h"
#include "foundation/SecretStore.h"
#include "model/Department.h"
#include "model/store/DataCenter.h"
#include "model/store/LocalSchema.h"
#include "network/BusinessObserverManager.h"
#include "network/UIObserverManager.h"
#include "services/BusStructure.h"

#include <QCoreApplication>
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
        auto bus = std::make_unique<CBusinessObserverManager>();
        auto structure = std::make_unique<CBusStructure>(bus.get());
        const std::wstring last = departmentId(kDepartments - 1).toStdWString();
        // Departments are stored in the order they came: the last one stored
        // with its members ends the load.
        const auto stored = [&] {
            CDepartment department;
            return account->center->getDepartment(last, department)
                && department.users.size() == static_cast<std::size_t>(kUsersPerDepartment);
        };
        state.ResumeTiming();
        for (const QJsonObject& reply : all)
            bus->post(reply, BusinessNotifyKind::Received);
        // Looked at once a millisecond, the store only once the bus is
        // empty: waking more often costs the measured process more CPU than
        // the load itself gains in precision.
        for (int waited = 0; waited < 600000 && (bus->pendingCount() > 0 || !stored()); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.PauseTiming();
        const bool complete = stored();
        structure.reset();
        bus.reset();
        if (!complete)
            state.SkipWithError("the last department was not stored");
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

} // namespace

BENCHMARK(Raw_Load)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Service_Load)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The organisation service announces each stored department on it, as
    // in the program.
    CUIObserverManager uiBus;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
