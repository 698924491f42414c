/*
 * Pins the action, envelope and result code tables and the way CBusinessBase builds requests and
 * judges replies. Most tests pass small JSON literals or words to static or free functions and
 * compare what comes back. The last test also points the process-wide log at a temporary folder,
 * sends refused replies through checkReply() and reads the files back, so its order matters: set
 * the folder, check, flush, read.
 */
#include "foundation/Log.h"
#include "network/ActionCode.h"
#include "network/BusinessBase.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>

namespace {

// Malformed text gives a null document and so an empty object: a typing error in a literal would
// test the same as "{}".
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(ActionCodeTest, EveryNamedCodeRoundTripsAndNineteenHasNoName)
{
    // The wire words, in code order, as the server knows them.
    const char* names[] = {
        "encryptKey", "newest", "listServer", "ping", "login", "logout", "unbing", "status", "setting",
        "password", "pushCode", "quickReply", "setQuickReply", "unread", "listMessage", "ackMessage",
        "getMessage", "ready", "read", "", "setUnread", "message", "file", "offlineFile", "removeMessage",
        "listUser", "listOnline", "unsubscribe", "listEntrance", "searchUser", "getOrganMd5", "getUserMd5",
        "getUser", "setUser", "modUser", "modHead", "modDepartment", "listLastContact", "removeLastContact",
        "listFreqContact", "listGroup", "createGroup", "queryGroup", "listGroupFile", "modGroup", "setGroup",
        "removeGroup", "quitGroup", "addGroupMember", "removeGroupMember", "addGroupAdmin", "removeGroupAdmin",
        "searchGroupUser", "acceptGroup", "refuseGroup", "listFriend", "addFriend", "acceptFriend",
        "refuseFriend", "removeFriend", "socialCorp", "socialUser", "ownCorp", "cloudFolder", "listCloudFolder",
        "listCloudFile", "pushCloudFile", "media", "inviteMedia", "acceptMedia", "refuseMedia", "closeMedia",
        "P2P", "acceptP2P", "refuseP2P", "closeP2P", "ICEURI", "ICE", "suggestion", "clientConfig", "circle",
        "circleNews", "circleMyNews", "circleMyMessage", "heartbeat", "kick",
    };
    // An ASSERT rather than an EXPECT: with fewer names than codes the loop below would read past
    // the end of the array.
    ASSERT_EQ(sizeof names / sizeof names[0], size_t(kActionCodeCount));
    for (int code = 0; code < kActionCodeCount; ++code) {
        const std::wstring expected = QString::fromLatin1(names[code]).toStdWString();
        EXPECT_EQ(actionName(code), expected) << code;
        // Code 19 has an empty name, and looking up empty text gives None, so this one code cannot
        // make the way back.
        if (code != 19) {
            EXPECT_EQ(static_cast<int>(actionFromName(expected)), code) << names[code];
        }
    }
    // Fixed numbers catch a shift that moves the enum and the name table together, which the loop
    // above would not notice.
    EXPECT_EQ(static_cast<int>(ActionCode::kick), 85);
    EXPECT_EQ(static_cast<int>(ActionCode::clientConfig), 79);
}

TEST(ActionCodeTest, LookUpsAnswerTheirNotFoundValues)
{
    EXPECT_EQ(actionFromName(std::wstring(L"login")), ActionCode::login);
    // Names are matched without regard to case, though actionName() gives back the one spelling in
    // the table.
    EXPECT_EQ(actionFromName(std::wstring(L"LOGIN")), ActionCode::login);
    EXPECT_EQ(actionFromName(QStringLiteral("iceuri")), ActionCode::ICEURI);
    EXPECT_EQ(actionFromName(std::wstring()), ActionCode::None); // never 19
    EXPECT_EQ(actionFromName(std::wstring(L"notAnAction")), ActionCode::None);
    EXPECT_EQ(actionName(19), L"");
    // 86 is one past the last code, kick, and -1 lies below the first: both ends of the range
    // answer with empty text instead of reading outside the table.
    EXPECT_EQ(actionName(86), L"");
    EXPECT_EQ(actionName(-1), L"");
    EXPECT_EQ(actionName(85), L"kick");

    EXPECT_EQ(actionWord(0), L"request");
    EXPECT_EQ(actionWord(1), L"response");
    // Only 0 and 1 have a word; another number gives empty text, just as an unknown word gives
    // EnvelopeAction::other.
    EXPECT_EQ(actionWord(2), L"");
    EXPECT_EQ(actionWordCode(std::wstring(L"Response")), EnvelopeAction::response);
    EXPECT_EQ(actionWordCode(std::wstring(L"REQUEST")), EnvelopeAction::request);
    EXPECT_EQ(actionWordCode(std::wstring()), EnvelopeAction::other);

    EXPECT_EQ(resultCodeFromText(std::wstring(L"7788")), ResultCode::TimeOut);
    EXPECT_EQ(resultCodeFromText(std::wstring(L"0000")), ResultCode::Success);
    EXPECT_EQ(resultCodeFromText(std::wstring(L"0402")), ResultCode::Code0402);
    // Text that matches no known code becomes Unknown, so a caller gets a defined value for
    // whatever the server sends.
    EXPECT_EQ(resultCodeFromText(std::wstring(L"1234")), ResultCode::Unknown);
    EXPECT_EQ(resultCodeFromText(std::wstring()), ResultCode::Unknown);
    // Numbers within the range can lack a text too: 10 and 13 have none although 12 between them
    // has one.
    EXPECT_EQ(resultCodeText(10), L"");
    EXPECT_EQ(resultCodeText(13), L"");
    EXPECT_EQ(resultCodeText(12), L"7788");
    EXPECT_EQ(resultCodeText(8), L"9405");
}

TEST(EnvelopeTest, RequestIdsAreQAndThirtyTwoUpperCaseHexDigits)
{
    const QRegularExpression form(QStringLiteral("^q[0-9A-F]{32}$"));
    std::set<std::wstring> seen;
    for (int i = 0; i < 100; ++i) {
        const std::wstring id = CBusinessBase::newRequestId();
        EXPECT_TRUE(form.match(QString::fromStdWString(id)).hasMatch()) << QString::fromStdWString(id).toStdString();
        seen.insert(id);
    }
    // The set drops duplicates, so a size of 100 means that no id came twice.
    EXPECT_EQ(seen.size(), 100u);

    const QJsonObject envelope = CBusinessBase::makeEnvelope(ActionCode::getUser);
    EXPECT_EQ(envelope.value("type").toString(), QStringLiteral("getUser"));
    EXPECT_EQ(envelope.value("action").toString(), QStringLiteral("request"));
    EXPECT_TRUE(form.match(envelope.value("id").toString()).hasMatch());
    // Exactly type, action and id: a new envelope has no data key until a caller adds one.
    EXPECT_EQ(envelope.size(), 3);
}

TEST(EnvelopeTest, CheckReplyTable)
{
    struct Case
    {
        const char* reply;
        std::wstring expected;
    };
    // The rows show the rules. An empty object has its own text, with two exclamation marks.
    // Otherwise the code must be the string "0000", and a failure gives msg or, without one, the
    // unknown error. Only then does data count, and it must be an object: [1] is an array and so
    // reads as empty. The number 0 is not the string "0000", so its row ends with its msg.
    const Case cases[] = {
        {R"({"code":"0000","data":{}})", L""},
        {R"({"code":"0000"})", L"服务器返回数据为空！"},
        {R"({"code":"0000","data":[1]})", L"服务器返回数据为空！"},
        {R"({})", L"服务器返回数据为空！！"},
        {R"({"code":"0401","msg":"x"})", L"x"},
        {R"({"code":"0401"})", L"未知错误！"},
        {R"({"data":{}})", L"未知错误！"}, // no code is a failure
        {R"({"code":"00000","msg":"five digits"})", L"five digits"},
        {R"({"code":0,"msg":"numeric code"})", L"numeric code"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBusinessBase::checkReply(json(c.reply)), c.expected) << c.reply;
    // replyError() looks at the code alone: the same reply without data is refused by checkReply()
    // in the table above.
    EXPECT_EQ(CBusinessBase::replyError(json(R"({"code":"0000"})")), L"");
}

TEST(EnvelopeTest, ReplyDataIsNullUnlessDataIsAnObject)
{
    // Null means that there is no data object to look in, undefined that the object is there but
    // lacks the key. Callers can tell the two apart only while this difference is kept.
    EXPECT_TRUE(CBusinessBase::replyData(json(R"({"data":5})"), "a").isNull());
    EXPECT_TRUE(CBusinessBase::replyData(json(R"({})"), "a").isNull());
    EXPECT_TRUE(CBusinessBase::replyData(json(R"({"data":{}})"), "a").isUndefined());
    EXPECT_EQ(CBusinessBase::replyData(json(R"({"data":{"a":"v"}})"), "a").toString(), QStringLiteral("v"));
}

TEST(EnvelopeTest, JoinWithCommaConsumesTheList)
{
    // The list is passed by reference and emptied while it is joined, so a caller that still needs
    // the items must copy them first.
    std::list<std::wstring> three{L"a", L"b", L"c"};
    EXPECT_EQ(joinWithComma(three), L"a,b,c");
    EXPECT_TRUE(three.empty());
    std::list<std::wstring> one{L"x"};
    EXPECT_EQ(joinWithComma(one), L"x");
    std::list<std::wstring> none;
    EXPECT_EQ(joinWithComma(none), L"");
    // The comma depends on the position, not on whether the text so far is empty: an empty first
    // item still gives ",b" and not "b".
    std::list<std::wstring> leadingEmpty{L"", L"b"};
    EXPECT_EQ(joinWithComma(leadingEmpty), L",b");
}

// A refused or empty reply is logged by its head (type, id, code, msg) and a
// short beginning of the rest: what people wrote in a message, history or
// last-contact reply never reaches the log, whatever key it travels under,
// and a huge reply or msg adds a short line.
TEST(EnvelopeTest, ARefusedReplyLogsItsHeadAndNoneOfWhatPeopleWrote)
{
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    // The log is shared by the whole process, so the folder has to be set before the first
    // checkReply() call and set again once the files are read.
    processLevelLog().setLogDir(logs.path().toStdWString());
    // One byte per character in UTF-8, so a single unshortened copy would exceed the 6 KB limit at
    // the end many times over.
    const QString huge(300000, QLatin1Char('h'));
    struct Case
    {
        const char* name;
        QJsonObject reply;
        // The text checkReply() must return, whole even for the huge msg; logged lists the parts
        // that must be found in the files.
        std::wstring error;
        QStringList logged;
    };
    // Each private text has its own marker and sits in a different place: under desc, in a nested
    // txt, under content, as a bare string in an array, as data itself, and in a list beside data.
    // A filter that knew only some of the keys would let one through.
    const std::vector<Case> cases = {
        {"message refused",
            QJsonObject{{"type", "message"}, {"action", "response"}, {"id", "q1"}, {"code", "0001"},
                {"msg", "对方不存在"},
                {"data",
                    QJsonObject{{"id", "m1"}, {"targetId", "u2"}, {"desc", "CHAT-ONE"},
                        {"message", QJsonObject{{"txt", "CHAT-TWO"}}}}}},
            L"对方不存在", {"type message", "id q1", "code 0001", "msg 对方不存在", "\"m1\"", "\"u2\""}},
        {"history page refused",
            QJsonObject{{"type", "listMessage"}, {"action", "response"}, {"id", "q2"}, {"code", "0401"},
                {"data",
                    QJsonObject{{"list",
                        QJsonArray{QJsonObject{{"id", "m2"}, {"content", "CHAT-THREE"}, {"sourceName", "Bob"}},
                            "CHAT-FOUR"}}}}},
            L"未知错误！", {"type listMessage", "id q2", "code 0401", "\"m2\""}},
        {"last contacts without data",
            QJsonObject{{"type", "listLastContact"}, {"id", "q3"}, {"code", "0000"}, {"data", "CHAT-FIVE"}},
            L"服务器返回数据为空！", {"type listLastContact", "id q3", "code 0000"}},
        {"message read without data",
            QJsonObject{{"type", "getMessage"}, {"id", "q4"}, {"code", "0000"},
                {"list", QJsonArray{QJsonObject{{"txt", "CHAT-SIX"}}}}},
            L"服务器返回数据为空！", {"type getMessage", "id q4"}},
        {"huge reply",
            QJsonObject{{"type", "listUser"}, {"id", "q5"}, {"code", "0001"}, {"msg", huge},
                {"data", QJsonObject{{"users", huge}}}},
            huge.toStdWString(), {"type listUser", "id q5", "code 0001", "bytes"}},
        {"secret",
            QJsonObject{{"type", "login"}, {"id", "q6"}, {"code", "0001"}, {"msg", "x"},
                {"data", QJsonObject{{"ticket", "TICKET-SECRET"}}}},
            L"x", {"type login", "id q6"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBusinessBase::checkReply(c.reply), c.error) << c.name;
    // The files are read straight from disk below, so lines still waiting to be written must be
    // out first; otherwise the absence checks could pass on an incomplete log.
    flushLogs();
    QString text;
    QDirIterator files(logs.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        text += QString::fromUtf8(file.readAll());
    }
    processLevelLog().setLogDir(std::wstring());
    // The text of all files is searched as one, so it is the distinct ids, q1 to q6, that tie a
    // found part to its case.
    for (const Case& c : cases) {
        for (const QString& part : c.logged)
            EXPECT_TRUE(text.contains(part)) << c.name << ": " << part.toStdString();
    }
    // The last entry is a run of 305 h characters: the log may show a short beginning of the huge
    // msg, but not that much of it. Bob, the name of a sender, must stay out as well.
    const QStringList absent{"CHAT-ONE", "CHAT-TWO", "CHAT-THREE", "CHAT-FOUR", "CHAT-FIVE", "CHAT-SIX",
        "TICKET-SECRET", "Bob", "hhhhh" + QString(300, QLatin1Char('h'))};
    for (const QString& part : absent)
        EXPECT_FALSE(text.contains(part)) << part.left(20).toStdString();
    // Six replies, a few short lines each.
    EXPECT_LT(text.toUtf8().size(), 6 * 1024) << text.left(4000).toStdString();
}
