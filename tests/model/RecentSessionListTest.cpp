// The recent-conversation list: order, the stored row, the load limit, the
// stored value types, and the one-line summaries of messages.

#include "model/Entities.h"
#include "model/RecentSessionList.h"
#include "tests/model/ModelFakes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>

#include "tests/support/WaitLimit.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

// An empty name falls back to the id. disturb defaults to 1, the value with which an entry counts
// towards unreadTotal, so a test that wants a muted entry has to pass 0.
CSession session(const std::wstring& id, const std::wstring& name = L"", int unread = 0, int disturb = 1)
{
    CSession s;
    s.id = id;
    s.name = name.empty() ? id : name;
    s.unread = unread;
    s.disturb = static_cast<std::uint8_t>(disturb);
    return s;
}

// copySessions hands out copies that belong to the caller, so each one is deleted once its id is
// taken.
std::vector<std::wstring> ids(const CRecentSessionList& list)
{
    std::list<CSession*> copies;
    list.copySessions(copies);
    std::vector<std::wstring> result;
    for (CSession* s : copies) {
        result.push_back(s->id);
        delete s;
    }
    return result;
}

QJsonObject storedObject(const FakeRowStore& store)
{
    return QJsonDocument::fromJson(store.stored.toUtf8()).object();
}

}  // namespace

// Each add writes the row once, so three adds make three writes, and the stored array has the same
// newest-first order as the list.
TEST(RecentSessionList, AddPutsNewestFirstAndSavesEachChange)
{
    FakeRowStore store;
    CRecentSessionList list(&store);
    list.addSession(session(L"A"));
    list.addSession(session(L"B"));
    list.addSession(session(L"C"));
    EXPECT_EQ(ids(list), (std::vector<std::wstring>{L"C", L"B", L"A"}));
    EXPECT_EQ(store.writeCount(), 3);
    EXPECT_EQ(storedObject(store).value("list").toArray().at(0).toObject().value("id").toString(), "C");

    // Adding an id that is already listed replaces its entry and moves it to the front, without a
    // duplicate: C, B, A becomes A, C, B, and the new name and count are the ones read back.
    CSession again = session(L"A", L"新名字", 5);
    list.addSession(again);
    EXPECT_EQ(ids(list), (std::vector<std::wstring>{L"A", L"C", L"B"}));
    CSession out;
    ASSERT_TRUE(list.getSession(L"A", out));
    EXPECT_EQ(out.name, L"新名字");
    EXPECT_EQ(out.unread, 5);
}

// The stored text has no spaces and its keys are in alphabetical order, as the compact JSON writer
// leaves them. top and disturb are stored as true or false, and an unset kind as the empty text,
// so a change in any of these alters rows that are already stored.
TEST(RecentSessionList, StoredTextIsCompactAndSorted)
{
    FakeRowStore store;
    CRecentSessionList list(&store);
    CSession s = session(L"g1", L"项目组", 2, 0);
    s.belong = SessionGroup;
    s.top = 1;
    s.desc = L"李四：hi";
    s.time = 1700000000123;
    list.addSession(s);
    CSession odd = session(L"x");
    odd.belong = SessionUnset;
    list.addSession(odd);
    // Setting the last time writes the row too, which is how lasttime gets into the text compared
    // below.
    list.setLastTime(1700000000999);
    EXPECT_EQ(store.stored,
              QStringLiteral("{\"lasttime\":1700000000999,\"list\":["
                             "{\"belong\":\"\",\"desc\":\"\",\"disturb\":true,\"id\":\"x\",\"name\":\"x\",\"time\":0,\"top\":false,\"unread\":0},"
                             "{\"belong\":\"group\",\"desc\":\"李四：hi\",\"disturb\":false,\"id\":\"g1\",\"name\":\"项目组\","
                             "\"time\":1700000000123,\"top\":true,\"unread\":2}]}"));
    EXPECT_EQ(list.storedText(), store.stored.toStdWString());
}

TEST(RecentSessionList, TheWrittenTextIsTheJsonWritersByteForByte)
{
    // Texts with everything the JSON writer escapes or encodes, numbers at
    // their edges, and characters that are none (left to the JSON writer).
    const std::wstring texts[] = {
        L"plain", L"quote \" backslash \\ slash /", std::wstring(L"nul \0 bell \a bs \b ff \f", 22),
        L"nl \n cr \r tab \t esc \x1b del \x7f", L"中文 😀 \x2028 \xFEFF", std::wstring(1, wchar_t(0xD800)) + L"lone",
        std::wstring(1, wchar_t(0x110000)), L"",
        L"nonchars \xFFFF \xFFFE \xFDD0 last \x10FFFF", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)},
        std::wstring{L'a', wchar_t(0xDC00), L'b'},
    };
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. It shows whether
    // both writers treat such a number alike, with either sign.
    const std::int64_t times[] = {0, -1, 1700000000123, 9007199254740993LL, -9007199254740993LL};
    const std::int32_t unread[] = {0, -5, 2147483647};
    // n walks through the value tables at different paces, so the texts meet changing numbers and
    // flags. For n = 3 the entry has unread 0, disturb 1, top 1, the kind group and the time
    // 9007199254740993.
    int n = 0;
    for (const std::wstring& text : texts) {
        CRecentSessionList list(nullptr);
        CSession s = session(L"id-" + text, text, unread[n % 3], n % 2);
        s.desc = text + L" desc";
        s.top = static_cast<std::uint8_t>((n / 2) % 2);
        s.belong = n % 3 == 0 ? SessionGroup : SessionUser;
        s.time = times[n % 5];
        list.addSession(s);
        // A second entry brings the comma between array elements into the comparison.
        list.addSession(session(L"second"));
        list.setLastTime(times[(n + 2) % 5]);
        // storedText gives the reference: turned into UTF-8, it must equal what storedUtf8 builds,
        // byte for byte.
        const QByteArray expected = QString::fromStdWString(list.storedText()).toUtf8();
        EXPECT_EQ(list.storedUtf8(), expected.toStdString()) << n;
        ++n;
    }
    CRecentSessionList empty(nullptr);
    EXPECT_EQ(empty.storedUtf8(), QString::fromStdWString(empty.storedText()).toStdString());
}

// Entries without a usable id do not use up the limit: three are skipped at the start, then s0 to
// s98 fill the 99 places and the other 51 are dropped.
TEST(RecentSessionList, LoadKeepsNinetyNineAndSkipsEmptyIds)
{
    QJsonArray entries;
    entries.append(QJsonObject{{"id", ""}, {"name", "no id"}});
    entries.append(QJsonObject{{"name", "absent id"}});
    entries.append(QString("not an object"));
    for (int i = 0; i < 150; ++i)
        entries.append(QJsonObject{{"id", QString("s%1").arg(i)}, {"name", QString("n%1").arg(i)}});
    FakeRowStore store;
    store.stored = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"lasttime", 1700000000000.7}, {"list", entries}}).toJson(QJsonDocument::Compact));
    CRecentSessionList list(&store);
    list.load(L"unused");
    std::vector<std::wstring> loaded = ids(list);
    ASSERT_EQ(loaded.size(), 99u);
    EXPECT_EQ(loaded.front(), L"s0");
    EXPECT_EQ(loaded.back(), L"s98");
    // The stored time ends in .7 and comes back without its fraction, cut and not rounded up.
    EXPECT_EQ(list.lastTime(), 1700000000000);
    EXPECT_EQ(store.writeCount(), 0);  // loading writes nothing
}

// A value of the wrong type counts as absent instead of being converted: the number 1 is not true,
// so disturb and top become 0, and 2.5 is no whole count, so unread becomes 0. The time is the
// exception, as 12.9 is cut to 12. Kind words ignore case, and an unknown word gives SessionUnset.
TEST(RecentSessionList, LoadReadsTheStoredTypesStrictly)
{
    QJsonArray entries;
    entries.append(QJsonObject{{"id", "a"}, {"disturb", 1}, {"top", 1}, {"belong", "GROUP"}, {"unread", 2.5}});
    entries.append(QJsonObject{{"id", "b"}, {"disturb", true}, {"top", true}, {"belong", "channel"}, {"unread", 3}, {"time", 12.9}});
    FakeRowStore store;
    // Text after the end of the JSON value must not make the row unreadable, so the loader has to
    // stop where the object ends.
    store.stored = QString::fromUtf8(QJsonDocument(QJsonObject{{"list", entries}}).toJson()) + "\r\ntrailing";
    CRecentSessionList list(&store);
    list.load();
    CSession a, b;
    ASSERT_TRUE(list.getSession(L"a", a));
    ASSERT_TRUE(list.getSession(L"b", b));
    EXPECT_EQ(a.disturb, 0);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.belong, SessionGroup);
    EXPECT_EQ(a.unread, 0);
    EXPECT_EQ(b.disturb, 1);
    EXPECT_EQ(b.top, 1);
    EXPECT_EQ(b.belong, SessionUnset);
    EXPECT_EQ(b.unread, 3);
    EXPECT_EQ(b.time, 12);
    // The unknown word is written back as the empty text.
    list.setLastTime(1);
    EXPECT_TRUE(store.stored.contains("\"belong\":\"\""));
}

TEST(RecentSessionList, UnreadableStoredTextLoadsEmpty)
{
    for (const QString& text : {QString(), QString("[1,2]"), QString("{broken"), QString("{\"list\":5}")}) {
        FakeRowStore store;
        CRecentSessionList list(&store);
        list.addSession(session(L"old"));
        // The bad text goes in after the add, because addSession writes the row itself and would
        // replace it. The old entry then shows that a failed load empties the list instead of
        // keeping what was there.
        store.stored = text;
        list.load();
        EXPECT_EQ(list.size(), 0u) << text.toStdString();
        EXPECT_EQ(list.lastTime(), 0);
    }
    // A list without a store can be loaded as well and stays empty.
    CRecentSessionList detached;
    detached.load();
    EXPECT_EQ(detached.size(), 0u);
}

// A change to an id that is not listed reports false, leaves out as it was and does not write the
// row. updateSession returns nothing, so the unchanged write count is what shows that it did not
// add zz.
TEST(RecentSessionList, AbsentIdsChangeAndWriteNothing)
{
    FakeRowStore store;
    CRecentSessionList list(&store);
    list.addSession(session(L"a"));
    const int writes = store.writeCount();
    CSession out;
    out.id = L"untouched";
    EXPECT_FALSE(list.removeSession(L"zz"));
    EXPECT_FALSE(list.setTopDisturb(L"zz", true, 0, out));
    EXPECT_FALSE(list.setUnread(L"zz", 3, out));
    list.updateSession(session(L"zz"));
    EXPECT_EQ(out.id, L"untouched");
    EXPECT_EQ(store.writeCount(), writes);

    EXPECT_TRUE(list.removeSession(L"a"));
    EXPECT_EQ(store.writeCount(), writes + 1);
}

// Unlike addSession, these changes leave an entry where it is: a was added first, so it stays
// behind b even after updateSession replaces its contents.
TEST(RecentSessionList, InPlaceChangesKeepTheOrder)
{
    FakeRowStore store;
    CRecentSessionList list(&store);
    list.addSession(session(L"a"));
    list.addSession(session(L"b"));
    CSession out;
    ASSERT_TRUE(list.setUnread(L"a", 7, out));
    EXPECT_EQ(out.unread, 7);
    // Any disturb value other than 0 is kept as 1, so 5 reads back as 1.
    ASSERT_TRUE(list.setTopDisturb(L"a", true, 5, out));
    EXPECT_EQ(out.top, 1);
    EXPECT_EQ(out.disturb, 1);
    ASSERT_TRUE(list.setTopDisturb(L"a", false, 0, out));
    EXPECT_EQ(out.disturb, 0);
    CSession renamed = session(L"a", L"renamed");
    list.updateSession(renamed);
    EXPECT_EQ(ids(list), (std::vector<std::wstring>{L"b", L"a"}));
    ASSERT_TRUE(list.getSession(L"a", out));
    EXPECT_EQ(out.name, L"renamed");
}

TEST(RecentSessionList, UnreadTotalSearchAssignClear)
{
    CRecentSessionList list;
    list.addSession(session(L"a", L"ABC", 3, 1));
    list.addSession(session(L"b", L"xabcx", 5, 0));
    // Only entries with disturb set are counted: a adds its 3, and the 5 of b are left out.
    EXPECT_EQ(list.unreadTotal(), 3);

    std::list<CSession*> found;
    // The search looks for the text anywhere in the name and respects case, so abc is found in
    // xabcx but not in ABC.
    EXPECT_TRUE(list.search(L"abc", found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->id, L"b");
    for (CSession* s : found)
        delete s;

    CRecentSessionList other;
    other.addSession(session(L"z"));
    // assign replaces the contents instead of adding to them: z is gone and the order of the
    // source list is kept.
    other.assign(list);
    EXPECT_EQ(ids(other), (std::vector<std::wstring>{L"b", L"a"}));
    other.clear();
    EXPECT_EQ(other.size(), 0u);
}

// Other writers of the last time wait while the pull after login catches up:
// from the start, and again after a clear or a load.
TEST(RecentSessionList, OtherWritersMoveTheLastTimeOnlyWhenCaughtUp)
{
    FakeRowStore store;
    CRecentSessionList list(&store);
    EXPECT_TRUE(list.catchingUp());
    // A refused move changes neither the time in memory nor the stored row.
    EXPECT_FALSE(list.moveLastTime(500));
    EXPECT_EQ(list.lastTime(), 0);
    EXPECT_EQ(store.writeCount(), 0);

    list.setCatchingUp(false);
    EXPECT_TRUE(list.moveLastTime(500));
    // With true as the second argument the time may only go forward, so 400 after 500 is refused.
    // Without it the same step back is accepted and stored.
    EXPECT_FALSE(list.moveLastTime(400, true));
    EXPECT_EQ(list.lastTime(), 500);
    EXPECT_TRUE(list.moveLastTime(400));
    EXPECT_EQ(list.lastTime(), 400);
    EXPECT_EQ(storedObject(store).value("lasttime").toDouble(), 400.0);

    list.clear();
    EXPECT_FALSE(list.moveLastTime(900));
    // The flag is lowered again before the load. It is still up from the clear, so without this
    // step the check after load would prove nothing.
    list.setCatchingUp(false);
    list.load();
    EXPECT_TRUE(list.catchingUp());
    EXPECT_FALSE(list.moveLastTime(900));
    // The message service's own writes are never held.
    list.setLastTime(600);
    EXPECT_EQ(list.lastTime(), 600);
}

TEST(RecentSessionList, ConcurrentTopDisturbAndUnreadChangesAreNotLost)
{
    // Each thread changes its own field of one entry; neither may undo the
    // other's change by writing back an old copy.
    FakeRowStore store;
    CRecentSessionList list(&store);
    list.addSession(session(L"a"));
    std::thread unreadWriter([&] {
        CSession out;
        for (int i = 1; i <= 300; ++i)
            list.setUnread(L"a", i, out);
    });
    std::thread flagWriter([&] {
        CSession out;
        // The last round has i = 299, which is odd, so top must end at 0. unread must end at 300,
        // the last value of the other thread.
        for (int i = 0; i < 300; ++i)
            list.setTopDisturb(L"a", i % 2 == 0, 1, out);
    });
    unreadWriter.join();
    flagWriter.join();
    CSession out;
    ASSERT_TRUE(list.getSession(L"a", out));
    EXPECT_EQ(out.unread, 300);
    EXPECT_EQ(out.top, 0);
    // The texts are written after the list's lock is let go, yet in the
    // order of the changes: the count only grows from one written text to
    // the next, and the one stored last is the last change's.
    int written = 0;
    // Both threads are joined, so the history can be read without the store's lock. Changes of top
    // repeat the current count, which is why equal neighbours are allowed and only a drop fails.
    for (const QString& text : store.writes) {
        const QJsonObject entry =
            QJsonDocument::fromJson(text.toUtf8()).object().value("list").toArray().at(0).toObject();
        ASSERT_GE(entry.value("unread").toInt(), written) << "an older text was written after a newer one";
        written = entry.value("unread").toInt();
    }
    const QJsonObject stored = storedObject(store).value("list").toArray().at(0).toObject();
    EXPECT_EQ(stored.value("unread").toInt(), 300);
    EXPECT_FALSE(stored.value("top").toBool());
}

namespace {

// A row store whose writes wait until opened, as a database whose write
// lock another connection holds (a checkpoint, a second process).
class HeldRowStore : public FakeRowStore
{
public:
    // A writer counts itself as waiting before it waits and wakes the test, so waitForWriters can
    // tell that the write has really arrived. The inner block ends the gate's lock before the base
    // class takes its own lock.
    bool writeSessions(const QString& json) override
    {
        {
            std::unique_lock<std::mutex> lock(gateMutex);
            ++waiting;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
            --waiting;
        }
        return FakeRowStore::writeSessions(json);
    }
    // Waits until count writes wait.
    bool waitForWriters(int count)
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        // Gives false when the time runs out, so a write that does not come fails the test instead
        // of hanging it.
        return changed.wait_for(
            lock, velta_test::waitLimit(std::chrono::seconds(10)), [&] { return waiting >= count; });
    }
    void setOpen(bool value)
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        open = value;
        // Writers and the test wait on the same condition variable, so all of them have to be
        // woken to check their own condition.
        changed.notify_all();
    }

private:
    std::mutex gateMutex;
    std::condition_variable changed;
    bool open = true;
    int waiting = 0;
};

} // namespace

// The gate holds back one write while the test reads, changes and clears the list from other
// threads. This needs the list to let go of its own lock before it writes, and to drop a text that
// is still waiting when the list is cleared.
TEST(RecentSessionList, ReadersDoNotWaitForAWriteAndNoOlderTextFollowsAClear)
{
    HeldRowStore store;
    CRecentSessionList list(&store);
    list.addSession(session(L"a"));
    list.addSession(session(L"b"));
    // The gate closes only after both adds. They write on this thread and would otherwise wait for
    // a gate that nobody opens.
    store.setOpen(false);
    std::thread writer([&] {
        CSession out;
        list.setUnread(L"a", 3, out);
    });
    EXPECT_TRUE(store.waitForWriters(1));
    // The window's reads while the store holds the write: answered at once,
    // with the change already in.
    auto reads = std::async(std::launch::async, [&] {
        // The two reads are folded into one number: unreadTotal gives the 3 just set on a, and
        // finding b adds 10, which makes 13.
        CSession out;
        return list.unreadTotal() + (list.getSession(L"b", out) ? 10 : 0);
    });
    if (reads.wait_for(velta_test::waitLimit(std::chrono::seconds(10))) != std::future_status::ready) {
        ADD_FAILURE() << "a read waited for the write";
        // The gate must open before the join and the return. The writer could not finish
        // otherwise, and the future from std::async waits for its thread when it is destroyed.
        store.setOpen(true);
        writer.join();
        return;
    }
    EXPECT_EQ(reads.get(), 13);

    // A change whose text waits behind the held write, then the list is let
    // go (logout): that text never goes over the row afterwards.
    std::thread late([&] {
        CSession out;
        list.setUnread(L"b", 4, out);
    });
    // Its change and its text are made in one locked step.
    EXPECT_TRUE(velta_test::pollUntil(
        [&] {
            // Seeing unread 4 proves that the second change is in the list, so the clear below
            // comes after it and not before.
            CSession out;
            return list.getSession(L"b", out) && out.unread == 4;
        },
        10000));
    // clear runs on its own thread, so this one can open the gate even if clear has to wait for
    // the held write. The write count is taken right after clear returns.
    auto cleared = std::async(std::launch::async, [&] {
        list.clear();
        return store.writeCount();
    });
    store.setOpen(true);
    writer.join();
    late.join();
    const int writesAtClear = cleared.get();
    // Both writers have finished by now. A text written after the clear would have raised the
    // count above the one taken then.
    EXPECT_EQ(store.writeCount(), writesAtClear);
}

namespace {

// A negative kind leaves the message without an attachment, which the table uses for the row with
// -1. The target is the group g1 for a group message and u-self for the others.
CMessage digestMessage(int kind, std::uint8_t des, int belong, const std::wstring& text = L"hello")
{
    CMessage m;
    m.sourceId = L"u-li";
    m.sourceName = L"Li";
    m.targetId = belong == SessionGroup ? L"g1" : L"u-self";
    m.targetName = belong == SessionGroup ? L"组" : L"我";
    m.des = des;
    m.belong = belong;
    m.time = 42;
    if (kind >= 0) {
        m.setAttachment(newAttach(kind));
        m.attachment->kind = kind;
        m.attachment->text = text;
    }
    return m;
}

}  // namespace

// In a group the sender's name goes in front when des is 1, while des 0 gives the bare summary. A
// callback of 1 hides the text behind a fixed label. A remote control action without wording, such
// as 9, falls back to the attachment's text, and a message without an attachment leaves just the
// name and its colon.
TEST(MessageDigest, Table)
{
    struct Case {
        int kind;
        std::uint8_t des;
        int belong;
        int action;
        int callback;
        std::wstring desc;
    };
    const Case cases[] = {
        {MsgText, 1, SessionGroup, 0, 0, L"Li：hello"},
        {MsgText, 1, SessionGroup, 0, 1, L"Li：[阅后即焚]"},
        {MsgImage, 0, SessionUser, 0, 0, L"[图片]"},
        {MsgPrompt, 1, SessionUser, 0, 0, L"[hello]"},
        {MsgPosition, 1, SessionUser, 0, 0, L"[位置]"},
        {MsgFile, 0, SessionGroup, 0, 0, L"[文件]"},
        {MsgShake, 1, SessionUser, 0, 0, L"[抖动]"},
        {MsgRecall, 1, SessionUser, 0, 0, L"[消息撤回]"},
        {MsgAudio, 1, SessionUser, 0, 0, L"hello"},
        {MsgBurn, 1, SessionUser, 0, 0, L"hello"},
        {MsgRemoteControl, 1, SessionUser, 1, 0, L"[对方发起远程协助]"},
        {MsgRemoteControl, 0, SessionUser, 1, 0, L"[您发起远程协助]"},
        {MsgRemoteControl, 1, SessionUser, 2, 0, L"[对方接受远程协助]"},
        {MsgRemoteControl, 0, SessionUser, 2, 0, L"[您已接受远程协助]"},
        {MsgRemoteControl, 1, SessionUser, 3, 0, L"[对方拒绝远程协助]"},
        {MsgRemoteControl, 0, SessionUser, 3, 0, L"[您已拒绝远程协助]"},
        {MsgRemoteControl, 1, SessionUser, 4, 0, L"[对方取消了远程协助]"},
        {MsgRemoteControl, 0, SessionUser, 4, 0, L"[您已取消了远程协助]"},
        {MsgRemoteControl, 0, SessionUser, 9, 0, L"hello"},
        {-1, 1, SessionGroup, 0, 0, L"Li："},
    };
    for (const Case& c : cases) {
        CMessage m = digestMessage(c.kind, c.des, c.belong);
        m.callback = c.callback;
        // The cast gives null for other kinds and for a missing attachment, so the action is set
        // only where the field exists.
        if (auto* remote = dynamic_cast<CMsgRemoteControl*>(m.attachment))
            remote->action = c.action;
        CSession out;
        // The old text makes a row fail if messageDigest leaves desc alone.
        out.desc = L"old";
        messageDigest(m, out);
        EXPECT_EQ(out.desc, c.desc) << c.kind << "/" << c.action;
        EXPECT_EQ(out.time, 42);
        EXPECT_EQ(out.belong, c.belong);
        EXPECT_EQ(out.id, m.sessionId());
    }
}

// unread, disturb and top come from the list registered in ModelContext, looked up by the
// message's peer, while the summary comes from the message. That is why the list is installed and
// filled before the first call.
TEST(MessageDigest, SessionFromMessageKeepsListedCountersAndFlags)
{
    ScopedModelContext context;
    CRecentSessionList list;
    ModelContext::setRecentSessions(&list);
    CSession listed = session(L"u-li", L"Li", 6, 0);
    listed.top = 1;
    list.addSession(listed);

    CMessage m = digestMessage(MsgText, 1, SessionUser);
    CSession out;
    sessionFromMessage(m, &out);
    EXPECT_EQ(out.id, L"u-li");
    EXPECT_EQ(out.unread, 6);
    EXPECT_EQ(out.disturb, 0);
    EXPECT_EQ(out.top, 1);
    EXPECT_EQ(out.desc, L"hello");

    // With des 0 the peer is the target, here u-new, which is not listed. out still holds the 6
    // unread and the flags of the first call, so the results show that defaults are written over
    // them.
    CMessage fresh = digestMessage(MsgText, 0, SessionUser);
    fresh.targetId = L"u-new";
    sessionFromMessage(fresh, &out);
    EXPECT_EQ(out.id, L"u-new");
    EXPECT_EQ(out.unread, 0);
    EXPECT_EQ(out.disturb, 1);
    EXPECT_EQ(out.top, 0);
}

TEST(MessageDigest, SessionsFromGroupsAndUsers)
{
    CGroup group;
    group.id = L"g1";
    group.name = L"组";
    group.top = 1;
    // 7 shows that a group's disturb is reduced to 0 or 1. out starts at 0, so the 1 read back
    // must come from the group.
    group.disturb = 7;
    CSession out;
    out.disturb = 0;
    sessionFromGroup(group, out);
    EXPECT_EQ(out.belong, SessionGroup);
    EXPECT_EQ(out.disturb, 1);
    EXPECT_EQ(out.top, 1);
    group.disturb = 0;
    sessionFromGroup(group, out);
    EXPECT_EQ(out.disturb, 0);

    CUser user;
    user.id = L"u1";
    user.name = L"张三";
    user.isTop = 1;
    sessionFromUser(user, out);
    EXPECT_EQ(out.id, L"u1");
    EXPECT_EQ(out.belong, SessionUser);
    EXPECT_EQ(out.top, 1);
    // A user sets no disturb value. The 0 is still the one from the second group call, so a caller
    // has to fill the field itself.
    EXPECT_EQ(out.disturb, 0);  // left as it was
}
