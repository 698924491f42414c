// Sending messages through the whole core against the messaging peer and the
// HTTPS file peer: text with its acknowledgement and time-out, images and
// files uploaded before they are sent (with resume), the nudge limiter,
// forward and burn receipt.

#include "tests/services/support/ServiceFixture.h"

#include "model/Session.h"

#include <algorithm>

#include "foundation/FileUtil.h"
#include "foundation/LocalEnvironment.h"
#include "model/store/AccountStore.h"
#include "model/RecentSessionList.h"
#include "network/MessageTimeOut.h"
#include "services/ShakeLimiter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include "tests/support/WaitLimit.h"

namespace {

// Milliseconds since 1970 with an uneven 123 at the end, so a time rounded to whole seconds
// anywhere on the way would not compare equal. It is far below 2^53, so the casts to double for
// JSON lose nothing.
const qint64 kServerTime = 1700000000123;

// Each test logs in through the fixture, scripts the answers of the two peers, calls the message
// service and then checks three places: what reached the peer, what the store holds and which
// events the windows were sent.
class MessageSendTest : public ServiceFixture
{
protected:
    // A picture file of the given size in the temporary root.
    QString makePicture(const QString& name, int w, int h)
    {
        // The file format follows from the extension in the name, so a caller chooses it by
        // passing for example "photo.png". A failed save is reported as a test failure, but the
        // path is still returned.
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const QString path = root.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Gives the newest acknowledgement event, successful or failed. With none recorded it returns
    // an empty event, so the caller's comparison fails instead of the test reading past an empty
    // vector.
    UiEvent lastAck()
    {
        const std::vector<UiEvent> acks = ui->of(UiNotifyModule::MessageAcked);
        return acks.empty() ? UiEvent() : acks.back();
    }
};

// Follows one text from the local row to the confirmed one. The peer is told to stay silent for
// one message, so the unconfirmed state can be checked without a race, and the test then pushes
// the answer itself.
TEST_F(MessageSendTest, TextIsSentAcknowledgedRenamedAndConfirmed)
{
    ASSERT_TRUE(loginAndSettle());
    // Held: the answer is pushed only after the unconfirmed row has been seen.
    ASSERT_TRUE(msgPeer.replyThen("message", QJsonValue::Null, QString(), 1));

    CMessage message;
    messages().sendText(L"u2", SessionUser, L"你好 world", 0, &message);
    // These checks run without any wait: the row is written and the message filled in before
    // sendText returns, whatever the server does later.
    EXPECT_EQ(message.status, MessageSending);
    EXPECT_EQ(message.isLocal, 1);
    EXPECT_EQ(message.sourceId, L"u1");
    ASSERT_EQ(stored(L"u2").size(), 1u);
    EXPECT_EQ(stored(L"u2")[0].id, message.id);

    ASSERT_TRUE(waitSent("message", 1));
    const QJsonObject envelope = sent("message")[0];
    EXPECT_EQ(envelope.value("id").toString().toStdWString(), message.id);
    // The whole object is compared, so an extra or missing key fails as well as a wrong value.
    // Note that callback travels as a string while msgType is a number.
    EXPECT_EQ(envelope.value("data").toObject(),
        (QJsonObject{{"targetId", "u2"}, {"msgType", 2}, {"type", "user"}, {"callback", "0"},
            {"message", QJsonObject{{"txt", "你好 world"}}}}));
    // Two ids meet in this answer. The one inside the data is the server's new id, S-100; the one
    // set at the top level below repeats the request's local id, which ties the answer to the
    // message waiting for it.
    QJsonObject answer = ok(QJsonObject{{"id", "S-100"}, {"time", static_cast<double>(kServerTime)}});
    answer.insert("action", "response");
    answer.insert("type", "message");
    answer.insert("id", envelope.value("id"));
    ASSERT_TRUE(msgPeer.push(answer));

    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded));
    const UiEvent ack = lastAck();
    // The event names the message by its old local id, and the payload already has the new one. A
    // window needs both: the first to find what it shows, the second to rename it.
    EXPECT_EQ(ack.text, message.id);
    const auto* confirmed = dynamic_cast<const CMessage*>(ack.payload.get());
    ASSERT_NE(confirmed, nullptr);
    EXPECT_EQ(confirmed->id, L"S-100");

    const std::vector<CMessage> rows = stored(L"u2");
    // Still one row: the acknowledgement renames the stored message and does not add a second one
    // beside it.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, L"S-100");
    EXPECT_EQ(rows[0].status, MessageAcked);
    EXPECT_EQ(rows[0].isLocal, 0);
    EXPECT_EQ(rows[0].time, kServerTime);
    // The last time moves right after the notification is posted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return data().recentSessions().lastTime() == kServerTime; }, velta_test::waitLimitMs(5000)));
    // A confirmed message must leave the pending set, or it would still count as waiting for an
    // answer.
    EXPECT_EQ(messages().pendingCount(), 0u);
    // The conversation was announced when the message was stored.
    EXPECT_FALSE(ui->of(UiNotifyModule::SessionAdded).empty());
}

// Runs four kinds of failure through the same steps: the send fails with its own wording, the row
// stays under its local id, and a resend of that row is then confirmed.
TEST_F(MessageSendTest, FailedAcknowledgementsNeverConfirmAndResendDoes)
{
    // Shortened before the login, so that the silent case is timed out by the real watch well
    // inside the ten seconds the test waits.
    sower.facade()->timeOut->setTimings(400, 50);
    ASSERT_TRUE(loginAndSettle());
    struct Case
    {
        const char* label;
        QJsonValue reply; // null: silent, the watch times the request out
        std::wstring text;
    };
    // The last two are failures despite a success code: an answer without data, and one whose data
    // has a time but no id. Without a server id there is nothing to rename the row to, so the
    // message must not count as confirmed.
    const Case cases[] = {
        {"time-out", QJsonValue::Null, L"发送信息失败，请求超时"},
        {"refused", refused("0301", "对方不是好友"), L"发送信息失败，对方不是好友"},
        {"no data", QJsonObject{{"code", "0000"}, {"msg", ""}}, L"发送信息失败，服务器返回数据为空！"},
        {"no server id", ok(QJsonObject{{"time", 5}}), L"发送信息失败，未知错误！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The rule holds for one message only, so the resend further down meets the rule set for
        // it and not this one again.
        ASSERT_TRUE(msgPeer.replyThen("message", c.reply, QString(), 1));
        // Events pile up over the cases. Waiting from this index on keeps an earlier case's
        // failure from satisfying this wait.
        const size_t from = ui->events.size();
        CMessage message;
        messages().sendText(L"u3", SessionUser, L"hi", 0, &message);
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Failed, 10000, from));
        EXPECT_EQ(lastAck().text, message.id);
        EXPECT_EQ(lastAck().text2, c.text);
        CMessage row;
        // Found under the local id, because a failed message never got another. isLocal stays 1
        // along with it.
        ASSERT_TRUE(data().getMessage(L"u3", message.id, SessionUser, row));
        EXPECT_EQ(row.status, MessageFailed);
        EXPECT_EQ(row.isLocal, 1);

        // The same local id goes out again and the acknowledgement finds it.
        ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject{{"id", QString("S-") + c.label}, {"time", 9.0}}), 1));
        // Taken again before the resend, so that only an acknowledgement that comes after it
        // counts.
        const size_t before = ui->events.size();
        messages().resendMessage(row);
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded, 10000, before));
        // The row has moved to the server's id, for example "S-refused". Finding it there shows
        // that the resend was matched to the stored row.
        ASSERT_TRUE(data().getMessage(L"u3", (QString("S-") + c.label).toStdWString(), SessionUser, row));
        EXPECT_EQ(row.status, MessageAcked);
        EXPECT_EQ(row.isLocal, 0);
    }
    // Four failures and four successful resends have gone through by now, and neither outcome may
    // leave an entry behind.
    EXPECT_EQ(messages().pendingCount(), 0u);
}

// An acknowledgement whose time no message can have confirms the message
// with the time it was sent, and leaves the last time where it was.
TEST_F(MessageSendTest, AnAcknowledgementWithoutATimeOfTheServersKeepsTheSendTime)
{
    ASSERT_TRUE(loginAndSettle());
    // Read before the first send, as the value that none of the three acknowledgements may move.
    const std::int64_t lastTime = data().recentSessions().lastTime();
    // 9.9e300 does not fit a 64-bit integer at all, the negative value lies almost sixteen years
    // before 1970, and zero is the edge between them.
    const std::pair<const char*, double> cases[] = {{"huge", 9.9e300}, {"negative", -500000000000.0}, {"zero", 0.0}};
    for (const auto& [label, time] : cases) {
        SCOPED_TRACE(label);
        const QString serverId = QString("S-") + label;
        ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject{{"id", serverId}, {"time", time}}), 1));
        const size_t from = ui->events.size();
        CMessage message;
        messages().sendText(L"u3", SessionUser, L"hi", 0, &message);
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded, 10000, from));
        // The last time is moved after the notification is posted. Without settling first, the
        // check below could pass simply because it ran too early.
        ASSERT_TRUE(handledSoFar());
        CMessage row;
        ASSERT_TRUE(data().getMessage(L"u3", serverId.toStdWString(), SessionUser, row));
        EXPECT_EQ(row.status, MessageAcked);
        // message was filled in by sendText before any answer came, so equality means that the
        // answer's time was ignored while its id was taken.
        EXPECT_EQ(row.time, message.time);
        EXPECT_EQ(data().recentSessions().lastTime(), lastTime);
    }
}

// Drives the limiter on a manual clock, so the edge of the window is tested to the millisecond and
// without real waiting.
TEST(ShakeLimiterTest, FourPassThenTheWindowHoldsForTwentyWholeSeconds)
{
    ManualClock clock;
    CShakeLimiter limiter(&clock);
    struct Step
    {
        qint64 advanceMs;
        bool allowed;
    };
    // Elapsed time counts in whole seconds and must exceed 20: 20999 ms gives 20 and is refused,
    // 21000 ms gives 21 and opens a window. The last step shows that refusals do not extend it.
    // The second window opens at 21000 and a nudge is refused at 26000; at 42000 it is 21 s since
    // the opening but only 16 s since that refusal, and the nudge passes.
    const Step steps[] = {
        {0, true}, {0, true}, {0, true}, {0, true}, // four in a row
        {20999, false},                             // 20 whole seconds: still refused
        {1, true},                                  // 21 s: a new window, its first
        {0, true}, {0, true}, {0, true},
        {0, false},                                 // the fifth of the new window
        {5000, false},                              // refusals do not move the window
        {16000, true},
    };
    int i = 0;
    for (const Step& step : steps) {
        clock.advance(step.advanceMs);
        // The steps share one limiter, so one wrong answer can upset those after it; the first
        // step reported is the one to look at.
        EXPECT_EQ(limiter.allow(), step.allowed) << "step " << i;
        ++i;
    }
}

// The same limit seen through the message service. The fixture's clock stands still during the
// loop, so the four nudges use up one window and the fifth is refused.
TEST_F(MessageSendTest, RefusedNudgeStoresAndSendsNothing)
{
    ASSERT_TRUE(loginAndSettle());
    for (int i = 0; i < 4; ++i) {
        CMessage nudge;
        // An empty string means success; a refusal returns the text to show the user.
        EXPECT_EQ(messages().sendShake(L"u4", SessionUser, &nudge), L"");
        EXPECT_EQ(nudge.attachment->kind, MsgShake);
    }
    CMessage refusedNudge;
    EXPECT_EQ(messages().sendShake(L"u4", SessionUser, &refusedNudge), L"您发送的抖动暂被禁止，请不要频繁发送抖动！");
    // The caller's message is left untouched by a refusal, so it has no id that could be looked up
    // or resent.
    EXPECT_TRUE(refusedNudge.id.empty());
    ASSERT_TRUE(waitSent("message", 4));
    // Waiting for four messages alone would not notice a fifth still on its way, so everything is
    // settled before the exact count is taken.
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(sent("message").size(), 4);
    EXPECT_EQ(stored(L"u4").size(), 4u);
    EXPECT_EQ(sent("message")[0].value("data").toObject().value("message").toObject(), QJsonObject());

    // 21000 ms is the first moment at which more than 20 whole seconds have passed, so this nudge
    // opens a new window.
    clock.advance(21000);
    CMessage later;
    EXPECT_EQ(messages().sendShake(L"u4", SessionUser, &later), L"");
}

// Checks an image at three moments: the local files as soon as sendImage returns, the message that
// goes out once the upload has ended, and the files again after the acknowledgement has renamed
// the row.
TEST_F(MessageSendTest, ImageIsCopiedThumbnailedUploadedThenSent)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"register", QJsonObject{{"fileId", "SRV-IMG-1"}}},
                                                 {"breakpoint", QJsonObject{{"width", 640}, {"height", 320}}}}));
    ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject{{"id", "S-IMG"}, {"time", 7.0}})));
    const QString picture = makePicture("photo.png", 640, 320);

    CMessage message;
    messages().sendImage(L"u5", SessionUser, picture.toStdWString(), 0, &message);
    // The local copy and the thumbnail exist before the upload ends.
    const QString localCopy = QString::fromStdWString(message.attachLocalPath(false));
    const QString thumbnail = QString::fromStdWString(message.attachLocalPath(true));
    EXPECT_TRUE(QFile::exists(localCopy));
    const QImage thumb(thumbnail);
    ASSERT_FALSE(thumb.isNull());
    // The longer side is brought down to 256 and the shape is kept: 640 x 320 times 0.4 is 256 x
    // 128.
    EXPECT_EQ(thumb.size(), QSize(256, 128));

    ASSERT_TRUE(waitSent("message", 1, 20000));
    // This local name hides the fixture's data() until the end of the test, which is why the store
    // is reached through this->data() below.
    const QJsonObject data = sent("message")[0].value("data").toObject();
    EXPECT_EQ(data.value("msgType").toInt(), 3);
    const QJsonObject attach = data.value("message").toObject();
    EXPECT_EQ(attach.value("attachId").toString(), "SRV-IMG-1");
    EXPECT_EQ(attach.value("attachExt").toString(), "png");
    // The message carries the size of the full picture, not the 256 x 128 of the thumbnail.
    EXPECT_EQ(attach.value("thumbw").toInt(), 640);
    EXPECT_EQ(attach.value("thumbh").toInt(), 320);
    EXPECT_EQ(attach.value("length").toDouble(), static_cast<double>(QFile(picture).size()));
    // Compared byte for byte with the source file, so a picture that was encoded again on the way
    // to the server would fail here.
    EXPECT_EQ(filePeer.uploaded("SRV-IMG-1"), [&] {
        QFile f(picture);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded));
    // The files now live under the server's id as well.
    CMessage row;
    ASSERT_TRUE(this->data().getMessage(L"u5", L"S-IMG", SessionUser, row));
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(row.attachLocalPath(false))));
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(row.attachLocalPath(true))));
}

// A GIF's thumbnail is the same bytes, so that it keeps moving; one larger
// than the program reads (its header says so, or it holds something else
// that does) gets no thumbnail, and the message still goes with its picture.
TEST_F(MessageSendTest, GifThumbnailIsTheSameBytesUnlessLargerThanTheLimit)
{
    ASSERT_TRUE(loginAndSettle());
    // Qt reads GIF but cannot write it: a 1x1 GIF89a by hand.
    static const char kGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x01\x00"
                               "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
    // The length is given explicitly because the bytes contain zeros, at which a plain C string
    // would end. The one subtracted is the terminator the compiler adds.
    const QByteArray small(kGif, sizeof(kGif) - 1);
    // The same bytes saying 9000 x 8000, on the screen and in the picture.
    QByteArray huge = small;
    // A GIF states its size twice, each time as two 16-bit numbers with the low byte first: 0x2328
    // is 9000 and 0x1f40 is 8000. Offset 6 is fixed by the format, but 32 holds for this byte
    // string only and moves if anything before the picture is changed.
    for (int at : {6, 32})
        huge.replace(at, 4, QByteArray("\x28\x23\x40\x1f", 4));
    // Only the name says GIF here. A reader that goes by content would take it for a drawing and
    // could try to render it at its full size.
    const QByteArray drawing = "<svg xmlns='http://www.w3.org/2000/svg' width='9000' height='8000'/>";
    const struct {
        const char* name;
        QByteArray bytes;
        bool thumbnail;
    } cases[] = {
        {"small", small, true},
        {"header larger than the limit", huge, false},
        {"a huge drawing named .gif", drawing, false},
    };
    // Serves twice: it gives each case a file name of its own, and after the increment it is the
    // number of rows the conversation should hold.
    int sentSoFar = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString gif = root.filePath(QStringLiteral("%1.gif").arg(sentSoFar));
        {
            // The inner block closes the file, so its bytes are on disk before sendImage reads it.
            QFile f(gif);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        CMessage message;
        messages().sendImage(L"u5", SessionUser, gif.toStdWString(), 0, &message);
        ++sentSoFar;
        QFile copy(QString::fromStdWString(message.attachLocalPath(false)));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // The local copy is made in all three cases; only the thumbnail depends on the size.
        EXPECT_EQ(copy.readAll(), c.bytes);
        QFile thumb(QString::fromStdWString(message.attachLocalPath(true)));
        // A refused thumbnail leaves no file at all, not an empty or partial one.
        EXPECT_EQ(thumb.exists(), c.thumbnail);
        if (c.thumbnail) {
            ASSERT_TRUE(thumb.open(QIODevice::ReadOnly));
            EXPECT_EQ(thumb.readAll(), c.bytes);
        }
        EXPECT_EQ(stored(L"u5").size(), std::size_t(sentSoFar));
    }
}

// A link planted at the account's thumbnail folder is never followed: the
// thumbnail is refused and nothing lands where the link points.
TEST_F(MessageSendTest, ThumbnailIsNeverWrittenThroughAPlantedLink)
{
    ASSERT_TRUE(loginAndSettle());
    // The first image is sent only to have the thumbnail folder created and to learn its path from
    // the message.
    CMessage first;
    messages().sendImage(L"u5", SessionUser, makePicture("one.png", 400, 300).toStdWString(), 0, &first);
    const QString thumbs = QFileInfo(QString::fromStdWString(first.attachLocalPath(true))).absolutePath();
    ASSERT_TRUE(QFileInfo(thumbs).isDir());
    const QString elsewhere = root.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // A link cannot be created where something already exists, so the real folder has to go first.
    ASSERT_TRUE(QDir(thumbs).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, thumbs));

    CMessage second;
    messages().sendImage(L"u5", SessionUser, makePicture("two.png", 400, 300).toStdWString(), 0, &second);
    // Only the thumbnail is refused. The picture's own copy is still made, so the message keeps
    // its attachment.
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(second.attachLocalPath(false))));
    // The System filter also lists special entries such as broken links, so those would be noticed
    // too.
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    // The link must still be there: the refusal neither replaces it with a folder nor removes it.
    EXPECT_TRUE(QFileInfo(thumbs).isSymLink());
}

TEST_F(MessageSendTest, FailedUploadSendsNothingAndResendResumes)
{
    ASSERT_TRUE(loginAndSettle());
    // The pattern repeats every 23 bytes, and 100000 is not a multiple of 23 (the remainder is
    // 19). A resume from the wrong offset would therefore shift the letters and fail the
    // comparison of the whole file.
    QByteArray content(300000, 'x');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 23);
    const QString path = root.filePath("report.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Registering succeeds and the upload itself is refused, so the failure comes after the server
    // has already given out a file id.
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"register", QJsonObject{{"fileId", "SRV-F-1"}}},
                                                 {"breakpoint", QJsonObject{{"code", "0500"}, {"msg", "磁盘已满"}}}}));
    CMessage message;
    messages().sendFile(L"u6", SessionUser, path.toStdWString(), 0, &message);
    // The file's name alone is kept, without the folders it was picked from.
    EXPECT_EQ(message.attachment->text, L"report.pdf");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Failed, 20000));
    EXPECT_EQ(lastAck().text, message.id);
    CMessage row;
    ASSERT_TRUE(data().getMessage(L"u6", message.id, SessionUser, row));
    EXPECT_EQ(row.status, MessageFailed);
    // Settled first, so that an empty list means nothing was sent and not that it has yet to
    // arrive.
    ASSERT_TRUE(handledSoFar());
    EXPECT_TRUE(sent("message").isEmpty());

    // Half of the file reached the server before; the resend goes on from there.
    ASSERT_TRUE(filePeer.putUpload("SRV-F-1", content.left(100000)));
    // Replaces the earlier script: without a breakpoint entry the upload is no longer refused.
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"register", QJsonObject{{"fileId", "SRV-F-1"}}}}));
    ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject{{"id", "S-FILE"}, {"time", 8.0}})));
    // Forgets the requests of the failed attempt, so the counts below belong to the resend alone.
    filePeer.clearRequests();
    messages().resendMessage(row);
    ASSERT_TRUE(waitSent("message", 1, 20000));
    EXPECT_EQ(filePeer.uploaded("SRV-F-1"), content);
    const QList<QJsonObject> posts = filePeer.requestsTo("base/upload/breakpoint.do");
    ASSERT_EQ(posts.size(), 1);
    // The start equals the 100000 bytes put on the server above, so the single post carries only
    // the remaining 200000. No request to add.do means that the file was not begun afresh.
    EXPECT_EQ(posts[0].value("form").toObject().value("start").toString(), "100000");
    EXPECT_TRUE(filePeer.requestsTo("base/upload/add.do").isEmpty());
    const QJsonObject attach = sent("message")[0].value("data").toObject().value("message").toObject();
    EXPECT_EQ(attach.value("attachId").toString(), "SRV-F-1");
    EXPECT_EQ(attach.value("title").toString(), "report.pdf");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded));
}

// A text written after a picture goes out after it: it waits until the
// picture's message has been answered, so that the server stamps the picture
// first. A picture that fails (its upload, or its message refused or never
// answered) is marked failed and holds the text no longer.
TEST_F(MessageSendTest, TextWrittenAfterAPictureGoesAfterIt)
{
    // Lets the case that is never answered time out quickly, which is what releases its text.
    sower.facade()->timeOut->setTimings(400, 50);
    ASSERT_TRUE(loginAndSettle());
    const QString picture = makePicture("harbour.png", 320, 200);
    struct Case
    {
        const char* label;
        bool uploads;
        QJsonValue answer; // the picture message's answer; null: none (timed out)
        MessageStatus pictureStatus;
    };
    const Case cases[] = {
        {"answered", true, ok(QJsonObject{{"id", "S-PIC"}, {"time", static_cast<double>(kServerTime)}}), MessageAcked},
        {"upload fails", false, QJsonValue::Null, MessageFailed},
        {"refused", true, refused("0301", "对方不是好友"), MessageFailed},
        {"never answered", true, QJsonValue::Null, MessageFailed},
    };
    // Each case gets its own conversation, u20 to u23, so a picture held or failed in one cannot
    // affect the text of the next.
    int conversation = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring peer = L"u" + std::to_wstring(conversation++);
        QJsonObject breakpoint;
        if (!c.uploads)
            breakpoint = QJsonObject{{"code", "0500"}, {"msg", "磁盘已满"}};
        ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"register", QJsonObject{{"fileId", "SRV-PIC"}}},
                                                     {"breakpoint", breakpoint}}));
        // The newest rule answers first, so this general answer is left for the text, and the
        // silent rule set after it for one message catches the picture. When the upload fails no
        // picture message goes out, and a silent rule would swallow the text instead; hence the
        // condition.
        ASSERT_TRUE(msgPeer.reply("message",
            ok(QJsonObject{{"id", QString("S-TEXT-") + c.label}, {"time", static_cast<double>(kServerTime + 1)}})));
        if (c.uploads) {
            ASSERT_TRUE(msgPeer.replyThen("message", QJsonValue::Null, QString(), 1));
        }
        // The peer's list grows over the cases, so the counts below are relative to this one.
        const int before = sent("message").size();

        CMessage image;
        CMessage text;
        messages().sendImage(peer, SessionUser, picture.toStdWString(), 0, &image);
        messages().sendText(peer, SessionUser, L"上图是今早的港口", 0, &text);
        if (c.uploads) {
            // The picture's message is out and unanswered: the text waits.
            ASSERT_TRUE(waitSent("message", before + 1, 20000));
            ASSERT_TRUE(handledSoFar());
            const QList<QJsonObject> out = sent("message");
            // Exactly one more: the picture is out, and the text, although already written, has
            // not followed it.
            ASSERT_EQ(out.size(), before + 1);
            EXPECT_EQ(out.last().value("id").toString().toStdWString(), image.id);
            // Both an acceptance and a refusal are objects and are pushed by hand under the
            // picture's id. A null answer pushes nothing and leaves the picture to the time-out.
            if (c.answer.isObject()) {
                QJsonObject answer = c.answer.toObject();
                answer.insert("action", "response");
                answer.insert("type", "message");
                answer.insert("id", out.last().value("id"));
                ASSERT_TRUE(msgPeer.push(answer));
            }
        }
        // Two messages when the picture got as far as being sent, otherwise the text alone.
        ASSERT_TRUE(waitSent("message", before + (c.uploads ? 2 : 1), 20000));
        EXPECT_EQ(sent("message").last().value("id").toString().toStdWString(), text.id);
        // Matches by message id as well as result, since the picture and the text each have an
        // acknowledgement in the same case.
        const auto acked = [&](const std::wstring& id, int result) {
            return ui->waitFor([&](const UiEvent& e) {
                return e.module == UiNotifyModule::MessageAcked && e.result == result && e.text == id;
            });
        };
        ASSERT_TRUE(acked(image.id, c.pictureStatus == MessageAcked ? UiNotifyResult::Succeeded : UiNotifyResult::Failed));
        ASSERT_TRUE(acked(text.id, UiNotifyResult::Succeeded));
        CMessage row;
        // A confirmed picture is stored under the server's id; a failed one keeps its local id.
        ASSERT_TRUE(data().getMessage(peer, c.pictureStatus == MessageAcked ? L"S-PIC" : image.id, SessionUser, row));
        EXPECT_EQ(row.status, c.pictureStatus);
    }
}

// A file is sent on its own and its upload may take minutes: the text
// written while it uploads goes at once, and the file takes its place once
// uploaded.
TEST_F(MessageSendTest, AFileUploadingHoldsBackNothingWrittenMeanwhile)
{
    ASSERT_TRUE(loginAndSettle());
    const QString path = root.filePath("minutes.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200000, 'm'));
    }
    // The gate holds the upload's answer until openGate is called, so the file is certainly still
    // uploading while the text is sent and confirmed.
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"register", QJsonObject{{"fileId", "SRV-MIN"}}},
                                                 {"breakpoint", QJsonObject{{"gate", "upload"}}}}));
    // The newest rule answers first: the text's, then the file's.
    ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject{{"id", "S-MIN-FILE"}, {"time", 21.0}}), 1));
    ASSERT_TRUE(msgPeer.reply("message", ok(QJsonObject{{"id", "S-MIN-TEXT"}, {"time", 20.0}}), 1));

    CMessage file;
    CMessage text;
    messages().sendFile(L"u7", SessionUser, path.toStdWString(), 0, &file);
    messages().sendText(L"u7", SessionUser, L"会议纪要在上传，先看要点", 0, &text);
    ASSERT_TRUE(waitSent("message", 1, 20000));
    // The file was handed over first, yet the text is the first message to reach the server,
    // unlike with a picture.
    EXPECT_EQ(sent("message")[0].value("id").toString().toStdWString(), text.id);
    ASSERT_TRUE(ui->waitFor([&](const UiEvent& e) {
        return e.module == UiNotifyModule::MessageAcked && e.result == UiNotifyResult::Succeeded && e.text == text.id;
    }));

    // Everything about the text has been checked by now; opening the gate lets the upload end and
    // the file's own message follow as the second.
    ASSERT_TRUE(filePeer.openGate("upload"));
    ASSERT_TRUE(waitSent("message", 2, 20000));
    EXPECT_EQ(sent("message")[1].value("id").toString().toStdWString(), file.id);
    ASSERT_TRUE(ui->waitFor([&](const UiEvent& e) {
        return e.module == UiNotifyModule::MessageAcked && e.result == UiNotifyResult::Succeeded && e.text == file.id;
    }));
}

// Forwarding rewrites the message passed in: a new id, the user as its source and the state of a
// fresh send. Two refusals follow, and neither may add a row or a message.
TEST_F(MessageSendTest, ForwardOfAReceivedMessageIsANewLocalUnconfirmedMessage)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(pushMessage(textFrom("R-1", "u7", "转发我", QDateTime::currentMSecsSinceEpoch() - 1000)));
    ASSERT_TRUE(waitStored(L"u7", 1));
    CMessage source = stored(L"u7")[0];
    EXPECT_EQ(source.status, MessageAcked);

    // forwardMessage changes its argument, so it works on a copy; source is needed unchanged for
    // the burn case below.
    CMessage copy(source);
    EXPECT_EQ(messages().forwardMessage(&copy, L"u8", SessionUser), L"");
    EXPECT_NE(copy.id, L"R-1");
    EXPECT_EQ(copy.sourceId, L"u1");
    EXPECT_EQ(copy.des, 0);
    EXPECT_EQ(copy.status, MessageSending);
    EXPECT_EQ(copy.isLocal, 1);
    CMessage row;
    ASSERT_TRUE(data().getMessage(L"u8", copy.id, SessionUser, row));
    EXPECT_EQ(row.status, MessageSending);
    EXPECT_EQ(row.isLocal, 1);
    ASSERT_TRUE(waitSent("message", 1));
    EXPECT_EQ(sent("message")[0].value("id").toString().toStdWString(), copy.id);

    // An old image whose local file is gone cannot be forwarded.
    CMessage old;
    old.id = L"R-OLD";
    old.time = QDateTime::currentMSecsSinceEpoch() - 9LL * 24 * 3600 * 1000;
    // No file was ever written for this id, so there is nothing locally to upload again, and the
    // forward is refused with a text for the user.
    auto* image = new CMsgImg();
    image->attachId = L"gone";
    image->attachExt = L"png";
    old.setAttachment(image);
    EXPECT_EQ(messages().forwardMessage(&old, L"u8", SessionUser), L"发送失败，源文件不存在！");

    // A burn-after-reading message is refused: nothing stored, nothing sent.
    CMessage burn(source);
    // The same text was forwarded without trouble above, so the callback flag alone causes this
    // refusal.
    burn.id = L"R-BURN";
    burn.callback = 1;
    EXPECT_EQ(messages().forwardMessage(&burn, L"u8", SessionUser), L"阅后即焚消息不能转发！");
    // The refusal comes before the message is rewritten, so the caller still holds the original
    // id.
    EXPECT_EQ(burn.id, L"R-BURN");
    EXPECT_EQ(stored(L"u8").size(), 1u);
    EXPECT_EQ(sent("message").size(), 1);
}

// Viewing a burn message removes its row at once and tells the sender. The test also searches the
// raw database files, since a deleted row can leave its bytes behind in them.
TEST_F(MessageSendTest, BurnReceiptDeletesTheRowAndItsFiles)
{
    ASSERT_TRUE(loginAndSettle());
    // Distinctive enough that finding it in the database can only mean this message's text.
    const QString marker = QStringLiteral("burn-marker-7f3e91c2");
    QJsonObject burn = textFrom("BURN-1", "u9", marker, QDateTime::currentMSecsSinceEpoch());
    burn.insert("callback", "1");
    ASSERT_TRUE(pushMessage(burn));
    ASSERT_TRUE(waitStored(L"u9", 1));
    const CMessage viewed = stored(L"u9")[0];
    EXPECT_EQ(viewed.callback, 1);
    messages().sendBurnReceipt(viewed);
    ASSERT_TRUE(waitSent("message", 1));
    EXPECT_EQ(sent("message")[0].value("id").toString(), "BURN-1");
    // The receipt is a message of its own type that names the burnt one. It has no callback key,
    // which the comparison of the whole object makes sure of.
    EXPECT_EQ(sent("message")[0].value("data").toObject(),
        (QJsonObject{{"targetId", "u9"}, {"msgType", 15}, {"type", "user"},
            {"message", QJsonObject{{"id", "BURN-1"}}}}));
    EXPECT_TRUE(stored(L"u9").empty());
    // Nothing of the burnt text is left in the database file.
    ASSERT_TRUE(data().store().db.execSql("PRAGMA wal_checkpoint(TRUNCATE)"));
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile db(QString::fromStdWString(data().localEnvironment().paths().accountDbPath) + suffix);
        // The log file may not exist after the checkpoint, in which case there is nothing to
        // search.
        if (db.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(db.readAll().contains(marker.toUtf8())) << suffix.toStdString();
        }
    }
    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) { return e.module == UiNotifyModule::SessionsChanged && e.text == L"u9"; }));

    // One of the user's own (des 0): no receipt, the row still goes.
    CMessage own;
    messages().sendText(L"u9", SessionUser, L"mine", 1, &own);
    messages().sendBurnReceipt(own);
    ASSERT_TRUE(handledSoFar());
    // The other one is the receipt for BURN-1 from the first half of the test.
    EXPECT_EQ(sent("message").size(), 2); // the text itself, no receipt
    EXPECT_TRUE(stored(L"u9").empty());
}

} // namespace

namespace {

// The conversation's row reads the message before the one that went, in the
// recent list as in the notice the windows get, whether the newest message
// was burnt after reading or deleted by the user; deleting an older message
// leaves the row alone.
TEST_F(MessageSendTest, TheRowFollowsTheNewestMessageThatGoes)
{
    ASSERT_TRUE(loginAndSettle());
    // Taken once, so that the times in the session list can be compared exactly with those pushed.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    struct Case
    {
        const char* name;
        std::wstring peer;
        bool burn;       // burnt after reading, else deleted
        bool newestGoes; // the newest message goes, else the oldest
    };
    const Case cases[] = {
        {"burnt", L"u11", true, true},
        {"deleted newest", L"u12", false, true},
        {"deleted older", L"u13", false, false},
    };
    for (const Case& c : cases) {
        const QString peer = QString::fromStdWString(c.peer);
        QJsonObject before = textFrom(peer + "-A", peer, QStringLiteral("earlier words"), now - 60000);
        // The two messages lie a minute apart, so the time in the row tells which of them it
        // shows, as the words do.
        QJsonObject newest = textFrom(peer + "-B", peer, QStringLiteral("newest words"), now);
        if (c.burn)
            newest.insert("callback", "1");
        ASSERT_TRUE(pushMessage(before)) << c.name;
        ASSERT_TRUE(pushMessage(newest)) << c.name;
        ASSERT_TRUE(waitStored(c.peer, 2)) << c.name;
        CSession listed;
        // The list is updated separately from the store. Removing a message before the list had
        // caught up would leave it unclear which change the row shows afterwards.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return data().recentSessions().getSession(c.peer, listed) && listed.time == now; },
                velta_test::waitLimitMs(10000)))
            << c.name;
        // A copy of the rows that must outlive the removal: going points into it, and its id is
        // still read when the notice is looked up.
        const std::vector<CMessage> rows = stored(c.peer);
        const auto going = std::find_if(rows.begin(), rows.end(),
            [&](const CMessage& m) { return m.id == (peer + (c.newestGoes ? "-B" : "-A")).toStdWString(); });
        // Checked before the iterator is used, because reading through the end iterator is
        // undefined.
        ASSERT_NE(going, rows.end()) << c.name;
        if (c.burn)
            messages().sendBurnReceipt(*going);
        else
            ASSERT_TRUE(messages().deleteMessage(c.peer, going->id)) << c.name;
        ASSERT_TRUE(handledSoFar()) << c.name;
        ASSERT_EQ(stored(c.peer).size(), 1u) << c.name;

        CSession after;
        ASSERT_TRUE(data().recentSessions().getSession(c.peer, after)) << c.name;
        // With the newest gone the row falls back to the earlier message, its words and its time
        // now - 60000; with the older one gone it stays as it was.
        const std::wstring expected = c.newestGoes ? L"earlier words" : L"newest words";
        EXPECT_EQ(after.desc, expected) << c.name;
        EXPECT_EQ(after.time, c.newestGoes ? now - 60000 : now) << c.name;
        const std::vector<UiEvent> changes = ui->of(UiNotifyModule::SessionsChanged);
        // Searched from the end for the latest notice. Both the conversation and the removed
        // message's id must match, so notices of other changes are passed over.
        const auto told = std::find_if(changes.rbegin(), changes.rend(),
            [&](const UiEvent& e) { return e.text == c.peer && e.text2 == going->id; });
        if (c.newestGoes) {
            ASSERT_NE(told, changes.rend()) << c.name;
            // The notice carries the session itself, so a window can redraw its row from the
            // payload; it must therefore agree with the list checked above.
            const auto* toldSession = dynamic_cast<const CSession*>(told->payload.get());
            ASSERT_NE(toldSession, nullptr) << c.name;
            EXPECT_EQ(toldSession->desc, expected) << c.name;
        }
    }
}

} // namespace
