/*
 * Builds what the store tests run on: an environment in a temporary folder with no secret storage,
 * a data centre with its database opened there, and ready-made messages. SQL failures collect in a
 * list, and the two query helpers read straight from the same connection.
 */
#include "StoreTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/SecretStore.h"

namespace {

// No secrets are remembered in these tests.
class NoSecretStore : public ISecretStore {
public:
    Result writeSecret(const QString&, const QString&) override { return Result::Unavailable; }
    Result readSecret(const QString&, QString&) override { return Result::Unavailable; }
    Result deleteSecret(const QString&) override { return Result::Unavailable; }
};

} // namespace

std::unique_ptr<CLocalEnvironment> makeTestEnvironment(const QString& root)
{
    CLocalEnvironmentOptions options;
    options.rootDir = root;
    options.secretStore = std::make_shared<NoSecretStore>();
    options.autoStartDir = root + QStringLiteral("/autostart");
    return std::make_unique<CLocalEnvironment>(options);
}

void StoreTest::SetUp()
{
    // A fatal assertion here keeps the test body from running, so tests may use center unchecked.
    ASSERT_TRUE(dir.isValid());
    center = std::make_unique<CDataCenter>(makeTestEnvironment(dir.path()));
    ASSERT_TRUE(center->openDatabase(dbPath().toStdWString()));
    center->store().db.setFailureObserver([this](const QString& error, const QString& sql) {
        failures << error + QStringLiteral(" | ") + sql;
    });
}

void StoreTest::TearDown()
{
    // Members are destroyed in reverse order, failures before center. Resetting here means the
    // observer can still append to the list while the centre goes.
    center.reset();
}

long long StoreTest::scalar(const QString& sql)
{
    CSqlQuery q(center->store().db);
    // A failed statement and an empty result both give -1, so a stored -1 cannot be told from
    // them.
    if (!center->store().db.execSql(CSqlStatement(sql), &q) || !q.next())
        return -1;
    return q.int64(0);
}

QString StoreTest::text(const QString& sql)
{
    CSqlQuery q(center->store().db);
    if (!center->store().db.execSql(CSqlStatement(sql), &q) || !q.next())
        return QStringLiteral("<none>");
    return q.text(0);
}

void StoreTest::logIn()
{
    CUser me;
    me.id = L"me";
    me.name = L"Me";
    ASSERT_TRUE(center->setCurrentUser(me));
}

CMsgAttachBase* textAttach(const std::wstring& text)
{
    auto* attach = new CMsgText;
    attach->text = text;
    return attach;
}

CMessage makeMessage(const std::wstring& conv, const std::wstring& id, std::int64_t time, CMsgAttachBase* attach,
    bool received, std::int32_t belong)
{
    CMessage m;
    m.id = id;
    m.time = time;
    m.belong = belong;
    m.des = received ? 1 : 0;
    m.status = MessageAcked;
    // Only a received one-to-one message has conv as its source. Received in group "g", it runs
    // from "someone" to "g".
    if (received && belong != SessionGroup) {
        m.sourceId = conv;
        m.targetId = L"me";
    } else {
        m.sourceId = received ? L"someone" : L"me";
        m.targetId = conv;
    }
    m.setAttachment(attach);
    return m;
}
