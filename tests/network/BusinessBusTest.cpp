/*
 * Checks which observer callbacks the bus makes for posted objects, in what order, and when a
 * request in flight is retired. A test posts objects, the dispatcher handles them apart from the
 * test thread, and recording observers write a line for each callback into a shared journal. Since
 * posting returns at once, a test must wait for a marker entry before it compares the journal.
 * Later tests cover received texts, the release of handled objects and delayed calls. Observers
 * live in the test bodies and leave the bus as they are destroyed, before the fixture shuts the
 * bus down.
 */
#include "network/BusinessBase.h"
#include "network/BusinessObserverManager.h"
#include "network/MessageQueue.h"
#include "network/MessageTimeOut.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A text that does not parse gives an empty object rather than an error, so a typo in a literal
// shows up only as a failed expectation.
QJsonObject busJson(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Everything observers saw, in order, shared by several observers.
struct Journal
{
    // Guards entries, which handlers extend while the test thread waits on them or copies them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> entries;

    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
        changed.notify_all();
    }
    // Returns a copy, so the caller can compare it without holding the lock while handlers go on
    // adding.
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
};

// Turns each callback into one text line that starts with the observer's name, so a single journal
// shows the order across several observers.
class RecordingService : public CBusinessBase
{
public:
    RecordingService(CBusinessObserverManager* bus, Journal& journal, std::string name)
        : CBusinessBase(bus)
        , m_journal(journal)
        , m_name(std::move(name))
    {
    }
    // Leaving has to happen in this destructor: by the time the base destructor runs, m_name and
    // these overrides are already gone, and a callback could no longer use them.
    ~RecordingService() override { leaveBus(); }

    bool onResponse(const QJsonObject& reply) override
    {
        std::string entry = m_name + " response " + reply.value("id").toString().toStdString() + " "
            + reply.value("code").toString().toStdString();
        // The look-up happens inside the handler, so the suffix tells whether the request was
        // still in flight during the walk over the observers.
        if (lookUpRequests) {
            const QJsonObject request = messageQueue()->findRequest(reply.value("id").toString().toStdWString());
            entry += request.isEmpty() ? " (gone)" : " (in flight)";
        }
        m_journal.add(entry);
        return true;
    }
    bool onRequest(const QJsonObject& request) override
    {
        m_journal.add(m_name + " request " + request.value("id").toString().toStdString());
        return true;
    }
    // A non-empty object adds a suffix, so an expected "s state 9" also proves that the
    // notification carried nothing. The suffix would also keep a marker from being counted, as the
    // count looks at the end of the line.
    bool onState(int kind, const QJsonObject& object) override
    {
        m_journal.add(m_name + " state " + std::to_string(kind) + (object.isEmpty() ? "" : " nonempty"));
        return true;
    }

    // Set this only after setMessageQueue has been called on the service, because onResponse uses
    // the queue without a check.
    bool lookUpRequests = false;

private:
    Journal& m_journal;
    std::string m_name;
};

// Posting waits for nothing; a marker state notification behind the tested
// ones tells when the dispatcher has finished them: every recording observer
// notes it as "state 11".
size_t markers(const std::vector<std::string>& entries)
{
    // Only the last 8 characters count, so "s state 11" and a bare "state 11" both match. The size
    // test comes first because size() - 8 would wrap around for a shorter entry.
    return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [](const std::string& e) {
        return e.size() >= 8 && e.compare(e.size() - 8, 8, "state 11") == 0;
    }));
}

// The observers argument is the number of marker entries one post produces: an observer registered
// twice counts as 2, and one that writes no marker counts as 0. Too small a number ends the wait
// early, too large a one runs into the time limit.
void drain(CBusinessObserverManager& bus, Journal& journal, size_t observers)
{
    // Counted before the post, since the dispatcher may write the new marker at once. With 3
    // markers already there and 3 observers, the wait ends at 6.
    const size_t before = markers(journal.snapshot());
    bus.post(QJsonObject(), BusinessNotifyKind::OtherState);
    std::unique_lock<std::mutex> lock(journal.mutex);
    // The predicate runs with the journal's mutex held, so it reads entries directly; snapshot()
    // would lock the same mutex a second time.
    ASSERT_TRUE(journal.changed.wait_for(lock, velta_test::waitLimit(std::chrono::seconds(10)),
                                         [&] { return markers(journal.entries) >= before + observers; }));
}

class BusinessBusTest : public ::testing::Test
{
protected:
    CBusinessObserverManager bus;
    CMessageQueue queue;
    Journal journal;

    void SetUp() override { bus.setMessageQueue(&queue); }
    // The dispatcher retires requests on the queue: it ends first.
    void TearDown() override
    {
        bus.shutdown();
        queue.shutdown();
    }
};

} // namespace

// The kind is looked at first, and the action word matters only for received objects. "request"
// goes to onRequest and "response", in either case, to onResponse, while "notify" and an empty
// object reach nobody.
TEST_F(BusinessBusTest, DispatchRuleByKindAndActionWord)
{
    RecordingService service(&bus, journal, "s");
    bus.post(busJson(R"({"action":"request","id":"r1","type":"kick"})"), BusinessNotifyKind::Received);
    bus.post(busJson(R"({"action":"response","id":"r2","code":"0000"})"), BusinessNotifyKind::Received);
    bus.post(busJson(R"({"action":"RESPONSE","id":"r3","code":"0000"})"), BusinessNotifyKind::Received);
    bus.post(busJson(R"({"action":"notify","id":"r4"})"), BusinessNotifyKind::Received);
    bus.post(QJsonObject(), BusinessNotifyKind::Received); // an unreadable line
    bus.post(QJsonObject(), BusinessNotifyKind::Connected);
    bus.post(QJsonObject(), BusinessNotifyKind::ConnectionLost);
    // These objects would pass as replies if received, so their absence from the journal shows
    // that the kind alone keeps them out.
    for (int unused : {1, 8, 13, 40})
        bus.post(busJson(R"({"action":"response","id":"never"})"), unused);
    // Posted with the action "request" but expected as a response with code 7788: the time-out
    // kind overrides the action word.
    bus.post(busJson(R"({"action":"request","id":"q9","type":"getUser","data":{"u":1}})"), BusinessNotifyKind::TimeOut);
    drain(bus, journal, 1);
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string>{
                                      "s request r1",
                                      "s response r2 0000",
                                      "s response r3 0000",
                                      "s state 9",
                                      "s state 10",
                                      "s response q9 7788",
                                      "s state 11",
                                  }));
}

TEST_F(BusinessBusTest, TimeOutPostBecomesTheClientsOwnReply)
{
    // Keeps the whole reply, where the recording service notes only its id and code.
    struct Capture : CBusinessBase
    {
        using CBusinessBase::CBusinessBase;
        ~Capture() override { leaveBus(); }
        bool onResponse(const QJsonObject& reply) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            got = reply;
            return true;
        }
        std::mutex mutex;
        QJsonObject got;
    } capture(&bus);
    // Capture writes nothing to the journal, so this second observer supplies the marker drain
    // waits for. The marker is handled after q9, so the reply has been stored by then.
    RecordingService marker(&bus, journal, "m");
    bus.post(busJson(R"({"action":"request","id":"q9","type":"getUser","data":{"u":1}})"), BusinessNotifyKind::TimeOut);
    drain(bus, journal, 1);
    std::lock_guard<std::mutex> lock(capture.mutex);
    // QJsonObject keeps its keys sorted, which makes the compact text fit for an exact comparison.
    // The request's id and type survive, its data does not.
    EXPECT_EQ(QJsonDocument(capture.got).toJson(QJsonDocument::Compact),
              QByteArray(R"({"action":"response","code":"7788","id":"q9","msg":"请求超时","type":"getUser"})"));
}

TEST_F(BusinessBusTest, ObserversRunInRegistrationOrderAndTheRequestLeavesAfterTheWalk)
{
    RecordingService first(&bus, journal, "1");
    RecordingService second(&bus, journal, "2");
    RecordingService third(&bus, journal, "3");
    for (RecordingService* s : {&first, &second, &third}) {
        // The fixture gives the queue to the bus only; each service needs its own pointer for the
        // look-up in onResponse.
        s->setMessageQueue(&queue);
        s->lookUpRequests = true;
    }
    queue.append(L"{\"action\":\"request\",\"id\":\"q1\",\"type\":\"getUser\"}");
    ASSERT_EQ(queue.inFlightCount(), 1);
    bus.post(busJson(R"({"action":"response","id":"q1","code":"0000","data":{}})"), BusinessNotifyKind::Received);
    drain(bus, journal, 3);
    const std::vector<std::string> seen = journal.snapshot();
    // Fatal, because the lines below index the first three entries.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "1 response q1 0000 (in flight)");
    EXPECT_EQ(seen[1], "2 response q1 0000 (in flight)");
    EXPECT_EQ(seen[2], "3 response q1 0000 (in flight)");
    // The markers were handled after the reply, so its walk and the removal that follows are over
    // by now.
    EXPECT_TRUE(queue.findRequest(L"q1").isEmpty());

    // A push is no reply: nothing leaves the in-flight list.
    queue.append(L"{\"action\":\"request\",\"id\":\"q2\",\"type\":\"getUser\"}");
    // Uses the id of the request just queued on purpose: were the id alone enough to retire it, q2
    // would be gone afterwards.
    bus.post(busJson(R"({"action":"request","id":"q2","type":"kick"})"), BusinessNotifyKind::Received);
    drain(bus, journal, 3);
    EXPECT_FALSE(queue.findRequest(L"q2").isEmpty());
}

TEST_F(BusinessBusTest, AnObserverRegisteredTwiceIsCalledTwiceAndOneRemovalTakesBoth)
{
    RecordingService service(&bus, journal, "s");
    // The constructor has already registered the service, so this makes a second entry for the
    // same pointer. The marker then arrives twice as well, hence the 2 passed to drain.
    bus.addObserver(&service);
    EXPECT_EQ(bus.observerCount(), 2);
    bus.post(busJson(R"({"action":"request","id":"r1"})"), BusinessNotifyKind::Received);
    drain(bus, journal, 2);
    const std::vector<std::string> seen = journal.snapshot();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "s request r1"), 2);

    bus.removeObserver(&service);
    EXPECT_EQ(bus.observerCount(), 0);
}

TEST_F(BusinessBusTest, AHandlerMayRegisterAndLeaveWithoutDeadlock)
{
    // A service that leaves the bus from inside its own handler, and another
    // that brings a newcomer in: neither may hang the dispatcher.
    struct Leaver : CBusinessBase
    {
        using CBusinessBase::CBusinessBase;
        ~Leaver() override { leaveBus(); }
        bool onRequest(const QJsonObject&) override
        {
            ++calls;
            // Takes effect before the next object: r2 is posted too, yet the count of calls stays
            // at 1.
            leaveBus();
            return true;
        }
        // Atomic because the handler counts up on the dispatcher's side while the test thread
        // reads it.
        std::atomic<int> calls{0};
    } leaver(&bus);
    // Built without a bus, so it can only join through the inviter. Declared before the inviter,
    // it also outlives the pointer held there.
    RecordingService late(nullptr, journal, "late");
    struct Inviter : CBusinessBase
    {
        Inviter(CBusinessObserverManager* b, CBusinessObserver* g)
            : CBusinessBase(b)
            , guest(g)
        {
        }
        ~Inviter() override { leaveBus(); }
        bool onRequest(const QJsonObject&) override
        {
            if (guest) {
                bus()->addObserver(guest);
                // Cleared after the first use; otherwise r2 would register the guest again and it
                // would be called twice per object.
                guest = nullptr;
            }
            return true;
        }
        CBusinessObserver* guest;
    } inviter(&bus, &late);
    bus.post(busJson(R"({"action":"request","id":"r1"})"), BusinessNotifyKind::Received);
    bus.post(busJson(R"({"action":"request","id":"r2"})"), BusinessNotifyKind::Received);
    // Only the guest writes markers, so one is expected although other observers were registered.
    drain(bus, journal, 1);
    EXPECT_EQ(leaver.calls.load(), 1);
    const std::vector<std::string> seen = journal.snapshot();
    EXPECT_EQ(seen.front(), "late request r1"); // joined the end of the walk in progress
    // The guest was given no bus at construction, so the test takes it off by hand before it goes
    // out of scope.
    bus.removeObserver(&late);
}

TEST_F(BusinessBusTest, ReplyMatchesComparesTheMemberWithTheRequestInFlight)
{
    // No bus is involved here: replyMatches is called directly and needs only the queue that holds
    // the request.
    CBusinessBase service(nullptr);
    service.setMessageQueue(&queue);
    queue.append(L"{\"action\":\"request\",\"id\":\"q1\",\"type\":\"getUser\","
                 L"\"data\":{\"userId\":\"u1\",\"level\":3,\"flag\":true}}");
    struct Case
    {
        const char* reply;
        const char* key;
        bool matches;
    };
    // Each reply's data member is compared with the same member of the request's data: level 3
    // against 3 matches, 4 against 3 does not. A key absent on both sides counts as equal.
    const Case cases[] = {
        {R"({"id":"q1","data":{"userId":"u1"}})", "userId", true},
        {R"({"id":"q1","data":{"userId":"u2"}})", "userId", false},
        {R"({"id":"q1","data":{"level":3}})", "level", true},
        {R"({"id":"q1","data":{"level":4}})", "level", false}, // numbers compare by value
        {R"({"id":"q1","data":{"flag":true}})", "flag", true},
        {R"({"id":"q1","data":{}})", "missing", true},
        {R"({"id":"gone","data":{"userId":"u1"}})", "userId", false}, // request no longer in flight
        {R"({"id":"gone","data":{"userId":""}})", "userId", true},   // compares with the empty text
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.replyMatches(busJson(c.reply), QString::fromLatin1(c.key)), c.matches) << c.reply;
}

TEST_F(BusinessBusTest, DuplicateIdsAreFoundAndRemovedOldestFirst)
{
    queue.append(L"{\"id\":\"dup\",\"n\":1}");
    queue.append(L"{\"id\":\"dup\",\"n\":2}");
    // Both entries are kept under one id and the look-up returns the older, n = 1. Each removal
    // takes a single entry, so n = 2 shows up after the first.
    EXPECT_EQ(queue.findRequest(L"dup").value("n").toInt(), 1);
    queue.removeRequest(L"dup");
    EXPECT_EQ(queue.findRequest(L"dup").value("n").toInt(), 2);
    queue.removeRequest(L"dup");
    EXPECT_TRUE(queue.findRequest(L"dup").isEmpty());
    queue.removeRequest(L"dup"); // nothing left: no effect
    EXPECT_EQ(queue.inFlightCount(), 0);
}

// The reader hands received texts over unread: the dispatcher reads each one
// before it is offered or peeked at, and drops one that holds no object.
TEST_F(BusinessBusTest, ReceivedTextsAreReadByTheDispatcherInOrder)
{
    // Notes each request and what a peek shows behind it.
    class Peeking : public CBusinessBase
    {
    public:
        Peeking(CBusinessObserverManager* bus, Journal& journal)
            : CBusinessBase(bus)
            , m_bus(bus)
            , m_journal(journal)
        {
        }
        ~Peeking() override { leaveBus(); }
        bool onRequest(const QJsonObject& request) override
        {
            QJsonObject next;
            int kind = 0;
            // Peeking leaves the object in the queue: o2 is seen from t1's handler and still
            // delivered afterwards.
            const bool peeked = m_bus->peekNext(next, kind);
            // The marker posted by drain may or may not be queued while t5 is handled. Its kind is
            // not Received, so the result is "-" either way.
            m_journal.add(request.value("id").toString().toStdString() + " then "
                          + (peeked && kind == BusinessNotifyKind::Received ? next.value("id").toString().toStdString()
                                                                           : std::string("-")));
            return true;
        }
        bool onState(int, const QJsonObject&) override
        {
            // Written without looking at the kind, in the form that markers() counts.
            m_journal.add("state 11");
            return true;
        }

    private:
        CBusinessObserverManager* m_bus;
        Journal& m_journal;
    };
    Peeking service(&bus, journal);
    // An entry carries either an unread text or an object that is already parsed, and the two
    // kinds must keep their common order.
    std::vector<CBusinessObserverManager::Received> received(5);
    // The three control bytes after the closing brace must not stop the text from being read.
    received[0].text = std::string(R"({"action":"request","id":"t1","type":"kick"})") + "\x03\x03\x03";
    received[1].object = busJson(R"({"action":"request","id":"o2","type":"kick"})");
    // Ends after a comma with no closing brace, so it holds no complete object and is dropped.
    received[2].text = R"({"action":"request","id":"bad3","type":"kick",)";
    // Complete in form, but it names id twice and is dropped as well. A peek from o2 therefore
    // passes over both bad texts and shows t5.
    received[3].text = R"({"action":"request","id":"bad4","id":"twice"})";
    // The id inside data is at another level and does not count as a repeat of the outer one.
    received[4].text = R"({"action":"request","id":"t5","type":"kick","data":{"id":"inner"}})";
    bus.postReceived(received);
    // The call takes the entries over and leaves the caller's vector empty.
    EXPECT_TRUE(received.empty());
    drain(bus, journal, 1);
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string>{"t1 then o2", "o2 then t5", "t5 then -", "state 11"}));
}

TEST_F(BusinessBusTest, HandledObjectsAreNotKeptPastTheirConnection)
{
    // Connections that each bring a chunk of objects and then go quiet, as a
    // login does before the line is lost: what the dispatcher keeps of them
    // for their release is one chunk at most while the line lives, and
    // nothing once it is gone, however many connections came and went.
    RecordingService service(&bus, journal, "s");
    constexpr int kConnections = 12;
    constexpr int kObjects = 60;
    for (int connection = 0; connection < kConnections; ++connection) {
        bus.post(QJsonObject(), BusinessNotifyKind::Connected);
        std::vector<CBusinessObserverManager::Received> chunk(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            // Ids run from "0-0" to "11-59", and the 200 characters of text give each object some
            // size.
            chunk[i].text = R"({"action":"request","type":"kick","id":")" + std::to_string(connection) + "-"
                + std::to_string(i) + R"(","data":{"text":")" + std::string(200, 'x') + R"("}})";
        }
        bus.postReceived(chunk);
        drain(bus, journal, 1);
        // Checked while the line is still up: handled objects may be waiting for release, but no
        // more than this one chunk of 60.
        EXPECT_LE(bus.spentCount(), kObjects) << "connection " << connection;
        bus.post(QJsonObject(), BusinessNotifyKind::ConnectionLost);
        drain(bus, journal, 1);
        // Must be 0 after each loss, so nothing adds up from one connection to the next.
        EXPECT_EQ(bus.spentCount(), 0) << "connection " << connection;
    }
    const std::vector<std::string> entries = journal.snapshot();
    // Matches only at the start of an entry, which leaves out the state lines. All 12 * 60 = 720
    // requests must have been delivered.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& e) { return e.rfind("s request ", 0) == 0; }),
              kConnections * kObjects);
}

namespace {

// Asks the dispatcher for a later call when a request's "later" says so.
class LaterService : public CBusinessBase
{
public:
    LaterService(CBusinessObserverManager* bus, Journal& journal)
        : CBusinessBase(bus),
          m_journal(journal)
    {
    }
    ~LaterService() override { leaveBus(); }

    bool onRequest(const QJsonObject& request) override
    {
        // The id is noted before the call is asked for, so "later" can only follow the object that
        // asked.
        m_journal.add(request.value("id").toString().toStdString());
        // A missing "beforeNext" reads as false, which leaves the time alone to decide when the
        // call comes.
        if (request.contains("later"))
            bus()->callLater(request.value("later").toInt(), request.value("beforeNext").toBool());
        return true;
    }
    void onLater() override { m_journal.add("later"); }

private:
    Journal& m_journal;
};

} // namespace

TEST_F(BusinessBusTest, ALaterCallComesOnceWhenDueBetweenObjectsOrWithNothingQueued)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> posted;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases{
        {"nothing queued after the asking object: the dispatcher waits for the time",
            {R"({"action":"request","id":"a","later":30})"}, {"a", "later"}},
        {"objects queued behind: the call comes between them once it is due",
            {R"({"action":"request","id":"a","later":0})", R"({"action":"request","id":"b"})"}, {"a", "later", "b"}},
        {"asked twice: the earlier time holds and one call serves both",
            {R"({"action":"request","id":"a","later":600000})", R"({"action":"request","id":"b","later":0})",
                R"({"action":"request","id":"c"})"},
            {"a", "b", "later", "c"}},
        {"asked for before the next object too: it comes before that object, long before its time",
            {R"({"action":"request","id":"a","later":600000,"beforeNext":true})", R"({"action":"request","id":"b"})"},
            {"a", "later", "b"}},
        {"before the next object, with nothing queued: the dispatcher waits for its time or an object",
            {R"({"action":"request","id":"a","later":30,"beforeNext":true})"}, {"a", "later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh journal for each case, declared before the service so that the service has left
        // the bus before the journal is destroyed.
        Journal seen;
        LaterService service(&bus, seen);
        for (const char* object : c.posted)
            bus.post(busJson(object), BusinessNotifyKind::Received);
        // LaterService records no states, so drain would find no marker here; the wait goes by the
        // number of expected entries instead.
        std::unique_lock<std::mutex> lock(seen.mutex);
        EXPECT_TRUE(seen.changed.wait_for(lock, velta_test::waitLimit(std::chrono::seconds(10)),
            [&] { return seen.entries.size() >= c.seen.size(); }));
        lock.unlock();
        // Anything more would have come with the objects: one more marker
        // object is handled after them.
        bus.post(busJson(R"({"action":"request","id":"end"})"), BusinessNotifyKind::Received);
        lock.lock();
        EXPECT_TRUE(seen.changed.wait_for(lock, velta_test::waitLimit(std::chrono::seconds(10)),
            [&] { return !seen.entries.empty() && seen.entries.back() == "end"; }));
        lock.unlock();
        std::vector<std::string> expected = c.seen;
        expected.push_back("end");
        // Compares the full list, so a second "later" written before "end" fails the case.
        EXPECT_EQ(seen.snapshot(), expected);
    }
    // Outside a handler nothing is asked for.
    EXPECT_FALSE(bus.callLater(0));
}
