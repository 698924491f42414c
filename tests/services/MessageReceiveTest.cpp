// Receiving through the whole core: pushed messages of every kind stored with
// unread counts and notifications in order, bursts stored in batches, holes
// that failed writes leave and their filling (after a restart too), map
// pictures of positions, the read push, recall with its success, failure and
// late reply, and quick replies.

#include "tests/services/support/ServiceFixture.h"

#include "foundation/GlobalConfig.h"
#include "foundation/LocalEnvironment.h"
#include "model/MessageContinuity.h"
#include "model/QuickReply.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/store/AccountStore.h"
#include "model/store/LocalSchema.h"
#include "network/BusinessObserverManager.h"
#include "network/MessageTimeOut.h"
#include "services/BusBlend.h"
#include "network/controller/AttachmentTransfers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrlQuery>

#include <algorithm>
#include <set>

#include <sqlite3.h>
#include "tests/support/WaitLimit.h"

namespace {

class MessageReceiveTest : public ServiceFixture
{
protected:
    void seedConversation(const std::wstring& id, int unread, bool top = false, int disturb = 1)
    {
        CSession entry;
        entry.id = id;
        entry.name = L"Bob";
        entry.belong = SessionUser;
        entry.unread = unread;
        entry.top = top ? 1 : 0;
        entry.disturb = static_cast<std::uint8_t>(disturb);
        data().recentSessions().addSession(entry);
    }
    CSession entryOf(const std::wstring& id)
    {
        CSession entry;
        data().recentSessions().getSession(id, entry);
        return entry;
    }
    // The conversation's entry as the store holds it (not the list in memory).
    QJsonObject storedEntryOf(const QString& id)
    {
        const QJsonObject root = QJsonDocument::fromJson(data().selectSessions().toUtf8()).object();
        for (const QJsonValue& entry : root.value("list").toArray()) {
            if (entry.toObject().value("id").toString() == id)
                return entry.toObject();
        }
        return QJsonObject();
    }
    // Sets the static-map service in the settings file and reads it again.
    void setStaticMapUrl(const QString& url)
    {
        CGlobalConfig& config = data().localEnvironment().globalConfig();
        QFile file(QString::fromStdWString(config.path()));
        QJsonObject settings;
        if (file.open(QIODevice::ReadOnly))
            settings = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        settings.insert("staticMapUrl", url);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        config.load(config.path());
        ASSERT_EQ(QString::fromStdWString(config.staticMapUrl()), url);
    }
    // Holds the account database from a second connection, as another
    // writer would, until release(): the client's writes fail meanwhile.
    struct StoreHolder
    {
        sqlite3* other = nullptr;
        bool hold(const QString& path)
        {
            return sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                   && sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        void release()
        {
            if (!other)
                return;
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        }
        ~StoreHolder() { release(); }
    };
    // The conversation's history as the server holds it, newest first: older
    // messages O0..O<older-1> from before, H0..H<dropped-1> that a held store
    // refuses, and HM, the first message stored after them, which carries the
    // hole's mark. Pulls of the conversation are refused, so the hole stays
    // open; only HM is stored.
    QJsonArray makeOpenHole(const QString& peer, int older, int dropped)
    {
        const qint64 start = 1700000100000;
        QJsonArray history;
        const auto add = [&](const QString& id, qint64 time) { history.prepend(textFrom(id, peer, id, time)); };
        for (int i = 0; i < older; ++i)
            add("O" + QString::number(i), start - older + i);
        for (int i = 0; i < dropped; ++i)
            add("H" + QString::number(i), start + i);
        add("HM", start + dropped);
        const auto received = [this](const QString& id, size_t from) {
            return ui->waitFor([id](const UiEvent& e) {
                return e.module == UiNotifyModule::MessageReceived && e.text == id.toStdWString();
            }, 30000, from);
        };
        EXPECT_TRUE(setAskReplies(QJsonObject{{"listMessage:" + peer, refused("0500", "服务忙")}}));
        StoreHolder holder;
        EXPECT_TRUE(holder.hold(accountDbPath()));
        size_t from = ui->events.size();
        EXPECT_TRUE(msgPeer.command(QJsonObject{{"cmd", "burst"}, {"count", dropped}, {"prefix", "H"},
            {"envelope", QJsonObject{{"type", "message"}, {"action", "request"},
                             {"data", textFrom("x", peer, "dropped", start)}}}}));
        EXPECT_TRUE(received("H" + QString::number(dropped - 1), from));
        holder.release();
        from = ui->events.size();
        EXPECT_TRUE(pushMessage(history.first().toObject()));
        EXPECT_TRUE(received("HM", from));
        // The fill that follows the stored message is refused.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (const QJsonObject& pull : pulls()) {
                if (pull.value("data").toObject().value("id").toString() == peer)
                    return true;
            }
            return false;
        }, velta_test::waitLimitMs(30000)));
        EXPECT_EQ(stored(peer.toStdWString()).size(), 1u);
        return history;
    }
    // The last-contact list names the conversation, its newest message and
    // no unread message (read on another device): the pull after login asks
    // for the newest 100.
    bool listAfterLogin(const QJsonArray& history)
    {
        return msgPeer.reply("listLastContact",
            ok(QJsonObject{{"list", QJsonArray{QJsonObject{{"lastMessage", history.first()}, {"unread", 0},
                                        {"top", false}, {"disturb", 1}, {"biz", ""}}}}}));
    }
    // The program ends (its account's lock goes with it) and another process
    // starts on its data folder, the server holding the history: that run's
    // pull after login starts from nothing (from the message stored last it
    // would never reach the hole) and stores every message once, but those
    // deleted or burnt here (gone).
    void restartAndExpectTheHoleFilled(
        const QString& peer, const QJsonArray& history, const std::set<std::string>& gone = {})
    {
        sower.shutdown();
        sower.closeStore();
        sower.facade()->login->guard().release();

        ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:" + peer,
            QJsonArray{ok(QJsonObject{{"list", history}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
        ASSERT_TRUE(listAfterLogin(history));
        const int pullsBefore = pulls().size();
        QProcess client;
        ASSERT_TRUE(startClientProcess(client));
        ASSERT_TRUE(waitSent("ready", 2, 60000));
        const std::map<std::string, int> marks = marksInFile(peer);
        client.kill();
        client.waitForFinished(10000);
        const QList<QJsonObject> asked = pulls();
        ASSERT_GT(asked.size(), pullsBefore);
        EXPECT_EQ(asked[pullsBefore].value("data").toObject().value("fromId").toString(), "");
        std::map<std::string, int> expected = wholeHistory(history);
        for (const std::string& id : gone)
            expected.erase(id);
        EXPECT_EQ(marks, expected);
    }
    // The mark of every message of the conversation the database file holds,
    // by id (read from the file: another process may be its client).
    std::map<std::string, int> marksInFile(const QString& peer)
    {
        std::map<std::string, int> marks;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(accountDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            const QByteArray sql =
                ("select mesSvrId, isContinuity from " + LocalSchema::chatTableName(peer.toStdWString())).toUtf8();
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW)
                    marks[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return marks;
    }
    // Every message of the history stored once, none marked as following a
    // gap or a hole.
    static std::map<std::string, int> wholeHistory(const QJsonArray& history)
    {
        std::map<std::string, int> marks;
        for (const QJsonValue& message : history)
            marks[message.toObject().value("id").toString().toStdString()] = ContinuityFollows;
        return marks;
    }
    // The MessageReceived notifications from index from on, by message id.
    std::vector<std::wstring> receivedIds(size_t from) const
    {
        std::vector<std::wstring> ids;
        for (size_t i = from; i < ui->events.size(); ++i) {
            if (ui->events[i].module == UiNotifyModule::MessageReceived)
                ids.push_back(ui->events[i].text);
        }
        return ids;
    }
};

TEST_F(MessageReceiveTest, ABurstIsStoredInBatchesOnceEachCountedAndAnnouncedInOrder)
{
    ASSERT_TRUE(loginAndSettle());
    const int count = 600;
    const size_t from = ui->events.size();
    const QJsonObject burst{{"cmd", "burst"}, {"count", count}, {"prefix", "B"},
        {"envelope", QJsonObject{{"type", "message"}, {"action", "request"},
                         {"data", textFrom("x", "u20", "burst", 1700000000000)}}}};
    ASSERT_TRUE(msgPeer.command(burst));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedIds(from).size() >= static_cast<size_t>(count); }, velta_test::waitLimitMs(60000)))
        << receivedIds(from).size();
    // The same burst again (a server that re-delivers), then one more
    // message: the repeats are neither stored, counted nor announced twice.
    ASSERT_TRUE(msgPeer.command(burst));
    ASSERT_TRUE(pushMessage(textFrom("after", "u21", "next", 1700000009000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedIds(from).size() > static_cast<size_t>(count); }, velta_test::waitLimitMs(60000)));

    std::vector<std::wstring> expected;
    for (int i = 0; i < count; ++i)
        expected.push_back(L"B" + std::to_wstring(i));
    expected.push_back(L"after");
    EXPECT_EQ(receivedIds(from), expected);
    // Each message's conversation is announced just before the message.
    std::vector<int> pairs;
    for (int i = 0; i <= count; ++i) {
        pairs.push_back(UiNotifyModule::SessionAdded);
        pairs.push_back(UiNotifyModule::MessageReceived);
    }
    EXPECT_EQ(modulesIn({UiNotifyModule::SessionAdded, UiNotifyModule::MessageReceived}, from), pairs);

    const std::vector<CMessage> rows = stored(L"u20");
    std::set<std::wstring> ids;
    for (const CMessage& row : rows)
        ids.insert(row.id);
    EXPECT_EQ(rows.size(), static_cast<size_t>(count));
    EXPECT_EQ(ids.size(), static_cast<size_t>(count));
    EXPECT_EQ(entryOf(L"u20").unread, count);
    // The recent list written once per batch still reaches the store whole
    // (written after the batch's last notification, so waited for).
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return storedEntryOf("u20").value("unread").toInt() == count
               && storedEntryOf("u21").value("unread").toInt() == 1
               && QJsonDocument::fromJson(data().selectSessions().toUtf8()).object().value("lasttime").toDouble()
                      == 1700000009000.0;
    }, velta_test::waitLimitMs(30000))) << data().selectSessions().left(300).toStdString();
}

// The pages a burst's writes brought into the store's cache are let go once
// it is stored and quiet: the cache is back near where it was before (the
// burst's rows alone would keep well over the margin), and the rows read
// back whole from the file.
TEST_F(MessageReceiveTest, AStoredBurstLetsGoOfTheStoreCacheOnceQuiet)
{
    ASSERT_TRUE(loginAndSettle());
    CLocalDatabase& db = data().store().db;
    const std::int64_t before = db.cacheMemoryUsed();
    const int count = 1000;
    const QString text(300, QChar(u'字'));
    const size_t from = ui->events.size();
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "burst"}, {"count", count}, {"prefix", "C"},
        {"envelope", QJsonObject{{"type", "message"}, {"action", "request"},
                         {"data", textFrom("x", "u25", text, 1700000000000)}}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedIds(from).size() >= static_cast<size_t>(count); },
        velta_test::waitLimitMs(60000)));
    const std::int64_t margin = 64 * 1024;
    EXPECT_TRUE(QTest::qWaitFor([&] { return db.cacheMemoryUsed() <= before + margin; },
        velta_test::waitLimitMs(30000)))
        << "before " << before << " now " << db.cacheMemoryUsed();
    EXPECT_EQ(stored(L"u25").size(), static_cast<size_t>(count));
}

TEST_F(MessageReceiveTest, ARunOfPushesIsStoredBeforeTheReadMarkBehindIt)
{
    ASSERT_TRUE(loginAndSettle());
    const auto push = [](const QJsonObject& data) {
        return QJsonObject{{"type", "message"}, {"action", "request"}, {"id", "p" + data.value("id").toString()},
            {"data", data}};
    };
    // Handed to the dispatcher at once, as one received chunk is.
    std::vector<QJsonObject> chunk{push(textFrom("R-1", "u30", "a", 1700000000001)),
        push(textFrom("R-2", "u30", "b", 1700000000002)),
        QJsonObject{{"type", "read"}, {"action", "request"}, {"id", "r30"}, {"data", QJsonObject{{"id", "u30"}}}},
        push(textFrom("R-3", "u30", "c", 1700000000003))};
    const size_t from = ui->events.size();
    sower.businessBus()->postAll(chunk, BusinessNotifyKind::Received);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedIds(from).size() >= 3; }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(modulesIn({UiNotifyModule::SessionAdded, UiNotifyModule::MessageReceived,
                            UiNotifyModule::SessionsChanged}, from),
        (std::vector<int>{UiNotifyModule::SessionAdded, UiNotifyModule::MessageReceived, UiNotifyModule::SessionAdded,
            UiNotifyModule::MessageReceived, UiNotifyModule::SessionsChanged, UiNotifyModule::SessionAdded,
            UiNotifyModule::MessageReceived}));
    // Read after the first two: only the third counts.
    EXPECT_EQ(entryOf(L"u30").unread, 1);
}

// Pushes of a stream, one read each, wait for more to be stored with them;
// whatever else comes ends the wait before it is handled (here the read mark
// behind them, which must find them counted), and the last of a stream that
// stops is stored once its wait is over.
TEST_F(MessageReceiveTest, PushesOfAStreamWaitForMoreButNotPastAnotherObject)
{
    ASSERT_TRUE(loginAndSettle());
    const auto push = [](const QString& id, qint64 time) {
        return std::vector<QJsonObject>{QJsonObject{{"type", "message"}, {"action", "request"}, {"id", "p" + id},
            {"data", textFrom(id, "u31", id, time)}}};
    };
    CBusinessObserverManager* bus = sower.businessBus();
    // Only another object ends this wait.
    messages().setReceiveGatherMs(600000);
    const size_t from = ui->events.size();
    auto first = push("G-1", 1700000000001);
    bus->postAll(first, BusinessNotifyKind::Received);
    // Stored (the next pushes follow it within the stream's time).
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(L"u31").size() == 1; }, velta_test::waitLimitMs(30000)));
    for (auto [id, time] : {std::pair{"G-2", 1700000000002}, std::pair{"G-3", 1700000000003}}) {
        auto one = push(id, time);
        bus->postAll(one, BusinessNotifyKind::Received);
    }
    // Taken by the dispatcher (and held, unless the machine was too slow to
    // keep them within the stream) before the read mark comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus->pendingCount() == 0; }, velta_test::waitLimitMs(30000)));
    std::vector<QJsonObject> read{
        QJsonObject{{"type", "read"}, {"action", "request"}, {"id", "r31"}, {"data", QJsonObject{{"id", "u31"}}}}};
    bus->postAll(read, BusinessNotifyKind::Received);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, 30000, from));
    EXPECT_EQ(receivedIds(from), (std::vector<std::wstring>{L"G-1", L"G-2", L"G-3"}));
    EXPECT_EQ(modulesIn({UiNotifyModule::SessionAdded, UiNotifyModule::MessageReceived,
                            UiNotifyModule::SessionsChanged}, from),
        (std::vector<int>{UiNotifyModule::SessionAdded, UiNotifyModule::MessageReceived, UiNotifyModule::SessionAdded,
            UiNotifyModule::MessageReceived, UiNotifyModule::SessionAdded, UiNotifyModule::MessageReceived,
            UiNotifyModule::SessionsChanged}));
    EXPECT_EQ(entryOf(L"u31").unread, 0);

    messages().setReceiveGatherMs(30);
    auto last = push("G-4", 1700000000004);
    bus->postAll(last, BusinessNotifyKind::Received);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedIds(from).size() >= 4; }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(stored(L"u31").size(), 4u);
    EXPECT_EQ(entryOf(L"u31").unread, 1);
}

TEST_F(MessageReceiveTest, APushTheStoreRefusesIsShownButLeavesTheLastTime)
{
    ASSERT_TRUE(loginAndSettle());
    size_t from = ui->events.size();
    ASSERT_TRUE(pushMessage(textFrom("S-1", "u22", "kept", 1700000000100)));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, 10000, from));
    ASSERT_EQ(data().recentSessions().lastTime(), 1700000000100);

    // Another writer holds the database while the next push arrives.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(accountDbPath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    from = ui->events.size();
    ASSERT_TRUE(pushMessage(textFrom("S-2", "u22", "refused", 1700000000200)));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, 10000, from));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(ui->of(UiNotifyModule::MessageReceived).back().text, L"S-2");
    EXPECT_EQ(stored(L"u22").size(), 1u);
    // The next login still lists the conversation and pulls what is missing.
    EXPECT_EQ(data().recentSessions().lastTime(), 1700000000100);

    from = ui->events.size();
    ASSERT_TRUE(pushMessage(textFrom("S-3", "u22", "kept again", 1700000000300)));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, 10000, from));
    EXPECT_EQ(stored(L"u22").size(), 2u);
    // Once the hole is filled (after the message is announced).
    EXPECT_TRUE(QTest::qWaitFor([&] { return data().recentSessions().lastTime() == 1700000000300; }, velta_test::waitLimitMs(30000)))
        << data().recentSessions().lastTime();
}

// A hole still open when the program ends is known to the next run by its
// mark in the store: that run's pull after login goes down past it, not from
// the newest message stored (which, with nothing of the conversation stored
// below the hole, looks like where every first pull ends).
TEST_F(MessageReceiveTest, AHoleOpenWhenTheClientEndsIsFilledByTheNextRunsLogin)
{
    ASSERT_TRUE(loginAndSettle());
    const QJsonArray history = makeOpenHole("u40", 3, 5);
    restartAndExpectTheHoleFilled("u40", history);
}

// More messages lost than the pull after login asks for (its unread count
// and 100): the pull pages on until the server's history ends below them.
TEST_F(MessageReceiveTest, AHoleLargerThanThePullAfterLoginIsFilledToItsBottom)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    ASSERT_TRUE(loginAndSettle());
    const QJsonArray history = makeOpenHole("u41", 5, 150);
    // Pages as a server caps them: the newest 100, the rest, then nothing.
    QJsonArray newest;
    QJsonArray rest;
    for (int i = 0; i < history.size(); ++i)
        (i < 100 ? newest : rest).append(history.at(i));
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u41",
        QJsonArray{ok(QJsonObject{{"list", newest}}), ok(QJsonObject{{"list", rest}}),
            ok(QJsonObject{{"list", QJsonArray()}})}}}));
    ASSERT_TRUE(listAfterLogin(history));
    ASSERT_TRUE(msgPeer.drop());
    ASSERT_TRUE(waitSent("ready", 2, 60000));
    EXPECT_EQ(marksInFile("u41"), wholeHistory(history));
}

// The message that follows an open hole leaves the store (the sender
// recalls it, the user reads it as burnt or deletes it) before the hole is
// filled, and the program ends: the next run's pull after login still fills
// the hole, whether a newer message carried the mark or none was left. It
// starts from nothing and the server still holds what the user deleted or
// burnt: that stays gone.
enum class HoleRowRemoval { Recall, Burn, Delete };
struct HoleRowCase
{
    const char* name;
    HoleRowRemoval removal;
    bool newerStored;
};
void PrintTo(const HoleRowCase& c, std::ostream* out)
{
    *out << c.name;
}
class HoleRowRemovedTest : public MessageReceiveTest, public ::testing::WithParamInterface<HoleRowCase>
{
};

TEST_P(HoleRowRemovedTest, TheNextRunsLoginStillFillsTheHole)
{
    const HoleRowCase& c = GetParam();
    const QString peer = "u43";
    ASSERT_TRUE(loginAndSettle());
    QJsonArray history = makeOpenHole(peer, 3, 5);
    const qint64 later = 1700000200000;
    const auto waitRows = [&](const std::set<std::wstring>& ids) {
        return QTest::qWaitFor([&] {
            std::set<std::wstring> held;
            for (const CMessage& row : stored(peer.toStdWString()))
                held.insert(row.id);
            return held == ids;
        }, velta_test::waitLimitMs(30000));
    };
    std::set<std::wstring> rows{L"HM"};
    if (c.newerStored) {
        history.prepend(textFrom("N1", peer, "N1", later));
        ASSERT_TRUE(pushMessage(history.first().toObject()));
        rows.insert(L"N1");
        ASSERT_TRUE(waitRows(rows));
    }
    rows.erase(L"HM");
    switch (c.removal) {
    case HoleRowRemoval::Recall: {
        QJsonObject notice = textFrom("RN", peer, "", later + 10);
        notice.insert("msgType", 10);
        notice.insert("message", QJsonObject{{"id", "HM"}, {"text", ""}});
        // The server no longer lists the recalled message, only its notice.
        for (int i = 0; i < history.size(); ++i) {
            if (history.at(i).toObject().value("id").toString() == "HM")
                history.removeAt(i--);
        }
        history.prepend(notice);
        ASSERT_TRUE(pushMessage(notice));
        rows.insert(L"RN");
        break;
    }
    case HoleRowRemoval::Burn: {
        CMessage marked;
        ASSERT_TRUE(data().getMessage(peer.toStdWString(), L"HM", SessionUser, marked));
        messages().sendBurnReceipt(marked);
        break;
    }
    case HoleRowRemoval::Delete:
        ASSERT_TRUE(sower.deleteMessage(peer.toStdWString(), L"HM"));
        break;
    }
    ASSERT_TRUE(waitRows(rows));
    // What the server holds is stored once, but for the message deleted or
    // burnt here (the server keeps its copy).
    std::set<std::string> gone;
    if (c.removal != HoleRowRemoval::Recall)
        gone.insert("HM");
    restartAndExpectTheHoleFilled(peer, history, gone);
}

INSTANTIATE_TEST_SUITE_P(Removals, HoleRowRemovedTest,
    ::testing::Values(HoleRowCase{"RecalledNewest", HoleRowRemoval::Recall, false},
        HoleRowCase{"RecalledBelowANewer", HoleRowRemoval::Recall, true},
        HoleRowCase{"BurntNewest", HoleRowRemoval::Burn, false},
        HoleRowCase{"BurntBelowANewer", HoleRowRemoval::Burn, true},
        HoleRowCase{"DeletedNewest", HoleRowRemoval::Delete, false},
        HoleRowCase{"DeletedBelowANewer", HoleRowRemoval::Delete, true}),
    [](const ::testing::TestParamInfo<HoleRowCase>& info) { return std::string(info.param.name); });

// A fill that reaches its floor clears the hole's mark even where the
// server no longer gives back the marked message (recalled or expired
// there): the next login's pull goes on from the newest message stored,
// not again from below the mark it would otherwise keep.
TEST_F(MessageReceiveTest, AFilledHoleWhoseMarkedMessageTheServerLacksIsNotPulledAgain)
{
    sower.facade()->login->setReconnectIntervalMs(20);
    ASSERT_TRUE(loginAndSettle());
    QJsonArray history = makeOpenHole("u44", 3, 5);
    history.removeAt(0);
    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u44",
        QJsonArray{ok(QJsonObject{{"list", history}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
    ASSERT_TRUE(listAfterLogin(history));
    ASSERT_TRUE(msgPeer.drop());
    ASSERT_TRUE(waitSent("ready", 2, 60000));
    std::map<std::string, int> expected = wholeHistory(history);
    expected["HM"] = ContinuityFollows;
    EXPECT_EQ(marksInFile("u44"), expected);

    ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:u44", ok(QJsonObject{{"list", QJsonArray()}})}}));
    const int pullsBefore = pulls().size();
    ASSERT_TRUE(msgPeer.drop());
    ASSERT_TRUE(waitSent("ready", 3, 60000));
    const QList<QJsonObject> asked = pulls();
    ASSERT_GT(asked.size(), pullsBefore);
    EXPECT_EQ(asked[pullsBefore].value("data").toObject().value("fromId").toString(), "HM");
}

// Opening the conversation fills its hole on the history worker while the
// server holds the answer back; meanwhile our own message is acknowledged
// while another writer holds the store (a new hole) and the next one is
// stored with that hole's mark. The fill clears the mark it knew when it
// began (on a message the server no longer gives back) but not the new
// one: what the new hole lost lies above what the fill pulled.
TEST_F(MessageReceiveTest, AFillClearsOnlyTheHoleMarksItKnewWhenItBegan)
{
    const QString peer = "u45";
    const std::wstring conv = peer.toStdWString();
    ASSERT_TRUE(loginAndSettle());
    QJsonArray history = makeOpenHole(peer, 3, 5);
    // The server no longer gives back the marked message (recalled there).
    history.removeAt(0);
    const auto served = [](const QJsonObject& reply, const QString& gate = QString()) {
        QJsonObject answer{
            {"status", 200}, {"body", QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))}};
        if (!gate.isEmpty())
            answer.insert("gate", gate);
        return answer;
    };
    // The first page waits for the gate; the next one ends the fill; later
    // pulls (scrolling back) are refused.
    const QJsonArray replies{served(ok(QJsonObject{{"list", history}}), "fill"),
        served(ok(QJsonObject{{"list", QJsonArray()}})), served(refused("0500", "服务忙"))};
    ASSERT_TRUE(filePeer.setConfig(QJsonObject{{"ask", QJsonObject{{"status", 200}, {"body", serverList()}}},
        {"askReplies", QJsonObject{{"listMessage:" + peer, replies}}}}));
    const int pullsBefore = pulls().size();
    size_t from = ui->events.size();
    ASSERT_TRUE(sower.queueHistoryRequest(conv, std::wstring(), SessionUser));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls().size() > pullsBefore; }, velta_test::waitLimitMs(30000)));

    // Our message S1 is acknowledged while another writer holds the store;
    // S2, acknowledged next, carries the new hole's mark.
    const auto sendAndAcknowledge = [&](const QString& serverId, qint64 time, StoreHolder* holder) {
        ServiceFixture::sendAndAcknowledge(conv, serverId, time, [&] {
            if (holder) {
                ASSERT_TRUE(holder->hold(accountDbPath()));
            }
        });
        if (holder)
            holder->release();
    };
    const qint64 later = 1700000300000;
    StoreHolder holder;
    ASSERT_NO_FATAL_FAILURE(sendAndAcknowledge("S1", later, &holder));
    ASSERT_NO_FATAL_FAILURE(sendAndAcknowledge("S2", later + 1, nullptr));
    ASSERT_EQ(marksInFile(peer)["S2"], ContinuityAfterHole);

    ASSERT_TRUE(filePeer.openGate("fill"));
    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) { return e.module == UiNotifyModule::HistoryPage; }, 30000, from));
    std::map<std::string, int> marks = marksInFile(peer);
    EXPECT_EQ(marks["HM"], ContinuityFollows);
    EXPECT_EQ(marks["S2"], ContinuityAfterHole);
    for (const QJsonValue& message : history)
        EXPECT_EQ(marks[message.toObject().value("id").toString().toStdString()], ContinuityFollows);
    std::int64_t markTime = -1;
    EXPECT_TRUE(data().getOldestHoleMark(conv, markTime));
    EXPECT_EQ(markTime, later + 1);
}

// Our own message acknowledged while another writer held the store keeps
// its local id in its row; when the server brings it back (pulled as the
// hole is filled, or pushed again) that row takes the server's id instead of
// a second row being stored beside it, and it is not announced as received.
TEST_F(MessageReceiveTest, AnOwnMessageWhoseServerIdWasNotWrittenIsStoredOnceWhenItComesBack)
{
    ASSERT_TRUE(loginAndSettle());
    struct Case
    {
        const char* label;
        QString peer;
        bool pushedBack;
    };
    const Case cases[] = {{"pulled", "u24", false}, {"pushed back", "u25", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring peer = c.peer.toStdWString();
        const QString serverId = "S-own-" + c.peer;
        const qint64 time = 1700000000500;
        ASSERT_TRUE(msgPeer.replyThen("message", QJsonValue::Null, QString(), 1));
        const int sentBefore = sent("message").size();
        CMessage message;
        messages().sendText(peer, SessionUser, L"mine", 0, &message);
        ASSERT_TRUE(waitSent("message", sentBefore + 1));

        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(accountDbPath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        size_t from = ui->events.size();
        QJsonObject answer = ok(QJsonObject{{"id", serverId}, {"time", static_cast<double>(time)}});
        answer.insert("action", "response");
        answer.insert("type", "message");
        answer.insert("id", QString::fromStdWString(message.id));
        ASSERT_TRUE(msgPeer.push(answer));
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded, 30000, from));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ASSERT_EQ(stored(peer).size(), 1u);
        EXPECT_EQ(stored(peer)[0].id, message.id);

        // The server's copy, then a reply from the other side, whose store
        // fills the hole the failed write left.
        QJsonObject own = textFrom(serverId, "u1", "mine", time);
        own.insert("targetId", c.peer);
        own.insert("targetName", c.peer.toUpper());
        const QJsonObject reply = textFrom("R-" + c.peer, c.peer, "reply", time + 1);
        const QJsonArray history = c.pushedBack ? QJsonArray{reply} : QJsonArray{reply, own};
        ASSERT_TRUE(setAskReplies(QJsonObject{{"listMessage:" + c.peer,
            QJsonArray{ok(QJsonObject{{"list", history}}), ok(QJsonObject{{"list", QJsonArray()}})}}}));
        from = ui->events.size();
        if (c.pushedBack) {
            ASSERT_TRUE(pushMessage(own));
        }
        ASSERT_TRUE(pushMessage(reply));
        ASSERT_TRUE(handledSoFar());

        // The hole is filled on its own worker, after the push is handled.
        const std::set<std::wstring> wanted{serverId.toStdWString(), L"R-" + peer};
        std::set<std::wstring> ids;
        const bool filled = QTest::qWaitFor(
            [&] {
                ids.clear();
                for (const CMessage& row : stored(peer))
                    ids.insert(row.id);
                return ids == wanted;
            },
            velta_test::waitLimitMs(30000));
        EXPECT_TRUE(filled);
        EXPECT_EQ(ids, wanted);
        CMessage row;
        ASSERT_TRUE(data().getMessage(peer, serverId.toStdWString(), SessionUser, row));
        EXPECT_EQ(row.status, MessageAcked);
        EXPECT_EQ(row.isLocal, 0);
        const std::vector<std::wstring> announced = receivedIds(from);
        EXPECT_EQ(std::count(announced.begin(), announced.end(), serverId.toStdWString()), 0);
    }
}

TEST_F(MessageReceiveTest, WithoutAnAccountDatabaseAPushedImageStillFetchesItsPicture)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(loseTheAccountDatabase());
    QJsonObject image = textFrom("NI-1", "u23", "", 1700000000400);
    image.insert("msgType", 3);
    image.insert("message", QJsonObject{{"attachId", "IMG9"}, {"attachExt", "jpg"}, {"thumbw", 10}, {"thumbh", 10},
                                {"length", 5.0}});
    const size_t from = ui->events.size();
    ASSERT_TRUE(pushMessage(image));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, 10000, from));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !filePeer.requestsTo("base/download.do").isEmpty(); }, velta_test::waitLimitMs(30000)));
}

TEST_F(MessageReceiveTest, PositionMapPictureComesOnlyFromTheConfiguredService)
{
    ASSERT_TRUE(loginAndSettle());
    QImage map(256, 128, QImage::Format_RGB32);
    map.fill(QColor(200, 220, 240));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && map.save(&buffer, "PNG"));
    ASSERT_TRUE(filePeer.putFile("map-picture", png));
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"pages",
        QJsonObject{{"maps/staticimage", QJsonObject{{"file", "map-picture"}}}}}}));

    struct Case
    {
        const char* id;
        QString service; // the setting; empty: none
        QString lo;
        QString la;
        bool fetched;
    };
    const Case cases[] = {
        {"P-unset", QString(), "116.40", "39.90", false},
        {"P-set", filePeer.url("maps"), "116.40", "39.90", true},
        {"P-hostile", filePeer.url("maps/"), "116.40&zoom=1", "39.90", false},
        {"P-words", filePeer.url("maps"), "east", "north", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        setStaticMapUrl(c.service);
        QJsonObject pushed = textFrom(c.id, "u3", "", 1700000001000);
        pushed.insert("msgType", 5);
        pushed.insert("message", QJsonObject{{"lo", c.lo}, {"la", c.la}, {"address", "北京"}});
        const size_t from = ui->events.size();
        ASSERT_TRUE(pushMessage(pushed));
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, 10000, from));
        CMessage row;
        ASSERT_TRUE(data().getMessage(L"u3", QString(c.id).toStdWString(), SessionUser, row));
        const QString picture = QString::fromStdWString(row.attachLocalPath(true));
        ASSERT_TRUE(picture.endsWith(QString(c.id) + ".png"));
        if (!c.fetched) {
            EXPECT_FALSE(QFile::exists(picture));
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(picture); }, velta_test::waitLimitMs(30000)));
        EXPECT_EQ(QImage(picture).size(), QSize(256, 128));
    }
    // One request only, of the configured service, with the position twice.
    const QList<QJsonObject> asked = filePeer.requestsTo("maps/staticimage");
    ASSERT_EQ(asked.size(), 1);
    const QJsonObject query = asked[0].value("query").toObject();
    EXPECT_EQ(query, (QJsonObject{{"width", "256"}, {"height", "128"}, {"center", "116.40,39.90"}, {"zoom", "16"},
                         {"markers", "116.40,39.90"}, {"markerStyles", "l,M"}}));
}

TEST_F(MessageReceiveTest, PushedTextIsStoredCountedAndAnnouncedInOrder)
{
    ASSERT_TRUE(loginAndSettle());
    seedConversation(L"u2", 2);
    const size_t from = ui->events.size();
    ASSERT_TRUE(pushMessage(textFrom("M-1", "u2", "早上好", 1700000000500)));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, 10000, from));
    EXPECT_EQ(modulesIn({UiNotifyModule::SessionAdded, UiNotifyModule::MessageReceived}, from),
        (std::vector<int>{UiNotifyModule::SessionAdded, UiNotifyModule::MessageReceived}));
    const std::vector<CMessage> rows = stored(L"u2");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, L"M-1");
    EXPECT_EQ(rows[0].status, MessageAcked);
    EXPECT_EQ(rows[0].des, 1);
    EXPECT_EQ(rows[0].attachment->text, L"早上好");
    EXPECT_EQ(entryOf(L"u2").unread, 3);
    EXPECT_EQ(data().recentSessions().lastTime(), 1700000000500);
    std::list<CSession*> sessions;
    data().recentSessions().copySessions(sessions);
    ASSERT_FALSE(sessions.empty());
    EXPECT_EQ(sessions.front()->id, L"u2");
    for (CSession* s : sessions)
        deleteData(s);
    EXPECT_TRUE(ackedIds().contains("pM-1"));
}

TEST_F(MessageReceiveTest, EveryKindIsStoredBothWays)
{
    ASSERT_TRUE(loginAndSettle());
    struct Case
    {
        const char* id;
        int msgType;
        QJsonObject body;
        QString kind;
        QString source;
        int status;
        int unread;
    };
    const Case cases[] = {
        {"K-prompt", 1, {{"txt", "系统提示"}}, "user", "u3", MessageAcked, 1},
        {"K-text", 2, {{"txt", "hi"}}, "user", "u3", MessageAcked, 2},
        {"K-image", 3, {{"attachId", "IMG1"}, {"attachExt", "jpg"}, {"thumbw", 10}, {"thumbh", 10}, {"length", 5.0}},
            "user", "u3", MessageAcked, 3},
        {"K-audio", 4, {{"attachId", "AUD1"}, {"attachExt", "amr"}, {"voicelength", 3}, {"length", 5.0}}, "user", "u3",
            MessageAcked, 4},
        {"K-position", 5, {{"lo", "116.40"}, {"la", "39.90"}, {"address", "北京"}}, "user", "u3", MessageAcked, 5},
        {"K-file", 6, {{"attachId", "F1"}, {"attachExt", "pdf"}, {"title", "a.pdf"}, {"length", 9.0}, {"md5", "x"},
            {"isOnline", false}, {"isGroupFile", false}}, "user", "u3", MessageAcked, 6},
        {"K-video", 8, {{"attachId", "V1"}, {"attachExt", "mp4"}, {"videolength", 3}, {"height", 2}, {"width", 2},
            {"length", 5.0}}, "user", "u3", MessageAcked, 7},
        {"K-shake", 9, QJsonObject(), "user", "u3", MessageAcked, 8},
        {"K-mine", 2, {{"txt", "from my phone"}}, "user", "u1", MessageAcked, 0},
        {"K-app", 2, {{"txt", "审批提醒"}}, "appremind", "app1", MessageUnopened, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QJsonObject data = textFrom(c.id, c.source, "", 1700000001000);
        data.insert("msgType", c.msgType);
        data.insert("message", c.body);
        data.insert("type", c.kind);
        if (c.source == "u1")
            data.insert("targetId", "u3");
        const size_t from = ui->events.size();
        ASSERT_TRUE(pushMessage(data));
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, 10000, from));
        const std::wstring conversation = c.kind == "appremind" ? L"app1" : L"u3";
        const int kind = c.kind == "appremind" ? SessionAppRemind : SessionUser;
        CMessage row;
        ASSERT_TRUE(this->data().getMessage(conversation, QString(c.id).toStdWString(), kind, row));
        EXPECT_EQ(row.status, c.status);
        ASSERT_NE(row.attachment, nullptr);
        EXPECT_EQ(row.attachment->kind, c.msgType);
        EXPECT_EQ(entryOf(conversation).unread, c.unread);
    }
    // The image, position and video asked for their pictures.
    EXPECT_TRUE(QTest::qWaitFor([&] { return filePeer.requestsTo("base/download.do").size() >= 2; }, velta_test::waitLimitMs(5000)));
}

TEST_F(MessageReceiveTest, AFileDownloadTriedAgainRecordsWhereTheSecondTryWrote)
{
    ASSERT_TRUE(loginAndSettle());
    QJsonObject data = textFrom("F-1", "u2", "", 1700000002000);
    data.insert("msgType", 6);
    data.insert("message", QJsonObject{{"attachId", "srv-file-1"}, {"attachExt", "pdf"}, {"title", "report.pdf"},
                               {"length", 7.0}, {"md5", ""}, {"isOnline", false}, {"isGroupFile", false}});
    ASSERT_TRUE(pushMessage(data));
    ASSERT_TRUE(waitStored(L"u2", 1));
    const CMessage received = stored(L"u2").back();
    ASSERT_TRUE(filePeer.putFile("srv-file-1", "content"));
    IAttachmentTransfers& transfers = *sower.facade()->attach;

    // The first try fails on the server; the second goes to another folder.
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"downloads", QJsonObject{{"srv-file-1",
                                                                            QJsonObject{{"status", 500}}}}}}));
    const QString first = root.filePath("first.pdf");
    transfers.downloadAttachment(received, first.toStdWString(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfers.transferState(received.id) == 1; }, velta_test::waitLimitMs(60000)));
    CMessage row;
    ASSERT_TRUE(this->data().getMessage(L"u2", received.id, SessionUser, row));
    EXPECT_NE(QString::fromStdWString(row.attachment->attachPath), first);

    ASSERT_TRUE(setAskReplies(QJsonObject()));
    const QString second = root.filePath("second.pdf");
    transfers.downloadAttachment(received, second.toStdWString(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfers.transferState(received.id) == 0; }, velta_test::waitLimitMs(30000)));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        CMessage now;
        return this->data().getMessage(L"u2", received.id, SessionUser, now) && now.attachment
               && QString::fromStdWString(now.attachment->attachPath) == second;
    }, velta_test::waitLimitMs(5000)));
    QFile file(second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("content"));

    // Delivered again by the server (and a text behind it, to know it was
    // handled): the row keeps where its file was written.
    const size_t from = ui->events.size();
    ASSERT_TRUE(pushMessage(data));
    ASSERT_TRUE(pushMessage(textFrom("F-2", "u2", "after", 1700000002001)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedIds(from) == std::vector<std::wstring>{L"F-2"}; },
        velta_test::waitLimitMs(30000)));
    ASSERT_TRUE(this->data().getMessage(L"u2", received.id, SessionUser, row));
    ASSERT_NE(row.attachment, nullptr);
    EXPECT_EQ(QString::fromStdWString(row.attachment->attachPath), second);
}

// Quitting while a received file downloads into the download folder (the
// server still holds the answer) leaves neither the empty file that claimed
// its name nor the temporary file behind: nothing after the quit resumes
// them, and the next download of the file would go to "(1)plan.pdf".
TEST_F(MessageReceiveTest, QuittingDuringAFileDownloadLeavesNoEmptyFileInTheFolder)
{
    ASSERT_TRUE(loginAndSettle());
    QJsonObject data = textFrom("F-3", "u2", "", 1700000003000);
    data.insert("msgType", 6);
    data.insert("message",
        QJsonObject{{"attachId", "srv-file-3"}, {"attachExt", "pdf"}, {"title", "plan.pdf"}, {"length", 7.0},
            {"md5", ""}, {"isOnline", false}, {"isGroupFile", false}});
    ASSERT_TRUE(pushMessage(data));
    ASSERT_TRUE(waitStored(L"u2", 1));
    const CMessage received = stored(L"u2").back();
    ASSERT_TRUE(filePeer.putFile("srv-file-3", "content"));
    ASSERT_TRUE(setAskReplies(
        QJsonObject(), QJsonObject{{"downloads", QJsonObject{{"srv-file-3", QJsonObject{{"gate", "plan"}}}}}}));
    const QString folder = root.filePath("received");
    this->data().localEnvironment().userConfig().update(
        [&](CUserSettings& s) { s.fileSavePath = (folder + "/").toStdWString(); });
    IAttachmentTransfers& transfers = *sower.facade()->attach;

    transfers.downloadAttachment(received, std::wstring(), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !filePeer.requestsTo("base/download.do").isEmpty(); }, velta_test::waitLimitMs(30000)));
    ASSERT_TRUE(QFileInfo::exists(folder + "/plan.pdf"));
    sower.facade()->shutdown();
    filePeer.openGate("plan");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString(), "");
}

TEST_F(MessageReceiveTest, ReadPushClearsAListedConversationOnly)
{
    ASSERT_TRUE(loginAndSettle());
    seedConversation(L"u4", 5);
    const size_t from = ui->events.size();
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "read"}, {"action", "request"}, {"id", "r1"},
        {"data", QJsonObject{{"id", "nobody"}}}}));
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "read"}, {"action", "request"}, {"id", "r2"},
        {"data", QJsonObject{{"id", "u4"}}}}));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, 10000, from));
    ASSERT_TRUE(handledSoFar());
    const std::vector<UiEvent> changed = ui->of(UiNotifyModule::SessionsChanged);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].text, L"u4");
    EXPECT_EQ(entryOf(L"u4").unread, 0);

    // And the other way.
    seedConversation(L"u4", 2);
    messages().sendRead(L"u4", SessionUser);
    ASSERT_TRUE(waitSent("read", 1));
    EXPECT_EQ(sent("read")[0].value("data").toObject(), (QJsonObject{{"id", "u4"}, {"type", "user"}}));
    EXPECT_EQ(entryOf(L"u4").unread, 0);
}

TEST_F(MessageReceiveTest, RecallSucceedsOrFails)
{
    ASSERT_TRUE(loginAndSettle());
    seedConversation(L"u5", 0, true, 0);
    ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject{{"id", "S-R1"}, {"time", 100.0}})));
    CMessage sentText;
    messages().sendText(L"u5", SessionUser, L"说错了", 0, &sentText);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded));

    // Refused: a tip, nothing deleted.
    ASSERT_TRUE(msgPeer.reply("removeMessage", refused("0501", "超过两分钟"), 1));
    CMessage recall;
    messages().recallMessage(L"u5", SessionUser, L"S-R1", &recall);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Tip, UiNotifyResult::Succeeded));
    EXPECT_EQ(ui->of(UiNotifyModule::Tip).back().text, L"撤回消息失败");
    EXPECT_EQ(ui->of(UiNotifyModule::Tip).back().text2, L"撤回消息失败,超过两分钟");
    ASSERT_EQ(stored(L"u5").size(), 1u);
    ASSERT_TRUE(waitSent("removeMessage", 1));
    EXPECT_EQ(sent("removeMessage")[0].value("data").toObject(),
        (QJsonObject{{"id", "S-R1"}, {"withdraw", true}, {"chatId", "u5"}, {"belong", "user"}}));

    // Success: the text is kept in the notice, pin and mute stay.
    ASSERT_TRUE(msgPeer.reply("removeMessage", ok(QJsonObject{{"id", "N-1"}, {"time", 200.0}})));
    const size_t from = ui->events.size();
    messages().recallMessage(L"u5", SessionUser, L"S-R1", &recall);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, 10000, from));
    EXPECT_EQ(modulesIn({UiNotifyModule::MessageAcked, UiNotifyModule::SessionAdded}, from),
        (std::vector<int>{UiNotifyModule::MessageAcked, UiNotifyModule::SessionAdded}));
    const std::vector<CMessage> rows = stored(L"u5");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, L"N-1");
    EXPECT_EQ(rows[0].time, 200);
    const auto* notice = dynamic_cast<const CMsgTurnback*>(rows[0].attachment);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->recallId, L"S-R1");
    EXPECT_EQ(notice->recallText, L"说错了");
    EXPECT_EQ(entryOf(L"u5").top, 1);
    EXPECT_EQ(entryOf(L"u5").disturb, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return data().recentSessions().lastTime() == 200; }, velta_test::waitLimitMs(5000)));
}

// A recall refused after the message was recalled all the same is no
// failure to tell: the user asked twice before the first answer (a slow
// server), or another device of the user recalled it first, and the server
// refuses what it has done already. A refusal of a message that is not
// recalled is still told.
TEST_F(MessageReceiveTest, ARefusalOfARecallDoneAlreadyIsNotToldAsAFailure)
{
    ASSERT_TRUE(loginAndSettle());
    seedConversation(L"u5", 0);
    const auto sendOwn = [&](const QString& id, const std::wstring& text) {
        ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject{{"id", id}, {"time", 100.0}}), 1));
        const size_t from = ui->events.size();
        CMessage message;
        messages().sendText(L"u5", SessionUser, text, 0, &message);
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded, 10000, from));
    };
    const QJsonObject alreadyRecalled = refused("0001", "只能撤回自己发送的消息");
    const auto tips = [&](size_t from) {
        std::vector<std::wstring> told;
        for (size_t i = from; i < ui->events.size(); ++i) {
            if (ui->events[i].module == UiNotifyModule::Tip)
                told.push_back(ui->events[i].text2);
        }
        return told;
    };
    const auto ids = [&] {
        std::set<std::wstring> out;
        for (const CMessage& row : stored(L"u5"))
            out.insert(row.id);
        return out;
    };

    // Asked twice before the first answer: the first recalls it, the
    // second is refused.
    sendOwn("S-1", L"说错了");
    ASSERT_TRUE(msgPeer.reply("removeMessage", alreadyRecalled, 1));
    ASSERT_TRUE(msgPeer.reply("removeMessage", ok(QJsonObject{{"id", "N-1"}, {"time", 200.0}}), 1));
    size_t from = ui->events.size();
    CMessage first, second;
    messages().recallMessage(L"u5", SessionUser, L"S-1", &first);
    messages().recallMessage(L"u5", SessionUser, L"S-1", &second);
    ASSERT_TRUE(waitSent("removeMessage", 2));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded, 10000, from));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(ids(), (std::set<std::wstring>{L"N-1"}));
    EXPECT_EQ(tips(from), std::vector<std::wstring>());

    // Recalled from the user's other device first (its notice pushed).
    sendOwn("S-2", L"也说错了");
    QJsonObject notice = textFrom("N-2", kUserId, "", 300);
    notice.insert("targetId", "u5");
    notice.insert("msgType", 10);
    notice.insert("message", QJsonObject{{"id", "S-2"}, {"text", ""}});
    ASSERT_TRUE(pushMessage(notice));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return ids() == std::set<std::wstring>{L"N-1", L"N-2"};
        },
        velta_test::waitLimitMs(10000)));
    ASSERT_TRUE(msgPeer.reply("removeMessage", alreadyRecalled, 1));
    from = ui->events.size();
    messages().recallMessage(L"u5", SessionUser, L"S-2", &first);
    ASSERT_TRUE(waitSent("removeMessage", 3));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(tips(from), std::vector<std::wstring>());

    // Not recalled: the refusal is told, the message stays.
    sendOwn("S-3", L"这条撤不回");
    ASSERT_TRUE(msgPeer.reply("removeMessage", refused("0501", "超过两分钟"), 1));
    from = ui->events.size();
    messages().recallMessage(L"u5", SessionUser, L"S-3", &first);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Tip, UiNotifyResult::Succeeded, 10000, from));
    EXPECT_EQ(tips(from), std::vector<std::wstring>{L"撤回消息失败,超过两分钟"});
    EXPECT_EQ(ids().count(L"S-3"), 1u);
}

// A recall that timed out was reported failed, but the server may still do
// it and answer late. A late success recalls the message as an answer in
// time would have, in the store and for the windows. Nothing changes, and
// the user is told nothing more, for a late refusal, for an answer whose
// notice id is another message's, for a recall of someone else's message,
// and for an answer after the connection was lost or the user logged out.
TEST_F(MessageReceiveTest, ARecallAnsweredAfterItsTimeOut)
{
    // The watch's clock moves by hand: a request times out when the test
    // says, never because the machine was slow.
    sower.facade()->timeOut->setClock([this] { return watchClock.nowMs(); });
    sower.facade()->timeOut->setTimings(CMessageTimeOut::kDefaultTimeOutMs, 20);
    sower.facade()->login->setReconnectIntervalMs(20);
    ASSERT_TRUE(loginAndSettle());
    seedConversation(L"u5", 0);
    ASSERT_TRUE(pushMessage(textFrom("M-peer", "u5", "别撤我的", 1000)));
    ASSERT_TRUE(waitStored(L"u5", 1));

    enum class Between { Nothing, LostConnection, Logout };
    struct Case
    {
        const char* what;
        bool ownMessage;    // else the recall names the peer's message
        QJsonObject answer; // code, msg and data of the late answer
        Between between;
        bool recalled;
    };
    const auto done = [](const QString& noticeId, const QJsonObject& more = QJsonObject()) {
        QJsonObject data{{"id", noticeId}, {"time", 5000.0}};
        for (auto it = more.begin(); it != more.end(); ++it)
            data.insert(it.key(), it.value());
        return ok(data);
    };
    const std::vector<Case> cases = {
        {"a late success", true, done("N-1"), Between::Nothing, true},
        {"a late success naming another conversation", true, done("N-2", {{"chatId", "u9"}, {"belong", "user"}}),
            Between::Nothing, true},
        {"a late refusal", true, refused("0501", "超过两分钟"), Between::Nothing, false},
        {"a notice id that is another message's", true, done("M-peer"), Between::Nothing, false},
        {"a recall of the peer's message", false, done("N-5"), Between::Nothing, false},
        {"the connection lost before the answer", true, done("N-6"), Between::LostConnection, false},
        {"a logout before the answer", true, done("N-7"), Between::Logout, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString own = "S-" + QString::number(++n);
        ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject{{"id", own}, {"time", 1000.0 + n}}), 1));
        size_t from = ui->events.size();
        CMessage text;
        messages().sendText(L"u5", SessionUser, L"说错了 " + std::to_wstring(n), 0, &text);
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded, 10000, from));
        const std::wstring recalledId = c.ownMessage ? own.toStdWString() : L"M-peer";

        // Unanswered until the watch's time is up: the user is told.
        ASSERT_TRUE(msgPeer.replyThen("removeMessage", QJsonValue::Null, QString(), 1));
        const int asked = sent("removeMessage").size();
        from = ui->events.size();
        CMessage recall;
        messages().recallMessage(L"u5", SessionUser, recalledId, &recall);
        ASSERT_TRUE(waitSent("removeMessage", asked + 1));
        const QString requestId = sent("removeMessage").last().value("id").toString();
        watchClock.advance(CMessageTimeOut::kDefaultTimeOutMs + 1000);
        ASSERT_TRUE(ui->waitFor(
            [](const UiEvent& e) { return e.module == UiNotifyModule::Tip && e.text2 == L"撤回消息失败,请求超时"; },
            10000, from));

        if (c.between == Between::LostConnection) {
            const size_t before = ui->events.size();
            ASSERT_TRUE(msgPeer.drop());
            ASSERT_TRUE(ui->waitFor(UiNotifyModule::Login, UiNotifyResult::Succeeded, 20000, before));
        } else if (c.between == Between::Logout) {
            ASSERT_TRUE(logoutAndLoginAgain());
        }
        from = ui->events.size();
        QJsonObject answer = c.answer;
        answer.insert("action", "response");
        answer.insert("type", "removeMessage");
        answer.insert("id", requestId);
        ASSERT_TRUE(msgPeer.push(answer));
        ASSERT_TRUE(handledSoFar());

        std::set<std::wstring> ids;
        for (const CMessage& row : stored(L"u5"))
            ids.insert(row.id);
        EXPECT_EQ(ids.count(recalledId), c.recalled ? 0u : 1u);
        EXPECT_EQ(ids.count(L"M-peer"), 1u);
        const std::wstring noticeId = c.answer.value("data").toObject().value("id").toString().toStdWString();
        CMessage notice;
        if (c.recalled) {
            ASSERT_TRUE(data().getMessage(L"u5", noticeId, SessionUser, notice));
            const auto* turnback = dynamic_cast<const CMsgTurnback*>(notice.attachment);
            ASSERT_NE(turnback, nullptr);
            EXPECT_EQ(turnback->recallId, recalledId);
            EXPECT_EQ(turnback->recallText, L"说错了 " + std::to_wstring(n));
            EXPECT_EQ(notice.time, 5000);
        } else if (noticeId != L"M-peer") {
            EXPECT_FALSE(data().getMessage(L"u5", noticeId, SessionUser, notice));
        } else {
            ASSERT_TRUE(data().getMessage(L"u5", noticeId, SessionUser, notice));
            EXPECT_EQ(notice.attachment->kind, MsgText) << "the peer's message stays as it was";
        }
        EXPECT_EQ(modulesIn({UiNotifyModule::MessageAcked, UiNotifyModule::SessionAdded}, from),
            c.recalled ? (std::vector<int>{UiNotifyModule::MessageAcked, UiNotifyModule::SessionAdded})
                       : std::vector<int>());
        for (size_t i = from; i < ui->events.size(); ++i)
            EXPECT_NE(ui->events[i].text, L"撤回消息失败") << "told once, at the time-out";
        EXPECT_TRUE(stored(L"u9").empty());
    }
}

// A recall notice replaces the row its sender recalls. One that names
// another person's message (the user's own, as a server may forge it) is
// no recall: the row stays and the notice is neither kept nor counted.
TEST_F(MessageReceiveTest, PushedRecallNoticeReplacesOnlyItsSendersRow)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("M-9", "u6", "oops", 1000)));
    QJsonObject own = textFrom("M-8", kUserId, "mine", 1100);
    own.insert("targetId", "u6"); // sent from the user's other device
    ASSERT_TRUE(pushMessage(own));
    ASSERT_TRUE(waitStored(L"u6", 2));
    const auto recall = [](const QString& id, const QString& from, const QString& recalled, qint64 time) {
        return recallFrom(id, from, recalled, time, QStringLiteral("u6"));
    };
    const auto ids = [&] {
        std::vector<std::wstring> out;
        for (const CMessage& row : stored(L"u6"))
            out.push_back(row.id);
        std::sort(out.begin(), out.end());
        return out;
    };
    // The count as the two pushes left it (the user's own message counts
    // nothing): their rows are stored before the recent list is counted.
    ASSERT_TRUE(handledSoFar());
    const int unread = entryOf(L"u6").unread;
    ASSERT_TRUE(pushMessage(recall("N-8", "u6", "M-8", 2000)));
    // The forged recall is handled before the next push is.
    ASSERT_TRUE(pushMessage(recall("N-9", "u6", "M-9", 3000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids() == std::vector<std::wstring>{L"M-8", L"N-9"}; },
        velta_test::waitLimitMs(10000)))
        << ids().size();
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(entryOf(L"u6").unread, unread + 1) << "only the real recall counts";
    // The user's own recall, from the other device, removes the user's row.
    ASSERT_TRUE(pushMessage(recall("N-7", kUserId, "M-8", 4000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids() == std::vector<std::wstring>{L"N-7", L"N-9"}; },
        velta_test::waitLimitMs(10000)))
        << ids().size();
}

TEST_F(MessageReceiveTest, QuickRepliesSyncSetAndFail)
{
    ASSERT_TRUE(msgPeer.reply("quickReply", ok(QJsonObject{{"md5", "m-1"}, {"values", "好的|马上到||谢谢"}})));
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(waitSent("quickReply", 1));
    EXPECT_EQ(sent("quickReply")[0].value("data").toObject(), (QJsonObject{{"md5", ""}}));
    CQuickReply record;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        data().loadQuickReplies(record);
        return record.md5 == L"m-1";
    }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(record.values, (QStringList{"好的", "马上到", "", "谢谢"}));
    EXPECT_TRUE(ui->of(UiNotifyModule::QuickReplies).empty());

    // Same digest: nothing changes.
    ASSERT_TRUE(msgPeer.reply("quickReply", ok(QJsonObject{{"md5", "m-1"}, {"values", "other"}})));
    sower.facade()->blend->requestQuickReplies();
    ASSERT_TRUE(waitSent("quickReply", 2));
    EXPECT_EQ(sent("quickReply")[1].value("data").toObject(), (QJsonObject{{"md5", "m-1"}}));
    ASSERT_TRUE(handledSoFar());
    data().loadQuickReplies(record);
    EXPECT_EQ(record.values.size(), 4);

    // Set: saved at once, a bar inside a phrase cannot split it.
    ASSERT_TRUE(msgPeer.reply("setQuickReply", ok(QJsonObject())));
    sower.facade()->blend->setQuickReply({"一", "二|三", ""});
    data().loadQuickReplies(record);
    EXPECT_EQ(record.values, (QStringList{"一", "二｜三", ""}));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::QuickReplies, UiNotifyResult::Succeeded));
    EXPECT_EQ(sent("setQuickReply")[0].value("data").toObject(), (QJsonObject{{"values", "一|二｜三|"}}));
    const auto* posted = dynamic_cast<const CQuickReply*>(ui->of(UiNotifyModule::QuickReplies).back().payload.get());
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->values, (QStringList{"一", "二｜三", ""}));

    // Refused: the phrases stay as saved.
    ASSERT_TRUE(msgPeer.reply("setQuickReply", refused("0600", "保存失败")));
    const size_t from = ui->events.size();
    sower.facade()->blend->setQuickReply({"四"});
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::QuickReplies, UiNotifyResult::Failed, 10000, from));
    EXPECT_EQ(ui->of(UiNotifyModule::QuickReplies).back().text2, L"保存失败");
    data().loadQuickReplies(record);
    EXPECT_EQ(record.values, (QStringList{"四"}));
}

TEST_F(MessageReceiveTest, LateQuickReplySuccessKeepsThePhrases)
{
    sower.facade()->timeOut->setTimings(300, 50);
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "setQuickReply"}, {"delayMs", 900},
        {"reply", ok(QJsonObject())}}));
    sower.facade()->blend->setQuickReply({"甲", "乙"});
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::QuickReplies, UiNotifyResult::Failed));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::QuickReplies, UiNotifyResult::Succeeded));
    CQuickReply record;
    data().loadQuickReplies(record);
    EXPECT_EQ(record.values, (QStringList{"甲", "乙"}));
}

} // namespace
