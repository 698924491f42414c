// Files sent in a chat, through the whole core against the messaging peer
// and the HTTPS file peer: the upload, the one file message and its reply,
// the prompts of failed and cancelled transfers, the online negotiation
// (switched off) and a connection lost while uploads run.

#include "tests/files/support/FilesFixture.h"

#include "files/OnlineFile.h"
#include "model/Session.h"
#include "network/controller/Sower.h"

#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>
#include "tests/support/WaitLimit.h"

namespace {

// 21 bytes of text and 5000 of filler, 5021 in all. The upload test compares the received bytes,
// the reported size and the length in the message with it.
const QByteArray kContent = QByteArray("offline file content ") + QByteArray(5000, 'x');

// Adds just the "file" push to the shared fixture. The tests drive the core through sower or call
// the transfer objects directly, and then look at what the peers received, which events arrived
// and which rows were stored.
class FileTransferTest : public FilesFixture
{
protected:
    // A "file" push from a peer.
    bool pushFile(const QString& action, const QString& fileId, const QString& sourceId, const QString& pushId)
    {
        // Everything except the action and the ids is constant. sourceId is the peer the push
        // claims to come from, so a test can play a stranger by changing it.
        return msgPeer.push(QJsonObject{{"type", "file"}, {"action", "request"}, {"id", pushId},
            {"data", QJsonObject{{"fileId", fileId}, {"sourceId", sourceId}, {"name", "Bob"}, {"targetId", "u1"},
                         {"size", 10}, {"fileName", "a.txt"}, {"action", action}, {"time", 5.0}}}});
    }
};

// Follows one file from the send call to the stored row: register, upload, the message to the
// peer, its reply, and the end of the transfer. The server's file id and the transfer's own id are
// checked at each hand-over.
TEST_F(FileTransferTest, UploadSendsOneFileMessageWhoseReplyStoresIt)
{
    ASSERT_TRUE(loginAndSettle());
    // Sets the id the file server gives out at registration. It must come back as attachId both in
    // the message and in the stored attachment.
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"register", QJsonObject{{"fileId", "SRV-F-9"}}}}));
    // Held: the reply is pushed after the envelope has been checked.
    ASSERT_TRUE(msgPeer.replyThen("message", QJsonValue::Null, QString(), 1));
    const QString path = makeFile("report.pdf", kContent);

    CFileInfo out;
    // An empty return does not mean the file has arrived, only that no error is reported at once:
    // even the unreadable file further down returns it. The outcome comes later through events.
    EXPECT_EQ(sower.sendOfflineFile(L"u2", SessionUser, path.toStdWString(), SendMode::BurnAfterReading, &out), L"");
    EXPECT_EQ(out.id.size(), 33u);
    EXPECT_EQ(out.name, L"report.pdf");
    EXPECT_EQ(out.size, kContent.size());
    EXPECT_EQ(out.waiting, 0);
    // The transfer stays listed after the upload, until the reply to its message has been handled.
    EXPECT_TRUE(sower.hasFileTransfers());

    ASSERT_TRUE(waitSent("message", 1, 20000));
    EXPECT_EQ(filePeer.uploaded("SRV-F-9"), kContent);
    const QList<QJsonObject> adds = filePeer.requestsTo("base/upload/add.do");
    ASSERT_FALSE(adds.isEmpty());
    EXPECT_EQ(adds[0].value("query").toObject().value("type").toString(), "offline");
    const QJsonObject envelope = sent("message")[0];
    // The message goes out under the transfer's own id, which is what lets the reply find its
    // record.
    EXPECT_EQ(envelope.value("id").toString().toStdWString(), out.id);
    // Compared as a whole object, so a field that is added or lost fails as well. The extension is
    // sent without its dot, and the length is cast to double because JSON numbers are doubles
    // here.
    EXPECT_EQ(envelope.value("data").toObject(),
        (QJsonObject{{"targetId", "u2"}, {"msgType", 6}, {"callback", "1"}, {"type", "user"},
            {"message", QJsonObject{{"attachId", "SRV-F-9"}, {"attachExt", "pdf"}, {"title", "report.pdf"},
                            {"length", static_cast<double>(kContent.size())}, {"md5", ""}, {"isOnline", false},
                            {"isGroupFile", false}}}}));

    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "message"}, {"action", "response"}, {"id", envelope.value("id")},
        {"code", "0000"}, {"msg", ""}, {"data", QJsonObject{{"id", "S-FILE-1"}, {"time", 1700000000999.0}}}}));
    // Serves as the point after which the results are read: the checks below expect the message
    // event and the stored row to be there once the conversation has changed.
    ASSERT_TRUE(ui->waitFor([&](const UiEvent& e) {
        return e.module == UiNotifyModule::SessionsChanged && e.text == L"u2";
    }));
    const std::vector<UiEvent> added = ui->of(UiNotifyModule::MessageAdded);
    ASSERT_EQ(added.size(), 1u);
    // The event names the message by its local id, while the row is found under the server's id
    // S-FILE-1. Code that handles the event must not mix up the two.
    EXPECT_EQ(added[0].text, out.id);
    CMessage row;
    ASSERT_TRUE(data().getMessage(L"u2", L"S-FILE-1", SessionUser, row));
    EXPECT_EQ(row.status, MessageAcked);
    EXPECT_EQ(row.time, 1700000000999);
    // An ASSERT, because the next lines dereference the attachment.
    ASSERT_NE(row.attachment, nullptr);
    EXPECT_EQ(row.attachment->kind, MsgFile);
    EXPECT_EQ(row.attachment->attachId, L"SRV-F-9");
    EXPECT_FALSE(sower.hasFileTransfers());
    EXPECT_EQ(sent("message").size(), 1u);
    // The message service does not take the reply for one of its own.
    EXPECT_TRUE(ui->of(UiNotifyModule::MessageAcked).empty());
    // The transfer bus delivers apart from the window bus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transfers->finished(out.id).empty(); }, velta_test::waitLimitMs(10000)));
    // The whole list is compared, so a second finish report for the same transfer would fail too.
    EXPECT_EQ(transfers->finished(out.id), std::vector<int>{200});
}

// A sent file's acknowledgement lists its conversation at once, but moves the
// last time only once the pull after login has ended: the next login must
// otherwise still ask from where this one started.
TEST_F(FileTransferTest, AcknowledgementMovesTheLastTimeOnlyOnceThePullAfterLoginHasEnded)
{
    // The pull after login waits for a reply pushed by hand below.
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "rule"}, {"type", "listLastContact"}, {"reply", QJsonValue()}}));
    ASSERT_TRUE(loginAndSettle(false));
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"register", QJsonObject{{"fileId", "SRV-F-9"}}}}));
    ASSERT_TRUE(msgPeer.replyThen("message", QJsonValue::Null, QString()));
    // Sends a small file and answers its message by hand with the given time. The message count
    // and the event position are taken first, so that the second call does not accept what the
    // first one left behind.
    const auto sendAcknowledged = [&](const QString& to, double time) {
        const int before = sent("message").size();
        const size_t from = ui->events.size();
        CFileInfo out;
        if (!sower.sendOfflineFile(to.toStdWString(), SessionUser, makeFile("a.txt", "abc").toStdWString(),
                SendMode::Normal, &out).empty()
            || !waitSent("message", before + 1, 20000))
            return false;
        return msgPeer.push(QJsonObject{{"type", "message"}, {"action", "response"},
                   {"id", QString::fromStdWString(out.id)}, {"code", "0000"}, {"msg", ""},
                   {"data", QJsonObject{{"id", "S-" + to}, {"time", time}}}})
               && ui->waitFor([&](const UiEvent& e) {
                      return e.module == UiNotifyModule::SessionsChanged && e.text == to.toStdWString();
                  }, 10000, from);
    };
    ASSERT_TRUE(waitSent("listLastContact", 1));
    ASSERT_TRUE(sendAcknowledged("u2", 900.0));
    // "ready" is sent only after the pull has ended. Its absence shows that the acknowledgement
    // above really fell into the time before that.
    EXPECT_TRUE(sent("ready").isEmpty());
    // The time 900 must not be taken over yet, although the conversation itself is already listed.
    EXPECT_EQ(data().recentSessions().lastTime(), 0);
    CSession listed;
    EXPECT_TRUE(data().recentSessions().getSession(L"u2", listed));

    // Answers the held pull with its own request id and an empty list, so any later change of the
    // last time comes from the acknowledgement and not from the pull.
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "listLastContact"}, {"action", "response"},
        {"id", sent("listLastContact")[0].value("id")}, {"code", "0000"}, {"msg", ""},
        {"data", QJsonObject{{"list", QJsonArray()}}}}));
    // Waiting for "ready" makes sure the pull has been dealt with before the second file is sent.
    ASSERT_TRUE(waitSent("ready", 1, 30000));
    ASSERT_TRUE(sendAcknowledged("u3", 950.0));
    EXPECT_EQ(data().recentSessions().lastTime(), 950);
}

// The upload succeeds but the message about it is refused. The record must go, nothing may be
// stored for u3, and the prompt is the general network text instead of the peer's "busy".
TEST_F(FileTransferTest, ErrorReplyShowsThePromptAndStoresNothing)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.reply("message", refused("0001", "busy")));
    const QString path = makeFile("a.txt", "abc");
    CFileInfo out;
    sower.sendOfflineFile(L"u3", SessionUser, path.toStdWString(), SendMode::Normal, &out);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts().empty(); }, velta_test::waitLimitMs(20000)));
    EXPECT_EQ(prompts(), std::vector<std::wstring>{L"发送离线文件 \"a.txt \" 失败，请检查本地网络是否正常!"});
    EXPECT_TRUE(stored(L"u3").empty());
    EXPECT_FALSE(sower.hasFileTransfers());
}

// A file that cannot be opened still gets an id and ends through the same finish report as a real
// transfer, but nothing may reach the file server.
TEST_F(FileTransferTest, UnreadableFileEndsAtOnceWithoutRequest)
{
    ASSERT_TRUE(loginAndSettle());
    // Drops whatever login asked of the file peer, so the check for an absent upload request
    // covers this send alone.
    filePeer.clearRequests();
    CFileInfo out;
    EXPECT_EQ(sower.sendOfflineFile(L"u2", SessionUser, root.filePath("missing.doc").toStdWString(),
                  SendMode::Normal, &out),
        L"");
    // The size cannot be read from a missing file, so it is reported as 0 and not as an error.
    EXPECT_EQ(out.size, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transfers->finished(out.id).empty(); }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(transfers->finished(out.id), std::vector<int>{-1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts().empty(); }, velta_test::waitLimitMs(10000)));
    // The status is -1, yet the wording is not the one onFinished gives for -1 in the status table
    // below. The two texts must be kept apart.
    EXPECT_EQ(prompts(), std::vector<std::wstring>{L"\"missing.doc \"文件被占用，发送失败!"});
    EXPECT_FALSE(sower.hasFileTransfers());
    EXPECT_TRUE(filePeer.requestsTo("base/upload/add.do").isEmpty());
    // A conversation that is not listed gets no summary at send time.
    EXPECT_TRUE(ui->of(UiNotifyModule::SessionAdded).empty());
}

// A listed conversation's row shows "[文件 name]" while its file goes out; a
// send that fails must not leave that promise there (it outlived restarts).
TEST_F(FileTransferTest, AFailedSendTellsItsConversationRowUnlessTheRowMovedOn)
{
    ASSERT_TRUE(loginAndSettle());
    // Puts a conversation into the recent list with a chosen summary. Only a listed conversation
    // has a row that a failed send could update.
    const auto listed = [&](const std::wstring& id, const std::wstring& desc) {
        CSession conversation;
        conversation.id = id;
        conversation.belong = SessionUser;
        conversation.desc = desc;
        data().recentSessions().addSession(conversation);
    };
    const auto rowOf = [&](const std::wstring& id) {
        CSession conversation;
        data().recentSessions().getSession(id, conversation);
        return conversation.desc;
    };
    // Looks only at events from the given position on, because several conversations change within
    // this one test.
    const auto changedRowOf = [&](const std::wstring& id, size_t from) {
        return ui->waitFor([&](const UiEvent& e) {
            return e.module == UiNotifyModule::SessionsChanged && e.text == id;
        }, 10000, from);
    };

    // The whole send: a file that does not open fails at once.
    listed(L"u2", L"earlier text");
    size_t from = ui->events.size();
    // The row begins with unrelated text, yet the failure replaces it: the send has put its own
    // "[文件 missing.doc]" there first, and that is what the failure is allowed to overwrite.
    sower.sendOfflineFile(L"u2", SessionUser, root.filePath("missing.doc").toStdWString(), SendMode::Normal, nullptr);
    ASSERT_TRUE(changedRowOf(L"u2", from));
    EXPECT_EQ(rowOf(L"u2"), L"\"missing.doc \"文件被占用，发送失败!");

    // The file server refuses the upload with its own words.
    CBusOfflineFileTransfer& offline = files().offline();
    listed(L"u3", L"[文件 big.bin]");
    // Record and summary are set up by hand to match a running upload of big.bin. onFinished can
    // then be called directly, without a server that refuses.
    list().put(record(L"R1", L"big.bin", false, false, L"u3"));
    from = ui->events.size();
    offline.onFinished(L"R1", 7, L"文件大小或摘要错误");
    ASSERT_TRUE(changedRowOf(L"u3", from));
    EXPECT_EQ(rowOf(L"u3"), L"文件大小或摘要错误");

    // A row that a newer message has taken keeps it.
    listed(L"u4", L"a newer message");
    list().put(record(L"R2", L"big.bin", false, false, L"u4"));
    from = ui->events.size();
    // The summary is not the "[文件 big.bin]" of this transfer, so it must survive. The user still
    // gets the prompt; only the row is left alone.
    offline.onFinished(L"R2", 500, L"");
    // Lets the pending events through before checking that something did not happen. Without this,
    // a late change of the row would go unnoticed.
    ASSERT_TRUE(deliveredSoFar());
    EXPECT_EQ(prompts(from).size(), 1u);
    EXPECT_EQ(rowOf(L"u4"), L"a newer message");
    for (size_t i = from; i < ui->events.size(); ++i)
        EXPECT_NE(ui->events[i].module, UiNotifyModule::SessionsChanged);
}

TEST_F(FileTransferTest, FinishStatusesGiveTheirPromptsOnceAndStoreNothing)
{
    ASSERT_TRUE(loginAndSettle());
    // A text that comes with the status is shown as it stands, as for 7. With an empty text the
    // status picks the prompt: 101 cancelled, 2 setup failed, -1 file in use, -2 bad server data,
    // 500 network.
    const struct
    {
        int status;
        std::wstring text;
        std::wstring prompt;
    } cases[] = {
        {101, L"", L"您已经取消离线 \"a.txt \"文件的发送!"},
        {2, L"", L"\"a.txt \"离线文件发送失败，初始化传输失败!"},
        {-1, L"", L"\"a.txt \"离线文件发送失败，文件被占用!"},
        {-2, L"", L"\"a.txt \"离线文件发送失败，服务器返回数据不正确!"},
        {500, L"", L"\"a.txt \"离线文件发送失败，请检查本地网络是否正常!"},
        {7, L"服务器拒绝", L"服务器拒绝"},
    };
    CBusOfflineFileTransfer& offline = files().offline();
    int n = 0;
    for (const auto& c : cases) {
        // Each case has its own id, T0 to T5, so no record of an earlier case can answer for it.
        const std::wstring id = L"T" + std::to_wstring(n++);
        list().put(record(id, L"a.txt", false, false));
        const size_t before = ui->events.size();
        offline.onFinished(id, c.status, c.text);
        offline.onFinished(id, c.status, c.text); // no longer listed: nothing
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts(before).empty(); }, velta_test::waitLimitMs(10000))) << c.status;
        // The complete list is compared, so a second prompt from the repeated onFinished would be
        // caught. The first call removes the record, and that is what silences the second.
        EXPECT_EQ(prompts(before), std::vector<std::wstring>{c.prompt}) << c.status;
        // get needs somewhere to write its result, which is of no interest here. The temporary
        // lives until the end of the statement.
        EXPECT_FALSE(list().get(id, *std::make_unique<CFileInfo>()));
    }
    // A record switched back to online ignores its upload's end.
    list().put(record(L"ON", L"a.txt", false, true));
    // For an offline record 200 would be a success and lead to the file message. This record is
    // marked online, so the same call must send and store nothing.
    offline.onFinished(L"ON", 200, L"");
    EXPECT_TRUE(sent("message").isEmpty());
    EXPECT_TRUE(stored(L"u2").empty());
}

TEST_F(FileTransferTest, CancelWritesTheStoredPromptAndRemovesTheRecord)
{
    ASSERT_TRUE(loginAndSettle());
    // The direction decides the wording: the received file speaks of 接收, the sent one of 发送. Each
    // prompt belongs in the conversation with that record's peer.
    const struct
    {
        CFileInfo info;
        std::wstring conversation;
        std::wstring prompt;
    } cases[] = {
        {record(L"C1", L"in.txt", true, true, L"u7"), L"u7", L"您已取消 \"in.txt\" 文件的接收!"},
        {record(L"C2", L"out.txt", false, false, L"u8"), L"u8", L"您已取消 \"out.txt\" 文件的发送!"},
    };
    for (const auto& c : cases) {
        list().put(c.info);
        const size_t before = ui->events.size();
        sower.cancelFileTransfer(QString::fromStdWString(c.info.id));
        EXPECT_FALSE(sower.hasFileTransfers());
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, 10000, before));
        // The order is part of the check: the message is announced before the conversation that
        // holds it. Neither conversation was listed before, hence SessionAdded instead of
        // SessionsChanged.
        EXPECT_EQ(modulesIn({UiNotifyModule::MessageAdded, UiNotifyModule::SessionAdded}, before),
            (std::vector<int>{UiNotifyModule::MessageAdded, UiNotifyModule::SessionAdded}));
        const std::vector<CMessage> rows = stored(c.conversation);
        ASSERT_EQ(rows.size(), 1u);
        // A cancellation is kept as an ordinary stored message of kind MsgPrompt, so it can be
        // read back from the conversation.
        EXPECT_EQ(rows[0].attachment->kind, MsgPrompt);
        EXPECT_EQ(rows[0].attachment->text, c.prompt);
    }
    // Not listed: nothing.
    const size_t before = ui->events.size();
    sower.cancelFileTransfer("nope");
    ASSERT_TRUE(deliveredSoFar());
    // Comparing the total number of events shows that an unknown id causes no event of any kind,
    // not just no prompt.
    EXPECT_EQ(ui->events.size(), before);
}

// Cancels three records while four threads keep changing the same list. Each of the three must
// give exactly one prompt, in the order they were added.
TEST_F(FileTransferTest, CancelAllCancelsEachOnceInOrderBesideBusyThreads)
{
    ASSERT_TRUE(loginAndSettle());
    for (const wchar_t* id : {L"A1", L"A2", L"A3"})
        list().put(record(id, std::wstring(id) + L".txt", false, false));
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop variable changes while the threads run. Each
        // thread has its own record id and its own scratch, so the list is the only thing they
        // share.
        workers.emplace_back([&, t] {
            CFileInfo scratch;
            const std::wstring id = L"W" + std::to_wstring(t);
            while (!stop) {
                list().put(record(id, L"w.txt", false, true));
                // With true, get also takes the record out. A worker checks stop only between
                // passes, so its last put is always followed by this call and the list can be
                // empty after the join.
                list().get(id, scratch, true);
                list().get(L"A2", scratch);
            }
        });
    }
    sower.cancelAllTransfers();
    // Set only after cancelAllTransfers has returned, so the workers are told to run for the whole
    // call.
    stop = true;
    for (std::thread& w : workers)
        w.join();
    EXPECT_TRUE(list().empty());
    // Waits for at least three, since cancelled worker records can add prompts of their own. Those
    // are filtered out before the comparison.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts().size() >= 3; }, velta_test::waitLimitMs(10000)));
    std::vector<std::wstring> expected{L"您已取消 \"A1.txt\" 文件的发送!", L"您已取消 \"A2.txt\" 文件的发送!",
        L"您已取消 \"A3.txt\" 文件的发送!"};
    std::vector<std::wstring> got = prompts();
    // The workers' own records may be listed while cancelAll runs; keep ours.
    got.erase(std::remove_if(got.begin(), got.end(), [](const std::wstring& p) { return p.find(L"w.txt") != p.npos; }),
        got.end());
    EXPECT_EQ(got, expected);
}

// A group transfer belongs to the group's conversation even if its peer is u7: R2 is found under
// g1 and not under u7. R1 and R3 both count for u7, one received and one sent.
TEST_F(FileTransferTest, TransfersOfOneConversationAreCopies)
{
    ASSERT_TRUE(loginAndSettle());
    list().put(record(L"R1", L"a", true, true, L"u7"));
    list().put(record(L"R2", L"b", true, true, L"u7", SessionGroup));
    list().put(record(L"R3", L"c", false, false, L"u7"));
    const struct
    {
        QString conversation;
        std::vector<std::wstring> ids;
    } cases[] = {{"u7", {L"R1", L"R3"}}, {"g1", {L"R2"}}, {"u9", {}}};
    for (const auto& c : cases) {
        EntityList<CFileInfo> out;
        EXPECT_EQ(sower.hasFileTransfersWith(c.conversation, out), !c.ids.empty());
        std::vector<std::wstring> ids;
        for (const auto& info : out)
            ids.push_back(info->id);
        EXPECT_EQ(ids, c.ids) << c.conversation.toStdString();
    }
}

// With peer to peer off, an offer is answered with "notP2P" to its sender and leaves no trace: no
// record, no event, no stored message.
TEST_F(FileTransferTest, OfferIsDeclinedWhilePeerToPeerIsOff)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushFile("request", "OF-1", "u7", "pf1"));
    ASSERT_TRUE(waitSent("file", 1));
    // The reply goes out before the checks for things that must not happen, so the rest of the
    // handling has to finish first.
    ASSERT_TRUE(handledSoFar());
    ASSERT_EQ(sent("file").size(), 1);
    EXPECT_EQ(sent("file")[0].value("data").toObject(),
        (QJsonObject{{"fileId", "OF-1"}, {"targetId", "u7"}, {"type", "file"}, {"action", "notP2P"}}));
    EXPECT_FALSE(sower.hasFileTransfers());
    EXPECT_TRUE(ui->of(UiNotifyModule::FileOffered).empty());
    EXPECT_TRUE(stored(L"u7").empty());
}

TEST_F(FileTransferTest, TurnSettingsComeAfterEveryLogin)
{
    ASSERT_TRUE(msgPeer.reply("ICEURI",
        ok(QJsonObject{{"ip", "10.0.0.5"}, {"port", "3478"}, {"user", "t"}, {"password", "p"}, {"realm", "r"}}), 1));
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(waitSent("ICEURI", 1));
    EXPECT_FALSE(sent("ICEURI")[0].contains("data"));
    // The port arrives as text and is stored as a number. Waiting for it shows that the reply has
    // been handled, after which the other field can be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files().online().turnSettings().port == 3478; }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(files().online().turnSettings().ip, L"10.0.0.5");
    // A later reply replaces the settings as a whole. This one has no port, so the port becomes 0
    // and 3478 does not linger next to the new ip.
    files().online().onResponse(QJsonObject{{"type", "ICEURI"}, {"action", "response"}, {"code", "0000"},
        {"data", QJsonObject{{"ip", "10.0.0.6"}}}});
    EXPECT_EQ(files().online().turnSettings().port, 0);
}

// Two records get the same answer, that the peer's client is not online. The online one turns into
// an offline upload; the one that is offline already must not be started again.
TEST_F(FileTransferTest, NotOnlineReplyTurnsOnlyAnOnlineRecordOffline)
{
    ASSERT_TRUE(loginAndSettle());
    const QString path = makeFile("b.txt", "bbb");
    CFileInfo online = record(L"ONL", L"b.txt", false, true, L"u2");
    // The real path is needed because this record ends up being uploaded from disk.
    online.localPath = path.toStdWString();
    list().put(online);
    list().put(record(L"OFF", L"c.txt", false, false, L"u2"));
    // Every "file" request is answered: the peer's client is not online.
    ASSERT_TRUE(msgPeer.reply("file", ok(QJsonObject{{"pcOnline", false}})));
    files().online().sendChange(online);
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FileGoesOffline, UiNotifyResult::Succeeded));
    EXPECT_EQ(ui->of(UiNotifyModule::FileGoesOffline)[0].text, L"ONL");
    CFileInfo now;
    ASSERT_TRUE(list().get(L"ONL", now));
    // 0 stands for an offline transfer, the same value that sendOfflineFile gave in the upload
    // test.
    EXPECT_EQ(now.waiting, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !filePeer.requestsTo("base/upload/add.do").isEmpty(); }, velta_test::waitLimitMs(20000)));

    files().online().sendChange(record(L"OFF", L"c.txt", false, false, L"u2"));
    ASSERT_TRUE(waitSent("file", 2));
    ASSERT_TRUE(handledSoFar());
    // Still the single event from the first record. The second answer has been handled by now, so
    // its silence is a result and not just a delay.
    EXPECT_EQ(ui->of(UiNotifyModule::FileGoesOffline).size(), 1u);
}

TEST_F(FileTransferTest, PushesActOnlyOnRecordsOfTheSamePeer)
{
    ASSERT_TRUE(loginAndSettle());
    // Switched on here because offers are otherwise turned down, as the test with "notP2P" shows.
    files().online().setPeerToPeer(true);
    list().put(record(L"P1", L"a.txt", true, true, L"u7"));
    // A cancel from someone else is ignored; from the sender it ends the offer.
    ASSERT_TRUE(pushFile("cancel", "P1", "u9", "pc1"));
    ASSERT_TRUE(pushFile("cancel", "P1", "u7", "pc2"));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::FileCancelled, UiNotifyResult::Succeeded));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sower.hasFileTransfers(); }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(ui->of(UiNotifyModule::FileCancelled).size(), 1u);
    ASSERT_TRUE(waitStored(L"u7", 1));
    // The text says that the other side cancelled the sending, which fits a record we were
    // receiving. A cancel of our own has a different wording.
    EXPECT_EQ(stored(L"u7")[0].attachment->text, L"对方已取消 \"a.txt\" 文件的发送!");
}

TEST_F(FileTransferTest, ConnectionLossFailsRunningUploadsAndTheirEndSendsNothing)
{
    ASSERT_TRUE(loginAndSettle());
    // The uploads stall on the server until the connection is gone (far
    // longer than any test waits, so they are surely running at the drop).
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"breakpoint", QJsonObject{{"stallMs", 60000}}}}));
    CFileInfo a, b;
    sower.sendOfflineFile(L"u2", SessionUser, makeFile("a", "aaaa").toStdWString(), SendMode::Normal, &a);
    sower.sendOfflineFile(L"u3", SessionUser, makeFile("b", "bbbb").toStdWString(), SendMode::Normal, &b);
    // The drop must hit two running uploads, so both requests have to be at the server first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return filePeer.requestsTo("base/upload/add.do").size() >= 2; }, velta_test::waitLimitMs(20000)));

    ASSERT_TRUE(msgPeer.drop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts().size() >= 2; }, velta_test::waitLimitMs(20000)));
    std::vector<std::wstring> got = prompts();
    // The order in which the two uploads fail is not part of the rule, so the prompts are sorted
    // before comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::wstring>{
                       L"发送 \"a \" 文件失败,您的网络已断开!", L"发送 \"b \" 文件失败,您的网络已断开!"}));
    // Each transfer must end exactly once with 4004. The stalled upload must not add a second
    // finish report of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfers->finished(a.id) == std::vector<int>{4004}
                                          && transfers->finished(b.id) == std::vector<int>{4004}; }, velta_test::waitLimitMs(10000)));
    EXPECT_FALSE(sower.hasFileTransfers());
    // A late success of either upload hands nothing to the send queue (a
    // request stays there until its reply or its time-out).
    files().offline().onFinished(a.id, 200, L"");
    files().offline().onFinished(b.id, 206, L"");
    EXPECT_TRUE(sower.messageQueue()->findRequest(a.id).isEmpty());
    EXPECT_TRUE(sower.messageQueue()->findRequest(b.id).isEmpty());
    EXPECT_TRUE(sent("message").isEmpty());
}

// Once the file message has left, the upload is over and only the reply is awaited. Losing the
// network then must neither prompt nor drop the record, or the reply would find nothing to store.
TEST_F(FileTransferTest, ConnectionLossLeavesAnAlreadySentFileMessageToItsReply)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.replyThen("message", QJsonValue::Null, QString(), 1));
    CFileInfo a;
    sower.sendOfflineFile(L"u2", SessionUser, makeFile("a.txt", "aaaa").toStdWString(), SendMode::Normal, &a);
    ASSERT_TRUE(waitSent("message", 1, 20000));
    // Called directly instead of dropping the peer, because the connection is still needed to
    // deliver the reply below.
    files().online().onNetworkLost();
    ASSERT_TRUE(deliveredSoFar());
    EXPECT_TRUE(prompts().empty());
    EXPECT_TRUE(sower.hasFileTransfers());
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "message"}, {"action", "response"},
        {"id", QString::fromStdWString(a.id)}, {"code", "0000"}, {"msg", ""},
        {"data", QJsonObject{{"id", "S-A"}, {"time", 5.0}}}}));
    ASSERT_TRUE(waitStored(L"u2", 1));
    EXPECT_EQ(stored(L"u2")[0].id, L"S-A");
}

// A cancel that comes after the upload has sent its file message cannot
// call the message back: the reply stores it and no cancel prompt appears.
TEST_F(FileTransferTest, CancelAfterTheFileMessageLeftLeavesItToItsReply)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.replyThen("message", QJsonValue::Null, QString(), 1));
    CFileInfo a;
    sower.sendOfflineFile(L"u2", SessionUser, makeFile("a.txt", "aaaa").toStdWString(), SendMode::Normal, &a);
    ASSERT_TRUE(waitSent("message", 1, 20000));
    // Called after the message is known to have reached the peer. The record has to stay listed,
    // because the reply needs it.
    sower.cancelFileTransfer(QString::fromStdWString(a.id));
    EXPECT_TRUE(sower.hasFileTransfers());
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "message"}, {"action", "response"},
        {"id", QString::fromStdWString(a.id)}, {"code", "0000"}, {"msg", ""},
        {"data", QJsonObject{{"id", "S-A"}, {"time", 5.0}}}}));
    ASSERT_TRUE(waitStored(L"u2", 1));
    // Lets any late work finish, so the single row and the missing prompt are final.
    ASSERT_TRUE(handledSoFar());
    const std::vector<CMessage> rows = stored(L"u2");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, L"S-A");
    EXPECT_TRUE(prompts().empty());
    EXPECT_FALSE(sower.hasFileTransfers());
}

// des picks the verb: 1 gives 接收 and 0 gives 发送. An empty reason is replaced by the advice to
// check the local network; a given one is appended as it stands.
TEST(FileTransferText, FailurePromptTexts)
{
    CFileInfo in;
    in.name = L"x.doc";
    in.des = 1;
    CFileInfo out = in;
    out.des = 0;
    EXPECT_EQ(CBusOnlineTransfer::failureText(in, L""), L"接收 \"x.doc \" 文件失败,请检查本地网络是否正常!");
    EXPECT_EQ(CBusOnlineTransfer::failureText(out, L"您的网络已断开!"), L"发送 \"x.doc \" 文件失败,您的网络已断开!");
}

// Records what an online transfer reports to its owner.
class ResultRecorder : public FileInterface
{
public:
    void onTransferResult(const std::wstring& id, int code, const std::wstring& text) override
    {
        results.push_back({id, code, text});
    }
    void onTransferProgress(const std::wstring&, std::int64_t, std::int64_t) override {}
    struct Result
    {
        std::wstring id;
        int code;
        std::wstring text;
    };
    // Grows with each reported end and is never cleared, so the test below reads the results by
    // position.
    std::vector<Result> results;
};

// Calls the end of a transfer by hand, without any peer. Received data is collected under a
// temporary name next to the target, so the old file is touched only when a complete new one is
// there.
TEST(OnlineFileEnd, ReceivedFileReplacesTheOldOneOnlyWhenItIsComplete)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("a.txt");
    const auto write = [](const QString& path, const QByteArray& data) {
        // ASSERT_TRUE leaves just this lambda, not the test that called it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    const auto read = [](const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as empty, so a lost target shows up as a wrong
        // content below.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    write(target, "old");
    ResultRecorder owner;
    COnlineFile online(nullptr, L"F1", L"u7", &owner, TurnSettings());
    online.setLocalPath(target.toStdWString());
    online.setReceiving(true);

    // No complete temporary file: a failure, and the old file stays.
    online.onTransferDone(L"", P2PSucceeded);
    ASSERT_EQ(owner.results.size(), 1u);
    // The transfer layer reported success, but without the temporary file there is nothing to put
    // in place. The owner therefore gets 6, the same code as for a failed transfer.
    EXPECT_EQ(owner.results[0].code, 6);
    EXPECT_EQ(read(target), "old");

    write(target + ".zutemp", "new");
    // Now the temporary file exists: it takes the target's place, the owner gets 0, and no
    // ".zutemp" file stays behind.
    online.onTransferDone(L"", P2PSucceeded);
    ASSERT_EQ(owner.results.size(), 2u);
    EXPECT_EQ(owner.results[1].code, 0);
    EXPECT_EQ(read(target), "new");
    EXPECT_FALSE(QFile::exists(target + ".zutemp"));

    online.onTransferDone(L"", P2PCancelled);
    online.onTransferDone(L"", P2PFailed);
    // Cancelled and failed must stay distinct for the owner: 3 for the former, 6 with a text for
    // the user for the latter.
    EXPECT_EQ(owner.results[2].code, 3);
    EXPECT_EQ(owner.results[3].code, 6);
    EXPECT_EQ(owner.results[3].text, L"请检查网络是否异常!");
    // Compared as text, so the order of the keys and the lack of spaces are fixed along with the
    // values.
    EXPECT_EQ(online.iceData(L"cand", false), L"{\"fileId\":\"F1\",\"info\":\"cand\",\"isfail\":false}");
}

} // namespace
