// Golden round trips of every chat message kind (tests/data/json/messages,
// shared with the messaging test peer) and the format's deliberate quirks.

#include "model/AttachmentJson.h"
#include "model/Entities.h"
#include "tests/model/EntityDump.h"
#include "tests/model/GoldenFiles.h"
#include "tests/foundation/FixedClock.h"
#include "tests/model/ModelFakes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace {

QString exactMismatch(const QJsonObject& expected, const QJsonObject& actual)
{
    if (QStringList(expected.keys()) != QStringList(actual.keys()))
        return QStringLiteral("keys %1 instead of %2")
            .arg(actual.keys().join(','), expected.keys().join(','));
    return subsetMismatch(expected, actual);
}

QString compact(const QJsonObject& json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

}  // namespace

class MessageGolden : public ::testing::TestWithParam<GoldenFile> {};

TEST_P(MessageGolden, ReadsAndWritesBack)
{
    const QJsonObject fixture =
        readJsonFile(QStringLiteral(VELTA_TEST_DATA_DIR "/json/messages/") + GetParam().name);
    ASSERT_FALSE(fixture.isEmpty()) << GetParam().name.toStdString();
    ScopedModelContext context;
    context.installUser(fixture.value("currentUserId").toString().toStdWString());

    CMessage message;
    messageFromJson(fixture.value("chat").toObject(), &message);
    ASSERT_NE(message.attachment, nullptr);
    const QJsonObject dump = dumpEntity(message);
    const QString mismatch = subsetMismatch(fixture.value("expect"), dump);
    EXPECT_TRUE(mismatch.isEmpty()) << mismatch.toStdString() << "\n" << compact(dump).toStdString();

    if (fixture.contains("writtenBack")) {
        const QJsonObject written = attachToJson(*message.attachment);
        const QString writeMismatch = exactMismatch(fixture.value("writtenBack").toObject(), written);
        EXPECT_TRUE(writeMismatch.isEmpty()) << writeMismatch.toStdString() << "\n"
                                             << compact(written).toStdString();
        // Reading what we wrote gives the same attachment again, except for
        // the kinds this client writes as {} (calls and burn receipts).
        if (written.isEmpty())
            return;
        CMsgAttachBase* again = attachFromJson(written, message.attachment->kind);
        EXPECT_EQ(dumpAttach(*again), dumpAttach(*message.attachment));
        deleteAttach(again);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MessageGolden, ::testing::ValuesIn(goldenFiles("messages")),
                         [](const auto& info) { return goldenName(info.param); });

TEST(AttachmentJson, NumbersAndFlagsHaveTheirJsonTypes)
{
    CMsgFile file;
    file.length = 1234;
    file.isOnline = 1;
    const QJsonObject json = attachToJson(file);
    EXPECT_TRUE(json.value("isOnline").isBool());
    EXPECT_TRUE(json.value("isGroupFile").isBool());
    EXPECT_TRUE(json.value("length").isDouble());
    EXPECT_EQ(compact(json),
              "{\"attachExt\":\"\",\"attachId\":\"\",\"isGroupFile\":false,\"isOnline\":true,"
              "\"length\":1234,\"md5\":\"\",\"title\":\"\"}");

    CMsgRichTextLink empty;
    EXPECT_EQ(compact(attachToJson(empty)), "{\"category\":0,\"items\":[]}");
}

TEST(AttachmentJson, StoredFormBlanksTheScreenSharingPassword)
{
    CMsgRemoteControl remote;
    remote.action = 1;
    remote.nnsid = L"sid";
    remote.nnspw = L"secret";
    EXPECT_EQ(attachToJson(remote).value("nnspw").toString(), "secret");  // the wire needs it
    const QJsonObject stored = attachToStoredJson(remote);
    EXPECT_EQ(stored.value("nnspw").toString(), "");
    EXPECT_EQ(stored.value("nnsid").toString(), "sid");
    CMsgText text;
    text.text = L"nnspw";
    EXPECT_FALSE(attachToStoredJson(text).contains("nnspw"));
}

TEST(AttachmentJson, ReaderNeverFailsOnMistypedValues)
{
    const QJsonObject hostile{{"attachId", 5},       {"attachExt", QJsonArray{}}, {"thumbw", "12"},
                              {"thumbh", 1e300},     {"length", -1.5},            {"items", "x"},
                              {"voicelength", true}, {"txt", QJsonValue()},       {"videolength", 2147483648.0}};
    for (int kind = -3; kind <= 20; ++kind) {
        CMsgAttachBase* attach = attachFromJson(hostile, kind);
        ASSERT_NE(attach, nullptr);
        EXPECT_TRUE(attach->attachId.empty());
        if (attach->kind != MsgVideo) {
            EXPECT_EQ(attach->length, 0);
        }
        if (auto* img = dynamic_cast<CMsgImg*>(attach)) {
            EXPECT_EQ(img->thumbw + img->thumbh, 0);
        }
        if (auto* video = dynamic_cast<CMsgVideo*>(attach)) {
            EXPECT_EQ(video->videolength, 0);
        }
        deleteAttach(attach);
    }
}

TEST(AttachmentJson, MessageWithoutLoggedInUser)
{
    ScopedModelContext context;
    CMessage fromSomeone;
    messageFromJson(QJsonObject{{"sourceId", "u1"}, {"msgType", 2}, {"message", QJsonObject{{"txt", "x"}}}},
                    &fromSomeone);
    EXPECT_EQ(fromSomeone.des, 1);
    // With no user id, a message without a sender counts as our own.
    CMessage noSender;
    messageFromJson(QJsonObject{}, &noSender);
    EXPECT_EQ(noSender.des, 0);
    ASSERT_NE(noSender.attachment, nullptr);
    EXPECT_EQ(noSender.attachment->text, L"[暂不支持该信息类型]");
    EXPECT_EQ(noSender.belong, SessionUnset);
}

// The conversation of a message comes from its kind word; a word that names
// no kind (a number, an unknown word, none) on a message that names its
// group files it under the group, never under its sender. Without a group
// it stays of no kind; a known word is taken as it is.
TEST(AttachmentJson, AMangledKindOfAGroupsMessageStillNamesTheGroup)
{
    ScopedModelContext context;
    context.installUser(L"me");
    const QJsonObject group{{"id", "m1"}, {"sourceId", "u2"}, {"targetId", "g1"}, {"groupId", "g1"},
        {"groupName", "G"}, {"msgType", 2}, {"message", QJsonObject{{"txt", "x"}}}};
    struct Case
    {
        QJsonValue type;
        bool namesGroup;
        int belong;
        std::wstring conversation;
    };
    for (const Case& c : {Case{"group", true, SessionGroup, L"g1"}, Case{1, true, SessionGroup, L"g1"},
             Case{"grp", true, SessionGroup, L"g1"}, Case{QJsonValue::Undefined, true, SessionGroup, L"g1"},
             Case{QJsonValue(), true, SessionGroup, L"g1"}, Case{"user", true, SessionUser, L"u2"},
             Case{1, false, SessionUnset, L"u2"}}) {
        QJsonObject json = group;
        if (!c.namesGroup)
            json.remove("groupId");
        if (c.type.isUndefined())
            json.remove("type");
        else
            json.insert("type", c.type);
        CMessage message;
        messageFromJson(json, &message);
        EXPECT_EQ(message.belong, c.belong) << compact(json).toStdString();
        EXPECT_EQ(message.sessionId(), c.conversation) << compact(json).toStdString();
    }
}

TEST(AttachmentJson, MessageObjectNotAnObject)
{
    ScopedModelContext context;
    context.installUser(L"me");
    CMessage message;
    messageFromJson(QJsonObject{{"msgType", 2}, {"message", "text"}, {"sourceId", "other"}}, &message);
    ASSERT_NE(message.attachment, nullptr);
    EXPECT_EQ(message.attachment->kind, MsgNone);
    EXPECT_EQ(message.attachment->text, L"[暂不支持该信息类型]");
    EXPECT_EQ(message.des, 1);
}

// A text or prompt whose "txt" is no text would be an empty bubble: it
// reads as a message this client cannot show, as an unknown kind does, and
// is stored as one ({}, kind 0).
TEST(AttachmentJson, TextThatIsNoTextIsAMessageThatCannotBeShown)
{
    struct Case {
        const char* label;
        int msgType;
        QJsonObject message;
        int kind;
        std::wstring text;
    };
    const Case cases[] = {
        {"text number", MsgText, {{"txt", 42}}, MsgNone, L"[暂不支持该信息类型]"},
        {"text object", MsgText, {{"txt", QJsonObject{{"a", "b"}}}}, MsgNone, L"[暂不支持该信息类型]"},
        {"text null", MsgText, {{"txt", QJsonValue()}}, MsgNone, L"[暂不支持该信息类型]"},
        {"text array", MsgText, {{"txt", QJsonArray{"x"}}}, MsgNone, L"[暂不支持该信息类型]"},
        {"text absent", MsgText, {}, MsgNone, L"[暂不支持该信息类型]"},
        {"text empty", MsgText, {{"txt", ""}}, MsgNone, L"[暂不支持该信息类型]"},
        {"text blank stays", MsgText, {{"txt", " "}}, MsgText, L" "},
        {"text stays", MsgText, {{"txt", "0"}}, MsgText, L"0"},
        {"prompt number", MsgPrompt, {{"txt", 7}}, MsgNone, L"[暂不支持该信息类型]"},
        {"prompt text stays", MsgPrompt, {{"txt", "加入了群"}}, MsgPrompt, L"加入了群"},
    };
    ScopedModelContext context;
    context.installUser(L"me");
    for (const Case& c : cases) {
        CMessage message;
        messageFromJson(QJsonObject{{"id", "m1"}, {"sourceId", "u2"}, {"msgType", c.msgType}, {"message", c.message}},
            &message);
        ASSERT_NE(message.attachment, nullptr) << c.label;
        EXPECT_EQ(message.attachment->kind, c.kind) << c.label;
        EXPECT_EQ(message.attachment->text, c.text) << c.label;
        EXPECT_EQ(message.attachment->keep, 1) << c.label;
        if (c.kind == MsgNone) {
            EXPECT_TRUE(attachToStoredJson(*message.attachment).isEmpty()) << c.label;
        }
    }
}

// A time no message can have (the tours saw 9.9e300 stored as 0 and a
// negative one shown as 1954) is the time the message came; a time of the
// server's, within a day ahead of the local clock, stays as sent.
TEST(AttachmentJson, MessageTimeIsTheServersOrTheTimeItCame)
{
    FixedClock clock(QDateTime::fromMSecsSinceEpoch(1765000000000LL, Qt::UTC));
    ScopedProcessClock pinned(clock);
    const qint64 now = 1765000000000LL;
    const qint64 day = 24LL * 3600 * 1000;
    struct Case {
        const char* label;
        QJsonValue time; // undefined: no "time" key
        qint64 sent;     // -1: none
    };
    const Case cases[] = {
        {"missing", QJsonValue(QJsonValue::Undefined), -1},
        {"null", QJsonValue(), -1},
        {"zero", 0.0, -1},
        {"below one millisecond", 0.9, -1},
        {"negative", -500000000000.0, -1},
        {"huge", 9.9e300, -1},
        {"infinite", std::numeric_limits<double>::infinity(), -1},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), -1},
        {"text NaN", "NaN", -1},
        {"text Infinity", "Infinity", -1},
        {"text of a sane time", "1700000000123", -1},
        {"boolean", true, -1},
        {"far future", 32503680000000.0, -1},
        {"more than a day ahead", static_cast<double>(now + day + 1), -1},
        {"a day ahead", static_cast<double>(now + day), now + day},
        {"sane", 1700000000123.0, 1700000000123},
        {"sane with a fraction", 1700000000999.9, 1700000000999},
        {"early but after the epoch", 5000.0, 5000},
    };
    ScopedModelContext context;
    context.installUser(L"me");
    for (const Case& c : cases) {
        QJsonObject json{{"id", "m1"}, {"sourceId", "u2"}, {"msgType", 2}, {"message", QJsonObject{{"txt", "x"}}}};
        if (!c.time.isUndefined())
            json.insert("time", c.time);
        EXPECT_EQ(sentTime(json, now), c.sent) << c.label;
        CMessage message;
        messageFromJson(json, &message);
        EXPECT_EQ(message.time, c.sent >= 0 ? c.sent : now) << c.label;
    }
}
