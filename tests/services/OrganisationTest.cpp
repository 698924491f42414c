// The organisation tree, the server's client configuration and the work
// circle's counters through the whole core against the messaging peer.

#include "tests/services/support/ServiceFixture.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/LocalPaths.h"
#include "foundation/ModuleConfig.h"
#include "model/CircleMessage.h"
#include "model/Entrance.h"
#include "network/WireCodec.h"
#include "model/Department.h"
#include "model/User.h"
#include "services/BusCircle.h"
#include "services/BusServerConfig.h"
#include "network/BusinessObserver.h"
#include "network/BusinessObserverManager.h"
#include "services/BusStructure.h"
#include "services/BusUser.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include "tests/support/WaitLimit.h"

namespace {

// An observer that runs a check on every notification it is offered.
class Probe : public CBusinessObserver
{
public:
    // The check runs on whichever thread the bus delivers from, not on the test's thread. Anything
    // a check shares with the test body therefore needs a lock or must be set before the bus can
    // deliver.
    Probe(CBusinessObserverManager* bus, std::function<void(const QJsonObject&)> check)
        : CBusinessObserver(bus)
        , m_check(std::move(check))
    {
    }
    // The bus is left in this body because m_check still exists here and onResponse() and
    // onRequest() still resolve to this class. By the time the base destructor runs both are gone,
    // and a delivery arriving then would have no check to call.
    ~Probe() override { leaveBus(); }
    bool onResponse(const QJsonObject& reply) override
    {
        m_check(reply);
        // Returning true does not keep the object from the observers behind this one: in the queue
        // test the service and the second probe still receive every reply that the gate was
        // offered first.
        return true;
    }
    bool onRequest(const QJsonObject& push) override
    {
        m_check(push);
        return true;
    }

private:
    std::function<void(const QJsonObject&)> m_check;
};

// Fixture for the three services tested here. The static builders make the JSON a server would
// send, and the accessors read back what the services left in the store, in the installed
// configuration and on disk, so that a test compares the wire with the result and not with the
// services' inner state.
class OrganisationTest : public ServiceFixture
{
protected:
    CBusStructure& structure() { return *sower.facade()->structure; }

    // A member carries no "department" flag. Its absence is what makes an element of "children" a
    // user and not a sub-department.
    static QJsonObject member(const QString& id, const QString& name)
    {
        return QJsonObject{{"userId", id}, {"name", name}};
    }
    static QJsonObject department(const QString& id, const QString& parent, const QString& md5,
        const QJsonValue& children = QJsonValue::Undefined)
    {
        QJsonObject d{{"department", true}, {"departmentId", id}, {"name", "D-" + id}, {"parentId", parent},
            {"md5", md5}, {"corpId", "c1"}, {"userCount", 1}, {"sn", "2"}};
        // With no argument the key is left out altogether, which is the case where only the
        // department's own row changes. An empty QJsonArray is not undefined, so it still inserts
        // "children" as an empty list.
        if (!children.isUndefined())
            d.insert("children", children);
        return d;
    }
    CDepartment stored(const std::wstring& id)
    {
        CDepartment d;
        // The result of the lookup is dropped, so an id that is not in the store gives back a
        // record with an empty id and empty lists. The queue test relies on this to tell "not
        // written yet" from "written".
        data().getDepartment(id, d);
        return d;
    }
    QString cachePath() { return QString::fromStdWString(data().localEnvironment().paths().serverConfigCachePath); }
    ModuleConfigInfo installed() { return data().localEnvironment().moduleConfig().get(); }
};

TEST_F(OrganisationTest, EveryOrganisationIsAskedAfterLoginFirstOneLevelDeep)
{
    QJsonObject reply = loginReply();
    QJsonObject user = reply.value("data").toObject();
    user.insert("entrance", QJsonArray{QJsonObject{{"corpId", "c1"}, {"name", "One"}},
                                QJsonObject{{"corpId", "c2"}, {"name", "Two"}},
                                QJsonObject{{"corpId", "c3"}, {"name", "Three"}}});
    // toObject() gave a copy, so the longer entrance list reaches the login reply only by putting
    // the changed object back. The reply has to be set at the peer before the login that uses it.
    reply.insert("data", user);
    ASSERT_TRUE(msgPeer.reply("login", reply));
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(waitSent("listUser", 3));
    const QList<QJsonObject> asked = sent("listUser");
    ASSERT_EQ(asked.size(), 3);
    const QStringList corps{"c1", "c2", "c3"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject d = asked[i].value("data").toObject();
        EXPECT_EQ(d.value("corpId").toString(), corps[i]);
        EXPECT_EQ(d.value("departmentId").toString(), corps[i]);
        // The default of -1 makes a request without "level" fail for the second and third
        // organisation, where a plain toInt() would give the expected 0.
        EXPECT_EQ(d.value("level").toInt(-1), i == 0 ? 1 : 0) << i;
        EXPECT_EQ(d.value("md5").toString(), "_0101010101_buffer_md5");
    }
    // The roots are rewritten in the list's order.
    EXPECT_EQ(stored(L"c2").name, L"Two");
    EXPECT_EQ(stored(L"c3").name, L"Three");
}

TEST_F(OrganisationTest, TheWholeTreeAskedAfterLoginIsStoredDownToEveryDepartment)
{
    QJsonObject reply = loginReply();
    QJsonObject user = reply.value("data").toObject();
    user.insert("entrance", QJsonArray{QJsonObject{{"corpId", "c1"}, {"name", "One"}}});
    reply.insert("data", user);
    ASSERT_TRUE(msgPeer.reply("login", reply));
    // c1 > d1 (u1) > d2 (u2, u3), all in the one reply.
    const QJsonObject d2 = department("d2", "d1", "m-d2", QJsonArray{member("u2", "Bo"), member("u3", "Cy")});
    // The sub-department stands before the member in the array, so the split into children and
    // users has to go by each element's flag and cannot rest on its position.
    const QJsonObject d1 = department("d1", "c1", "m-d1", QJsonArray{d2, member("u1", "Al")});
    QJsonObject c1 = department("c1", "", "m-c1", QJsonArray{d1});
    ASSERT_TRUE(msgPeer.reply("listUser", ok(c1), 1));
    ASSERT_TRUE(loginAndSettle());
    // The wait is on the deepest department. The checks of d1 that follow read the store at once,
    // so they count on d1 being there by the time the two members of d2 are.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(L"d2").users.size() == 2; }, velta_test::waitLimitMs(10000)))
        << stored(L"d2").users.size();
    const CDepartment storedD1 = stored(L"d1");
    ASSERT_EQ(storedD1.users.size(), 1u);
    EXPECT_EQ(storedD1.users.front()->id, L"u1");
    ASSERT_EQ(storedD1.children.size(), 1u);
    EXPECT_EQ(storedD1.md5, L"m-d1");
    EXPECT_EQ(stored(L"d2").md5, L"m-d2");

    // A whole tree that comes after its request timed out is still stored
    // whole.
    const QJsonObject late = department("d2", "d1", "m-d2c", QJsonArray{member("u4", "Ed")});
    // The login has already sent a "listUser", so the new request is recognised by the count
    // growing by one and not by a fixed total.
    const size_t sentBefore = sent("listUser").size();
    CEntrance corp;
    corp.id = L"c1";
    corp.name = L"One";
    structure().refreshAllCorps({&corp});
    ASSERT_TRUE(waitSent("listUser", static_cast<int>(sentBefore) + 1));
    const QJsonObject asked = sent("listUser").back();
    QJsonObject lateReply = ok(department("c1", "", "m-c1c", QJsonArray{department("d1", "c1", "m-d1c", QJsonArray{late})}));
    // The late tree takes the id of the request just sent, so the service first sees that request
    // time out and then sees a real answer to the same id. With another id this would only be an
    // unrelated reply.
    lateReply.insert("id", asked.value("id"));
    lateReply.insert("type", "listUser");
    structure().onResponse(makeTimeOutReply(asked));
    structure().onResponse(lateReply);
    // Both replies were handed to the service directly and not through a bus, so the test itself
    // asks for the collected departments to be written before it reads them. In the tree stored
    // now u4 has replaced u2 and u3.
    structure().storePending();
    ASSERT_EQ(stored(L"d2").users.size(), 1u);
    EXPECT_EQ(stored(L"d2").users.front()->id, L"u4");

    // A department asked one level deep brings its children's members, not
    // their children: what is stored below it stays as it was.
    const QJsonObject shallow = department("d2", "d1", "m-d2b", QJsonArray{member("u9", "Di")});
    // The reply does name a member for d2, u9 with md5 "m-d2b", so the check at the end can tell
    // the cases apart: u9 in the store would mean that a one-level answer had overwritten d2,
    // while u4 means it was left alone.
    ASSERT_TRUE(msgPeer.reply("listUser", ok(department("d1", "c1", "m-d1b", QJsonArray{shallow, member("u1", "Al")}))));
    // (Waited for by what is stored: the late tree's own announcement may
    // still be on its way and would end a wait for the next one.)
    structure().listUser(L"c1", L"d1", 1, L"m-d1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(L"d1").md5 == L"m-d1b"; }, velta_test::waitLimitMs(10000)))
        << QString::fromStdWString(stored(L"d1").md5).toStdString();
    const CDepartment storedD2 = stored(L"d2");
    ASSERT_EQ(storedD2.users.size(), 1u);
    EXPECT_EQ(storedD2.users.front()->id, L"u4");
}

TEST_F(OrganisationTest, ALargeTreeIsReadFromItsTextOneDepartmentAtATime)
{
    ASSERT_TRUE(loginAndSettle());
    // Every tree is read as a large one: from its text, never as one object.
    sower.businessBus()->setTreeTextBytes(0);
    CEntrance corp;
    corp.id = L"c1";
    corp.name = L"One";
    // Asks for the whole tree and answers with the data's text as written.
    const auto answerWhole = [&](const std::string& data) {
        // The count is taken before asking, so that back() below is surely the new request and its
        // id can go into the answer.
        const int before = sent("listUser").size();
        structure().refreshAllCorps({&corp});
        if (!waitSent("listUser", before + 1))
            return false;
        const std::string id = sent("listUser").back().value("id").toString().toStdString();
        // The line is sent as raw bytes because a QJsonObject would spoil the cases below: it
        // sorts its keys, writes escapes in its own way and cannot hold the same key twice or a
        // syntax error. The closing line end completes the message for the peer's reader on the
        // client side.
        return msgPeer.sendRaw(QByteArray::fromStdString(
            R"({"type":"listUser","action":"response","id":")" + id + R"(","code":"0000","data":)" + data + "}\r\n"));
    };
    const auto loaded = [&] { return ui->of(UiNotifyModule::StructureLoaded).size(); };

    // Own fields after the children and before them, members before and
    // after a sub-department, a name written with an escape, an element that
    // is no object, a sub-department without children.
    const std::string good = R"({"children":[
          {"userId":"u0","name":"Root"},
          {"department":true,"departmentId":"d1","parentId":"c1","md5":"m-d1","child\u0072en":[
             {"userId":"u1","name":"Al \"A\""},
             {"children":[{"userId":"u2","name":"Bo"},{"userId":"u3","name":"Cy"}],
              "department":true,"departmentId":"d2","parentId":"d1","md5":"m-d2","name":"Two"},
             {"department":true,"departmentId":"d3","parentId":"d1","md5":"m-d3"}]}],
        "departmentId":"c1","md5":"m-c1","name":"One","corpId":"c1"})";
    size_t before = loaded();
    ASSERT_TRUE(answerWhole(good));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded() > before; }, velta_test::waitLimitMs(10000)));
    const UiEvent e = ui->of(UiNotifyModule::StructureLoaded).back();
    EXPECT_EQ(e.text, L"c1");
    const auto posted = std::dynamic_pointer_cast<CDepartment>(e.payload);
    ASSERT_TRUE(posted);
    // The announcement carries c1 with its direct member u0 and its direct child d1. The members
    // of d1 are in the store but not in the payload, so whoever shows a lower level has to read it
    // from there.
    ASSERT_EQ(posted->users.size(), 1u);
    EXPECT_EQ(posted->users.front()->id, L"u0");
    ASSERT_EQ(posted->children.size(), 1u);
    EXPECT_EQ(posted->children.front()->id, L"d1");
    EXPECT_TRUE(posted->children.front()->users.empty()) << "only the top department's own level is posted";

    EXPECT_EQ(stored(L"c1").md5, L"m-c1");
    const CDepartment d1 = stored(L"d1");
    EXPECT_EQ(d1.md5, L"m-d1");
    ASSERT_EQ(d1.users.size(), 1u);
    EXPECT_EQ(d1.users.front()->name, L"Al \"A\"");
    ASSERT_EQ(d1.children.size(), 2u);
    // In the text d2's members come before its departmentId, md5 and name. The reader therefore
    // has to keep members it has already read until the id of their department is known.
    const CDepartment d2 = stored(L"d2");
    EXPECT_EQ(d2.md5, L"m-d2");
    EXPECT_EQ(d2.name, L"Two");
    ASSERT_EQ(d2.users.size(), 2u);
    EXPECT_EQ(d2.users.front()->id, L"u2");
    EXPECT_EQ(d2.users.back()->id, L"u3");
    EXPECT_EQ(stored(L"d3").md5, L"m-d3");

    // A tree that is not well-formed deep inside, or names a member twice,
    // is refused whole: nothing of it is stored, nothing is announced, and
    // the connection stays for the next.
    const std::vector<std::string> bad = {
        R"({"children":[{"department":true,"departmentId":"d2","md5":"x","children":[{"userId":"u9",}]}],"departmentId":"c1","md5":"x"})",
        R"({"children":[{"department":true,"departmentId":"d2","md5":"x","children":[{"userId":"u9","userId":"u8"}]}],"departmentId":"c1","md5":"x"})",
    };
    // Both texts have balanced brackets and form a complete line; the first fails on a comma
    // before a closing brace, the second on "userId" given twice in one object. The fault sits
    // inside d2, below a c1 that reads well, so a reader that stored departments as it met them
    // would leave traces.
    for (const std::string& data : bad) {
        before = loaded();
        ASSERT_TRUE(answerWhole(data));
        // The checks below are about something not happening, which cannot be waited for. They
        // only mean something once the client has dealt with the reply, hence this step before
        // them.
        ASSERT_TRUE(handledSoFar());
        EXPECT_EQ(loaded(), before) << data;
        EXPECT_EQ(stored(L"d2").md5, L"m-d2") << data;
        EXPECT_EQ(stored(L"d2").users.size(), 2u) << data;
        EXPECT_EQ(stored(L"c1").users.size(), 1u) << data;
    }
    before = loaded();
    ASSERT_TRUE(answerWhole(R"({"children":[{"userId":"u7"}],"departmentId":"c1","md5":"m-c1b"})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded() > before; }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(stored(L"c1").md5, L"m-c1b");
    ASSERT_EQ(stored(L"c1").users.size(), 1u);
    EXPECT_EQ(stored(L"c1").users.front()->id, L"u7");

    // A reply cut short is no line the client can read: it is dropped, not
    // announced, and the connection ends at it.
    before = loaded();
    // Unlike the refused trees above, this text never closes its inner arrays and objects, so the
    // fault is in the message itself and not just in its data. The test waits for the connection's
    // end before it looks at the count, so that the line has been read by then.
    ASSERT_TRUE(answerWhole(R"({"children":[{"department":true,"departmentId":"d2","md5":"x","children":[{"userId":"u9"})"));
    ASSERT_TRUE(msgPeer.waitForEnded(1));
    EXPECT_EQ(loaded(), before);
}

TEST_F(OrganisationTest, TreeIsStoredAndAnnouncedUnlessItsMd5IsTheOneAskedWith)
{
    ASSERT_TRUE(loginAndSettle());
    // A sub-department and, without "department": true, a member user.
    const QJsonArray children{department("d2", "d1", "m-d2"), member("u7", "Grace")};
    ASSERT_TRUE(msgPeer.reply("listUser", ok(department("d1", "c1", "m-1", children))));
    // The position in the event list is noted before asking, so the wait cannot be satisfied by a
    // StructureLoaded that the login caused earlier.
    const size_t from = ui->events.size();
    structure().listUser(L"c1", L"d1", 1, L"old");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::StructureLoaded, UiNotifyResult::Succeeded, 10000, from));
    const UiEvent e = ui->of(UiNotifyModule::StructureLoaded).back();
    const auto posted = std::dynamic_pointer_cast<CDepartment>(e.payload);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->children.size(), 1u);
    EXPECT_EQ(posted->users.size(), 1u);
    EXPECT_EQ(e.text, L"d1");
    CDepartment d1 = stored(L"d1");
    EXPECT_EQ(d1.md5, L"m-1");
    ASSERT_EQ(d1.children.size(), 1u);
    EXPECT_EQ(d1.children.front()->id, L"d2");
    ASSERT_EQ(d1.users.size(), 1u);
    EXPECT_EQ(d1.users.front()->id, L"u7");
    CDepartment sub;
    EXPECT_FALSE(data().getDepartment(L"u7", sub)) << "a member is no department";

    // Asked with the md5 it has: nothing changes, nothing is posted.
    ASSERT_TRUE(msgPeer.reply("listUser", ok(department("d1", "c1", "m-1", QJsonArray()))));
    // The reply set above has the md5 asked with but an empty "children". If it were applied, d1
    // would lose d2 and u7, so the child still being there shows that the equal md5 alone stopped
    // it.
    const size_t before = ui->of(UiNotifyModule::StructureLoaded).size();
    structure().listUser(L"c1", L"d1", 1, L"m-1");
    ASSERT_TRUE(waitSent("listUser", 3));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(ui->of(UiNotifyModule::StructureLoaded).size(), before);
    EXPECT_EQ(stored(L"d1").children.size(), 1u);

    // Without "children" only the department's own row changes.
    ASSERT_TRUE(msgPeer.reply("listUser", ok(department("d1", "c1", "m-2"))));
    // The request still names "m-1" while the reply says "m-2", so this tree counts as changed. As
    // the previous step posted nothing, the earlier count still serves as the starting point for
    // the wait.
    structure().listUser(L"c1", L"d1", 1, L"m-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::StructureLoaded).size() > before; }, velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(L"d1").md5 == L"m-2"; }, velta_test::waitLimitMs(10000)));
    d1 = stored(L"d1");
    EXPECT_EQ(d1.children.size(), 1u);
    EXPECT_EQ(d1.users.size(), 1u);
}

TEST_F(OrganisationTest, FailedTreeReplyAndDepartmentPushChangeNothing)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.reply("listUser", refused("0101", "busy")));
    structure().listUser(L"c1", L"c1", 1, L"x");
    // The push holds a full department with a new md5 and a member u9, so treating it like a tree
    // reply would show in the store. It is acknowledged all the same, and that acknowledgement is
    // what the test waits for.
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "modDepartment"}, {"action", "request"}, {"id", "pd1"},
        {"data", department("c1", "", "m-push", QJsonArray{member("u9", "Z")})}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ackedIds().contains("pd1"); }, velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(handledSoFar());
    EXPECT_TRUE(ui->of(UiNotifyModule::StructureLoaded).empty());
    EXPECT_TRUE(stored(L"c1").users.empty());
    EXPECT_NE(stored(L"c1").md5, L"m-push");
}

TEST_F(OrganisationTest, RepliesThatQueueUpAreStoredTogetherAndAnnouncedInOrder)
{
    ASSERT_TRUE(loginAndSettle());
    // A bus of its own: a probe ahead of the service holds the dispatcher
    // until every reply is queued, a probe behind it looks at the store.
    CBusinessObserverManager bus;
    // The lock, the condition and the flag are declared before the probes that use them. Locals
    // are destroyed in reverse order, so the probes and the service leave the bus while these and
    // the bus itself still exist.
    std::mutex mutex;
    std::condition_variable released;
    bool holding = true;
    // The order of construction matters: gate, then the service, then look. Observers are offered
    // an object in that order, so the gate can hold everything back and look sees the store just
    // after the service had its turn.
    Probe gate(&bus, [&](const QJsonObject& object) {
        if (object.value("type").toString() != "hold")
            return;
        std::unique_lock<std::mutex> lock(mutex);
        // The wait gives up the mutex while it sleeps, so the test can clear the flag. Because the
        // condition is tested first, it also returns at once if the release came before the
        // dispatcher got here.
        released.wait(lock, [&] { return !holding; });
    });
    CBusStructure batchStructure(&bus);
    std::vector<bool> storedWhenOffered; // guarded by mutex
    Probe look(&bus, [&](const QJsonObject& object) {
        if (object.value("type").toString() != "listUser")
            return;
        // The store is read before the lock is taken, so the mutex is held only for the push_back
        // and never during a database read.
        const bool found = !stored(L"b1").id.empty();
        std::lock_guard<std::mutex> lock(mutex);
        storedWhenOffered.push_back(found);
    });
    const auto looked = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return storedWhenOffered;
    };

    const size_t from = ui->events.size();
    // This object goes in first and stops the dispatcher in the gate, so the three replies posted
    // after it pile up in the queue.
    bus.post(QJsonObject{{"type", "hold"}, {"action", "request"}}, BusinessNotifyKind::Received);
    const QStringList ids{"b1", "b2", "b3"};
    for (const QString& id : ids) {
        QJsonObject reply = ok(department(id, "c1", "m-" + id, QJsonArray{member("u-" + id, "Member " + id)}));
        reply.insert("type", "listUser");
        reply.insert("action", "response");
        reply.insert("id", "q-" + id);
        bus.post(reply, BusinessNotifyKind::Received);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        holding = false;
    }
    released.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::StructureLoaded).size() >= 3; }, velta_test::waitLimitMs(10000)));
    // look notes one answer for each reply, always about b1. At b1 and b2 more replies are
    // waiting, so the service only collects and b1 is not found; at b3 the queue is empty, all
    // three are written, and b1 is found. That gives false, false, true.
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked().size() >= 3; }, velta_test::waitLimitMs(10000)));

    // Nothing was written while more replies waited; all of it at the last.
    EXPECT_EQ(looked(), (std::vector<bool>{false, false, true}));
    std::vector<std::wstring> announced;
    for (size_t i = from; i < ui->events.size(); ++i) {
        if (ui->events[i].module == UiNotifyModule::StructureLoaded)
            announced.push_back(ui->events[i].text);
    }
    EXPECT_EQ(announced, (std::vector<std::wstring>{L"b1", L"b2", L"b3"}));
    for (const QString& id : ids) {
        const CDepartment d = stored(id.toStdWString());
        EXPECT_EQ(d.md5, ("m-" + id).toStdWString());
        ASSERT_EQ(d.users.size(), 1u) << id.toStdString();
    }
}

// ---- client configuration ----

TEST_F(OrganisationTest, ClientConfigIsAskedBeforeTheKeyExchangeAndCachedOnlyWhenNew)
{
    // The entries test how the table is read. "TEXT" and "BANSENDFILE" must match regardless of
    // case, "false" is not the value that clears allowEditData, and the tab text names one known
    // and one unknown id, of which only the first changes an entry.
    const QJsonObject config{{"md5", "cfg-1"},
        {"list", QJsonArray{QJsonObject{{"type", "TEXT"}, {"key", "BANSENDFILE"}, {"value", "1"}},
                     QJsonObject{{"type", "text"}, {"key", "allowEditData"}, {"value", "false"}},
                     QJsonObject{{"type", "text"}, {"key", "HomeViewTab"},
                         {"value", "id:CorpCircle,name:动态,visible:false,|id:NoSuchTab,name:X,"}}}}};
    ASSERT_TRUE(msgPeer.reply("clientConfig", ok(config)));
    ASSERT_TRUE(loginAndSettle(false));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::ClientConfig, UiNotifyResult::Succeeded));

    // Sent on the new connection before "encryptKey", with the md5 installed then.
    const QList<QJsonObject> received = msgPeer.receivedObjects();
    int configAt = -1, keyAt = -1;
    for (int i = 0; i < received.size(); ++i) {
        const QString type = received[i].value("type").toString();
        if (type == "clientConfig" && configAt < 0)
            configAt = i;
        if (type == "encryptKey" && keyAt < 0)
            keyAt = i;
    }
    // These two stop the test if either message is absent. configAt would otherwise still be -1
    // and be used as an index further down.
    ASSERT_GE(configAt, 0);
    ASSERT_GE(keyAt, 0);
    EXPECT_LT(configAt, keyAt);
    EXPECT_EQ(received[configAt].value("data").toObject(), (QJsonObject{{"terminal", "pc"}, {"md5", ""}}));

    const ModuleConfigInfo info = installed();
    EXPECT_EQ(info.md5, L"cfg-1");
    EXPECT_TRUE(info.banSendFile);
    EXPECT_TRUE(info.allowEditData) << "only \"0\" clears it";
    CModuleItem circle;
    ASSERT_TRUE(info.homeViewTab.find(L"corpcircle", circle));
    EXPECT_EQ(circle.text, L"动态");
    EXPECT_FALSE(circle.visible);
    EXPECT_EQ(info.homeViewTab.size(), 4) << "unknown ids add nothing";

    // The cache holds exactly the reply's data as compact JSON and a line end.
    QFile cache(cachePath());
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.readAll().toStdString(), (QJsonDocument(config).toJson(QJsonDocument::Compact) + "\n").toStdString());
    cache.close();

    // The same md5 again (a reconnection asks with it): the file stays
    // untouched and nothing is posted.
    const QDateTime stamp = QFileInfo(cachePath()).lastModified();
    const size_t posted = ui->of(UiNotifyModule::ClientConfig).size();
    // The second reply keeps the md5 "cfg-1" but turns banSendFile off. A client that applied it
    // would show false, so the flag staying true shows that the md5 decides and not the content.
    QJsonObject same = config;
    same.insert("list", QJsonArray{QJsonObject{{"type", "text"}, {"key", "banSendFile"}, {"value", "0"}}});
    ASSERT_TRUE(msgPeer.reply("clientConfig", ok(same)));
    sower.facade()->serverConfig->requestClientConfig();
    ASSERT_TRUE(waitSent("clientConfig", 2));
    EXPECT_EQ(sent("clientConfig")[1].value("data").toObject().value("md5").toString(), "cfg-1");
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(ui->of(UiNotifyModule::ClientConfig).size(), posted);
    EXPECT_TRUE(installed().banSendFile);
    EXPECT_EQ(QFileInfo(cachePath()).lastModified(), stamp);
    // The time of change alone could miss a rewrite that falls within the file system's time
    // resolution, so the bytes are compared as well.
    QFile again(cachePath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll().toStdString(), (QJsonDocument(config).toJson(QJsonDocument::Compact) + "\n").toStdString());
}

TEST_F(OrganisationTest, UnwritableCacheStillInstallsAndFailedReplyChangesNothing)
{
    ASSERT_TRUE(msgPeer.reply("clientConfig", refused("0500", "down")));
    ASSERT_TRUE(loginAndSettle(false));
    ASSERT_TRUE(waitSent("clientConfig", 1));
    ASSERT_TRUE(handledSoFar());
    EXPECT_TRUE(ui->of(UiNotifyModule::ClientConfig).empty());
    // With no file written by the refused reply, the path is still free for the folder that is
    // made there next.
    EXPECT_FALSE(QFile::exists(cachePath()));

    // A folder in the file's place: the write fails, the table is installed.
    ASSERT_TRUE(QDir().mkpath(cachePath()));
    const QJsonObject config{{"md5", "cfg-2"},
        {"list", QJsonArray{QJsonObject{{"type", "text"}, {"key", "allowEditData"}, {"value", "0"}}}}};
    ASSERT_TRUE(msgPeer.reply("clientConfig", ok(config)));
    // A folder cannot be opened for writing whatever rights the test runs with, so the cache write
    // is bound to fail. The success notification and the new md5 show that installing the table
    // does not depend on the cache.
    sower.facade()->serverConfig->requestClientConfig();
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::ClientConfig, UiNotifyResult::Succeeded));
    EXPECT_EQ(installed().md5, L"cfg-2");
    EXPECT_FALSE(installed().allowEditData);
}

// ---- work circle ----

TEST_F(OrganisationTest, CircleCountersFollowTheReplyAndThePushes)
{
    ASSERT_TRUE(msgPeer.reply("circle", ok(QJsonObject{{"update", true}, {"news", 4}, {"message", 2}})));
    ASSERT_TRUE(loginAndSettle());
    sower.requestCircle();
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::CircleCounters, UiNotifyResult::Succeeded));
    EXPECT_FALSE(sent("circle")[0].contains("data")) << "the request has no data member at all";
    CCircleMessage c = data().circleMessage();
    EXPECT_EQ(c.update, 1);
    EXPECT_EQ(c.news, 4);
    EXPECT_EQ(c.message, 2);

    // An error reply leaves the counters.
    ASSERT_TRUE(msgPeer.reply("circle", refused("0001", "no")));
    sower.requestCircle();
    ASSERT_TRUE(waitSent("circle", 2));

    // One push and the state expected after it. An undefined data value means that the push is
    // sent without "data", posts says whether the window is told, and the three numbers are the
    // counters afterwards, including those the push does not touch.
    struct Step
    {
        const char* type;
        QJsonValue data;
        bool posts;
        int update, news, message;
    };
    // Clearing sets the counters to zero, which the steps below start from. Its own notification
    // is waited for here, so that it is not counted later as one caused by a step.
    const size_t beforeClear = ui->of(UiNotifyModule::CircleCounters).size();
    sower.clearCircleUnread();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->of(UiNotifyModule::CircleCounters).size() > beforeClear; }, velta_test::waitLimitMs(10000)));
    // A missing "data" has two meanings: "circleNews" needs none and sets update to 1, while
    // "circleMyNews" without it is ignored and news stays 7. An empty object is different again:
    // its absent "unread" counts as 0, so news falls from 7 to 0 and is posted.
    const Step steps[] = {
        {"circleNews", QJsonValue::Undefined, true, 1, 0, 0},
        {"circleMyNews", QJsonObject{{"unread", 7}}, true, 1, 7, 0},
        {"circleMyNews", QJsonValue::Undefined, false, 1, 7, 0},
        {"circleMyMessage", QJsonObject{{"unread", 5}}, true, 1, 7, 5},
        {"circleMyMessage", QJsonObject{{"unread", 0}}, true, 1, 7, 0},
        {"circleMyNews", QJsonObject{}, true, 1, 0, 0},
    };
    // Pushes are handled in order and the last one posts: a step that
    // posted when it should not shows up as one post too many by then.
    size_t expected = ui->of(UiNotifyModule::CircleCounters).size();
    int n = 0;
    for (const Step& step : steps) {
        expected += step.posts ? 1 : 0;
        // The counter gives each push an id of its own, so the acknowledgement waited for below
        // can only belong to this step.
        QJsonObject push{{"type", step.type}, {"action", "request"}, {"id", "pc" + QString::number(++n)}};
        if (!step.data.isUndefined())
            push.insert("data", step.data);
        ASSERT_TRUE(msgPeer.push(push));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ackedIds().contains("pc" + QString::number(n)); }, velta_test::waitLimitMs(10000)));
        // Each poll copies the counters into c, so a failure prints the values seen last. The wait
        // accepts more posts than expected, leaving a surplus to be reported by the exact
        // comparison after it instead of running into the time limit.
        const auto reached = [&] {
            c = data().circleMessage();
            return ui->of(UiNotifyModule::CircleCounters).size() >= expected && c.update == step.update
                && c.news == step.news && c.message == step.message;
        };
        EXPECT_TRUE(QTest::qWaitFor(reached, velta_test::waitLimitMs(10000))) << n << ": " << c.update << c.news << c.message;
        EXPECT_EQ(ui->of(UiNotifyModule::CircleCounters).size(), expected) << n;
    }
    const auto last = std::dynamic_pointer_cast<CCircleMessage>(ui->of(UiNotifyModule::CircleCounters).back().payload);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->update, 1);
}

} // namespace
