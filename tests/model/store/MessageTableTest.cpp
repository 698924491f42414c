// The per-conversation message tables: naming, the stored text, paging,
// acknowledgement, search and the continuity mark, on a real database.
#include "StoreTestSupport.h"

#include "foundation/StringUtil.h"
#include "model/AttachmentJson.h"
#include "model/MessageContinuity.h"
#include "model/store/SchemaUpgrade.h"

#include <QJsonObject>

#include <algorithm>
#include <iterator>

namespace {

// Key of the one-to-one conversation most tests write to. SetUp stores a user under this id, so a
// received message can show a peer name on reading.
const std::wstring kPeer = L"peer1";

// What the fixture remembers of each message it stored, so that expected() can work out the right
// page without asking the code under test.
struct Row {
    std::wstring id;
    std::int64_t time;
    int type;
};

// Fixture on top of the store's own: logged in, with one known peer. Its helpers fall into three
// groups: those that store rows, those that compute the ids a query should return, and one that
// reads a raw column past the message reader.
class MessageTableTest : public StoreTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because logIn() and center come from the base fixture.
        // A fatal failure in here keeps the test body from running.
        StoreTest::SetUp();
        logIn();
        CUser peer;
        peer.id = kPeer;
        peer.name = L"Peer One";
        ASSERT_TRUE(center->saveUser(peer));
    }

    // 30 messages one second apart: every fifth a recall, some images, the
    // rest texts; half of them received.
    void storeFixture()
    {
        // i fixes everything about a message: its id is "m" + i, its text "t" + i, its time 1000 *
        // (i + 1) ms and its direction the parity of i. Ascending index is therefore ascending
        // time, which expected() relies on.
        for (int i = 0; i < 30; ++i) {
            // The recall test comes first and wins when both fit: i = 24 satisfies 24 % 5 == 4 and
            // 24 % 7 == 3 and becomes a recall. That leaves six recalls and 24 other messages,
            // three of them images.
            const int type = i % 5 == 4 ? MsgRecall : (i % 7 == 3 ? MsgImage : MsgText);
            CMsgAttachBase* attach = newAttach(type);
            attach->text = L"t" + std::to_wstring(i);
            Row row { L"m" + std::to_wstring(i), 1000LL * (i + 1), type };
            rows.push_back(row);
            ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, row.id, row.time, attach, i % 2 == 1)));
        }
    }

    // Ids of the fixture rows in the half-open index range [from, to), oldest first. Type 0 stands
    // for no filter. Asking for MsgRecall without withRecalls gives an empty list, since the
    // recall condition is tested as well as the type.
    std::vector<std::wstring> expected(int from, int to, bool withRecalls = false, int type = 0) const
    {
        std::vector<std::wstring> ids;
        // Both ends are clamped, so a range reaching outside the stored rows is cut instead of
        // indexing past the vector. The explicit int keeps the signed bound and the unsigned size
        // in one type.
        for (int i = std::max(from, 0); i < std::min<int>(to, rows.size()); ++i) {
            if ((withRecalls || rows[i].type != MsgRecall) && (type == 0 || rows[i].type == type))
                ids.push_back(rows[i].id);
        }
        return ids;
    }

    // The n newest of an ascending list, still ascending: the surplus is erased from the front. A
    // list of n or fewer comes back whole, and without that check end() - n would point before
    // begin().
    static std::vector<std::wstring> lastN(std::vector<std::wstring> ids, size_t n)
    {
        if (ids.size() > n)
            ids.erase(ids.begin(), ids.end() - static_cast<long>(n));
        return ids;
    }

    // Counterpart of lastN for pages that start at the old end: it cuts the tail. The size check
    // matters, as resize() on a shorter list would pad it with empty ids.
    static std::vector<std::wstring> firstN(std::vector<std::wstring> ids, size_t n)
    {
        if (ids.size() > n)
            ids.resize(n);
        return ids;
    }

    // Reads the message column directly, so a test sees what was written and not what the reader
    // makes of it. The id is pasted between quotes in the SQL, so it must not contain an
    // apostrophe itself.
    QString storedText(const std::wstring& id)
    {
        return text(QStringLiteral("select message from ") + CMessageTables::chatTableName(kPeer)
            + QStringLiteral(" where mesSvrId='") + QString::fromStdWString(id) + QStringLiteral("'"));
    }

    // A message of a conversation with its continuity mark.
    struct MarkedRow
    {
        const wchar_t* id;
        std::int64_t time;
        // Goes unchanged into isContinuity. The tests below use 0 for a gap, 1 for a message that
        // follows its predecessor and 2 for one that stands after a hole.
        int continuity;
    };
    // Stores the rows in the order given, as received messages. A failed ASSERT here leaves only
    // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void storeMarked(const std::wstring& conv, const std::vector<MarkedRow>& marked)
    {
        for (const MarkedRow& row : marked) {
            CMessage message = makeMessage(conv, row.id, row.time, textAttach(L"x"), true);
            message.isContinuity = row.continuity;
            ASSERT_TRUE(center->saveMessage(message));
        }
    }

    // Filled by storeFixture() alone; in a test that does not call it, expected() returns nothing.
    std::vector<Row> rows;
};

TEST_F(MessageTableTest, TableNameIsTheLowerCaseMd5OfTheConversationId)
{
    // The digest is the well-known MD5 of "abc", so the expectation does not depend on the code
    // that builds the name.
    EXPECT_EQ(CMessageTables::chatTableName(L"abc"), QStringLiteral("Chat_900150983cd24fb0d6963f7d28e17f72"));
    // Only the hex digits are lower case; the id itself is hashed as it stands. Folding its case
    // first would put two conversations into one table.
    EXPECT_NE(CMessageTables::chatTableName(L"Abc"), CMessageTables::chatTableName(L"abc"));
    // The UTF-8 bytes are hashed: 中 is E4 B8 AD.
    EXPECT_EQ(CMessageTables::chatTableName(L"中"), QStringLiteral("Chat_aed1dfbc31703955e64806b799b67645"));
}

TEST_F(MessageTableTest, PagesKeepAscendingOrderAndNeverExceedTheCount)
{
    storeFixture();
    // One page request and its answer. An empty anchor starts at an end of the conversation: the
    // newest end with before = false, the oldest with before = true. With an anchor, before picks
    // the side of it, and the anchor is left out.
    struct Case {
        const char* name;
        std::wstring anchor;
        bool before;
        int count;
        int type;
        std::vector<std::wstring> ids;
    };
    // Worked from the 24 non-recall messages: the newest 20 drop m0 to m3 and run from m5 to m28,
    // the oldest 20 end at m23. After m10 come m11, m12, m13, m15, m16; before it m3, m5, m6, m7,
    // m8. In each direction the rows nearest the anchor are taken, and the list still ascends.
    const std::vector<Case> cases = {
        { "newest page", L"", false, 20, 0, lastN(expected(0, 30), 20) },
        { "oldest page", L"", true, 20, 0, firstN(expected(0, 30), 20) },
        { "after m10", L"m10", false, 5, 0, firstN(expected(11, 30), 5) },
        { "before m10", L"m10", true, 5, 0, lastN(expected(0, 10), 5) },
        { "images only", L"", false, 20, MsgImage, expected(0, 30, false, MsgImage) },
        { "recalls are excluded first", L"", false, 20, MsgRecall, {} },
        { "absent anchor", L"nope", true, 5, 0, {} },
        { "negative count", L"", false, -1, 0, {} },
    };
    for (const Case& c : cases) {
        std::list<CMessage*> page;
        const bool found = center->getMessagePage(page, kPeer, SessionUser, c.anchor, c.before, c.count, c.type);
        EXPECT_EQ(idsOf(page), c.ids) << c.name;
        // The return value says whether the page holds something: an absent anchor, a negative
        // count and a filter with no match all give false with an empty list.
        EXPECT_EQ(found, !c.ids.empty()) << c.name;
        freeAll(page);
    }

    std::list<CMessage*> older;
    // This call takes the five rows directly before m10 without leaving recalls out, so the answer
    // is m5 to m9, where the page call above gives m3, m5, m6, m7, m8.
    EXPECT_TRUE(center->getMessagesBefore(kPeer, L"m10", SessionUser, 5, older));
    EXPECT_EQ(idsOf(older), lastN(expected(0, 10, true), 5)); // recalls included
    freeAll(older);

    // Paging back from the newest page reaches every non-recall message once.
    std::vector<std::wstring> seen;
    std::list<CMessage*> page;
    // Pages of 7 over 24 messages come as 7, 7, 7 and 3; the fifth request finds nothing older and
    // ends the loop.
    center->getMessagePage(page, kPeer, SessionUser, L"", false, 7, 0);
    while (!page.empty()) {
        std::vector<std::wstring> ids = idsOf(page);
        // The walk goes from new to old while each page ascends, so a page is put in front of what
        // was seen. The result is one ascending list, and a repeat or a skipped row would show in
        // the comparison.
        seen.insert(seen.begin(), ids.begin(), ids.end());
        // The oldest message of the page is the next anchor. Its id is copied because freeAll()
        // gives up the messages before the next request is made.
        const std::wstring anchor = page.front()->id;
        freeAll(page);
        center->getMessagePage(page, kPeer, SessionUser, anchor, true, 7, 0);
    }
    EXPECT_EQ(seen, expected(0, 30));
}

TEST_F(MessageTableTest, AroundAMessageHoldsAtMostTheCount)
{
    storeFixture();
    struct Case {
        int count;
        std::vector<std::wstring> ids;
    };
    // m15 is a text; its neighbours skip the recalls m9, m14 and m19.
    const std::vector<Case> cases = {
        { 10, { L"m8", L"m10", L"m11", L"m12", L"m13", L"m15", L"m16", L"m17", L"m18", L"m20" } },
        { 11, { L"m8", L"m10", L"m11", L"m12", L"m13", L"m15", L"m16", L"m17", L"m18", L"m20" } },
        { 2, { L"m13", L"m15" } },
        { 1, { L"m15" } },
        { 0, {} },
    };
    // The count covers m15 itself. For 10 there are five older rows, m15 and four newer ones; for
    // 2 the single neighbour is the older one; for 11 the answer stays at ten rows, so an odd
    // count is an upper bound and is not filled up.
    for (const Case& c : cases) {
        std::list<CMessage*> around;
        center->getMessagesAround(around, kPeer, SessionUser, L"m15", c.count);
        EXPECT_EQ(idsOf(around), c.ids) << "count " << c.count;
        EXPECT_LE(static_cast<int>(around.size()), std::max(c.count, 0));
        freeAll(around);
    }
}

TEST_F(MessageTableTest, MessagesOfTheSameTimeArePagedWithoutGapsOrRepeats)
{
    // All seven share the time 5000, so time alone cannot place an anchor: comparing with "<"
    // would lose the other rows of that time, and "<=" would return them again. The order of
    // storing has to break the tie.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"s" + std::to_wstring(i), 5000, textAttach(L"x"))));
    std::vector<std::wstring> seen;
    std::list<CMessage*> page;
    // With 3 a page the requests give s4 to s6, s1 to s3, then s0, then nothing. Each page border
    // falls between two messages of the same time.
    center->getMessagePage(page, kPeer, SessionUser, L"", false, 3, 0);
    while (!page.empty()) {
        const std::vector<std::wstring> ids = idsOf(page);
        seen.insert(seen.begin(), ids.begin(), ids.end());
        const std::wstring anchor = page.front()->id;
        freeAll(page);
        center->getMessagePage(page, kPeer, SessionUser, anchor, true, 3, 0);
    }
    EXPECT_EQ(seen, (std::vector<std::wstring> { L"s0", L"s1", L"s2", L"s3", L"s4", L"s5", L"s6" }));

    // And forwards from the oldest.
    std::list<CMessage*> after;
    // The same tie seen from the other side: the rows after s2 are those stored later, although
    // none has a greater time.
    center->getMessagePage(after, kPeer, SessionUser, L"s2", false, 10, 0);
    EXPECT_EQ(idsOf(after), (std::vector<std::wstring> { L"s3", L"s4", L"s5", L"s6" }));
    freeAll(after);
}

// A message stored again (delivered twice, brought back by a pull, its mark
// changed) keeps its place among messages of the same time, and its
// columns take the new values.
TEST_F(MessageTableTest, AMessageStoredAgainKeepsItsPlace)
{
    for (const wchar_t* id : {L"s0", L"s1", L"s2"})
        ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, id, 5000, textAttach(L"x"))));
    // Same id and time as the first s0, but with another text and mark, so the test can tell an
    // updated row from an untouched one.
    CMessage again = makeMessage(kPeer, L"s0", 5000, textAttach(L"y"));
    again.isContinuity = ContinuityGap;
    ASSERT_TRUE(center->saveMessage(again));
    std::list<CMessage*> page;
    center->getMessagePage(page, kPeer, SessionUser, L"", false, 10, 0);
    // If storing again gave s0 a new place among the rows of time 5000, the page would read s1,
    // s2, s0.
    EXPECT_EQ(idsOf(page), (std::vector<std::wstring> { L"s0", L"s1", L"s2" }));
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.front()->isContinuity, ContinuityGap);
    // The key "txt" has no "y" in it, so a hit can only come from the new text.
    EXPECT_NE(storedText(L"s0").indexOf(QLatin1String("y")), -1);
    freeAll(page);
}

TEST_F(MessageTableTest, DayQueryCoversItsDayOnly)
{
    // The query takes its day in seconds while messages are timed in milliseconds. 1700000000 lies
    // 80000 s into a UTC day, so the window starts at the given second and is not moved to
    // midnight.
    const std::int64_t day = 1700000000; // seconds
    const std::int64_t start = day * 1000;
    ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"before", start - 1, textAttach(L"a"))));
    ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"first", start, textAttach(L"b"))));
    ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"recall", start + 5, newAttach(MsgRecall))));
    // The last millisecond inside: a day is 86400000 ms, so start + 86399999 belongs to it.
    ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"last", start + 86399999, textAttach(L"c"))));
    // The first millisecond of the following day. The window includes its start and excludes its
    // end, so a message on the border belongs to one day only.
    ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"next", start + 86400000, textAttach(L"d"))));
    std::list<CMessage*> list;
    EXPECT_TRUE(center->getMessagesByDate(list, kPeer, SessionUser, day, 50, 0));
    EXPECT_EQ(idsOf(list), (std::vector<std::wstring> { L"first", L"last" }));
    freeAll(list);
    // When the count is smaller than the day, the newest rows are kept: of "first" and "last" the
    // later one remains.
    EXPECT_TRUE(center->getMessagesByDate(list, kPeer, SessionUser, day, 1, 0));
    EXPECT_EQ(idsOf(list), (std::vector<std::wstring> { L"last" }));
    freeAll(list);
}

TEST_F(MessageTableTest, KeywordSearchMatchesTextAndTitlesLiterally)
{
    // The attachments are of several kinds because the search has to reach the text of messages,
    // the title of files and the text of prompts alike.
    struct Stored {
        std::wstring id;
        CMsgAttachBase* attach;
    };
    auto* file = new CMsgFile;
    file->text = L"报告_final.pdf";
    const std::vector<Stored> stored = {
        { L"quote", textAttach(L"it's fine") },
        { L"percent", textAttach(L"50% off") },
        { L"five-hundred", textAttach(L"500 off") },
        { L"dq", textAttach(L"say \"hi\" now") },
        { L"file", file },
        { L"prompt", [] { auto* p = new CMsgPrompt; p->text = L"报告 ready"; return p; }() },
        { L"path", textAttach(L"C:\\tmp\\x") },
    };
    // Ascending times in array order make the order of the hits predictable; "OFF", for example,
    // must give "percent" before "five-hundred".
    std::int64_t time = 1;
    for (const Stored& s : stored)
        ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, s.id, time++, s.attach)));

    struct Case {
        std::wstring keyword;
        std::vector<std::wstring> ids;
    };
    // The keyword is a piece of text and not a pattern. Used as a raw LIKE pattern, "50%" would
    // also find "500 off" and "_" would find every message that has a character. The single
    // backslash must find "path" alone: JSON writes the quotes of "dq" as \", so a match on the
    // stored JSON would return that row too.
    const std::vector<Case> cases = {
        { L"'s", { L"quote" } },
        { L"50%", { L"percent" } },
        { L"OFF", { L"percent", L"five-hundred" } }, // LIKE ignores ASCII case
        { L"\"hi\"", { L"dq" } },
        { L"_final", { L"file" } },
        { L"_", { L"file" } },
        { L"\\", { L"path" } }, // the escape character itself
        { L"\\tmp\\", { L"path" } },
        { L"报告", { L"file", L"prompt" } },
        { L"nothing", {} },
    };
    for (const Case& c : cases) {
        std::list<CMessage*> found;
        center->searchMessages(found, kPeer, c.keyword, 10);
        // The keyword is turned into a narrow string for the failure message, because the test
        // stream does not print wide strings as text.
        EXPECT_EQ(idsOf(found), c.ids) << QString::fromStdWString(c.keyword).toStdString();
        // The search is given no session kind, so the messages it returns must carry the right one
        // by themselves.
        for (const CMessage* m : found)
            EXPECT_EQ(m->belong, SessionUser);
        freeAll(found);
    }
}

TEST_F(MessageTableTest, StoredTextCarriesTheGroupSenderAndReadsBackWhole)
{
    const std::wstring group = L"g1";
    CGroup g;
    g.id = group;
    g.name = L"The Group";
    // The group must be stored for its name to be there when messages are read: targetName is
    // expected to be "The Group", which no message here sets.
    ASSERT_TRUE(center->saveGroup(g, -1));

    // Names that contain the separators of the stored form id@name:{json}. "x@y" is stored as
    // u7@x@y:{...}, so the id has to end at the first "@"; "a:{b}" is stored as u7@a:{b}:{...},
    // where cutting at the first ":{" would leave the name "a" and broken JSON.
    const std::vector<std::wstring> names = { L"Li", L"Li: the second", L"a:{b}", L"x@y" };
    int n = 0;
    for (const std::wstring& name : names) {
        // n is raised here, so the next line stores g0 at time 1, g1 at time 2 and so on.
        const std::wstring id = L"g" + std::to_wstring(n++);
        CMessage m = makeMessage(group, id, n, textAttach(L"hello: {world}"), true, SessionGroup);
        m.sourceId = L"u7";
        m.sourceName = name;
        ASSERT_TRUE(center->saveMessage(m));

        CMessage read;
        ASSERT_TRUE(center->getMessage(group, id, SessionGroup, read));
        // Sender id and name come back from the prefix of the stored text, while the target is the
        // group itself.
        EXPECT_EQ(read.sourceId, L"u7");
        EXPECT_EQ(read.sourceName, name);
        EXPECT_EQ(read.targetId, group);
        EXPECT_EQ(read.targetName, L"The Group");
        ASSERT_NE(read.attachment, nullptr);
        // The text has a colon and braces of its own, and they must survive the cut between prefix
        // and JSON.
        EXPECT_EQ(read.attachment->text, L"hello: {world}");
    }
    EXPECT_EQ(text(QStringLiteral("select message from ") + CMessageTables::chatTableName(group)
                  + QStringLiteral(" where mesSvrId='g0'")),
        QStringLiteral("u7@Li:{\"txt\":\"hello: {world}\"}"));

    // Sent by the logged-in user: no prefix, and the user is the sender.
    CMessage mine = makeMessage(group, L"mine", 99, textAttach(L"x:y"), false, SessionGroup);
    // The colon in "x:y" lies inside the JSON. As the row has no sender prefix, the reader must
    // not take what stands before it for one.
    ASSERT_TRUE(center->saveMessage(mine));
    EXPECT_EQ(text(QStringLiteral("select message from ") + CMessageTables::chatTableName(group)
                  + QStringLiteral(" where mesSvrId='mine'")),
        QStringLiteral("{\"txt\":\"x:y\"}"));
    CMessage read;
    ASSERT_TRUE(center->getMessage(group, L"mine", SessionGroup, read));
    EXPECT_EQ(read.sourceId, L"me");
    EXPECT_EQ(read.sourceName, L"Me");

    // A text that starts with "{" is never split.
    std::wstring id = L"keep";
    std::wstring name = L"keep";
    std::wstring json;
    // The id goes in with a value and must come out with it, so for a text without a prefix the
    // caller's own sender id stays in force. The whole input is handed over as JSON.
    CMessageTables::splitSender(L"{\"txt\":\"a:b\"}", id, name, json);
    EXPECT_EQ(id, L"keep");
    EXPECT_EQ(json, L"{\"txt\":\"a:b\"}");
}

TEST_F(MessageTableTest, OneToOneRowsNameBothSidesAndKeepTheirColumns)
{
    // A position is a good probe for the columns: its text goes into the JSON, its picture path
    // into a column of its own, and its attachment id is in neither.
    auto* position = new CMsgPosition;
    position->text = L"Somewhere";
    position->attachPath = L"/tmp/map.png";
    CMessage received = makeMessage(kPeer, L"r1", 10, position, true);
    received.isContinuity = 1;
    received.callback = 1;
    ASSERT_TRUE(center->saveMessage(received));
    // Stored again with the same id: one row, the second version.
    received.status = MessageRead;
    ASSERT_TRUE(center->saveMessage(received));
    // A second row would mean that storing inserts without regard to the id. The status checked
    // below shows that the later version won.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ") + CMessageTables::chatTableName(kPeer)), 1);

    CMessage read;
    ASSERT_TRUE(center->getMessage(kPeer, L"r1", SessionUser, read));
    // For a received message the peer is the source and the logged-in user the target. Both names
    // are looked up when reading, from the user saved in SetUp and from the login.
    EXPECT_EQ(read.sourceId, kPeer);
    EXPECT_EQ(read.sourceName, L"Peer One");
    EXPECT_EQ(read.targetId, L"me");
    EXPECT_EQ(read.targetName, L"Me");
    EXPECT_EQ(read.status, MessageRead);
    EXPECT_EQ(read.isContinuity, 1);
    EXPECT_EQ(read.callback, 1);
    // The direction is a column as well: makeMessage was told "received", and that reads back as
    // des 1.
    EXPECT_EQ(read.des, 1);
    ASSERT_NE(read.attachment, nullptr);
    EXPECT_EQ(read.attachment->kind, MsgPosition);
    EXPECT_EQ(read.attachment->attachId, L"r1"); // a position's picture is named by the message
    EXPECT_EQ(read.attachment->attachPath, L"/tmp/map.png");
    EXPECT_EQ(read.attachment->text, L"Somewhere");
}

TEST_F(MessageTableTest, AcknowledgementReplacesTheLocalIdAndClearsTheLocalMark)
{
    const QString table = CMessageTables::chatTableName(kPeer);
    // Two unsent messages, so that each update below can be seen to touch the row it names and
    // leave the other alone.
    CMessage sent = makeMessage(kPeer, L"q-local", 100, textAttach(L"hi"));
    sent.status = MessageSending;
    sent.isLocal = 1;
    ASSERT_TRUE(center->saveMessage(sent));
    CMessage other = makeMessage(kPeer, L"q-other", 101, textAttach(L"yo"));
    other.status = MessageSending;
    other.isLocal = 1;
    ASSERT_TRUE(center->saveMessage(other));

    // Status 1 keeps the local mark; status 2 clears it.
    ASSERT_TRUE(center->updateMessageId(kPeer, L"q-local", L"s-1", 200, MessageSending));
    EXPECT_EQ(scalar(QStringLiteral("select isLocal from ") + table + QStringLiteral(" where mesSvrId='s-1'")), 1);
    // The second step starts from the id the first one gave. Each call replaces id, time and
    // status together, and the local mark falls only with the acknowledged status.
    ASSERT_TRUE(center->updateMessageId(kPeer, L"s-1", L"s-2", 300, MessageAcked));
    EXPECT_EQ(scalar(QStringLiteral("select isLocal from ") + table + QStringLiteral(" where mesSvrId='s-2'")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select time from ") + table + QStringLiteral(" where mesSvrId='s-2'")), 300);
    // The row was renamed and not copied: the id it was first stored under is gone.
    EXPECT_FALSE(center->hasMessage(kPeer, L"q-local"));
    EXPECT_TRUE(center->hasMessage(kPeer, L"s-2"));

    CMessage last;
    // q-other is still marked local here and does not count as a server message, which leaves s-2.
    ASSERT_TRUE(center->getLastServerMessage(kPeer, SessionUser, last));
    EXPECT_EQ(last.id, L"s-2");
    ASSERT_TRUE(center->getLastMessage(kPeer, SessionUser, last));
    // This holds because the acknowledgement also moved the time. With its first time of 100, s-2
    // would be older than q-other at 101.
    EXPECT_EQ(last.id, L"s-2"); // newest by time (300 > 101)

    // A plain status update follows the same rule as the id update: acknowledged means no longer
    // local.
    ASSERT_TRUE(center->updateMessageStatus(kPeer, L"q-other", MessageAcked));
    EXPECT_EQ(scalar(QStringLiteral("select isLocal from ") + table + QStringLiteral(" where mesSvrId='q-other'")), 0);
    // These two updates each change one column of the row, so the message read afterwards must
    // show both at once.
    ASSERT_TRUE(center->updateContinuity(kPeer, L"q-other", true));
    ASSERT_TRUE(center->updateAttachPath(kPeer, L"q-other", L"/x/y.png"));
    CMessage read;
    ASSERT_TRUE(center->getMessage(kPeer, L"q-other", SessionUser, read));
    EXPECT_EQ(read.isContinuity, 1);
    EXPECT_EQ(read.attachment->attachPath, L"/x/y.png");
    ASSERT_TRUE(center->updateContinuity(kPeer, L"q-other", false));
    EXPECT_EQ(scalar(QStringLiteral("select isContinuity from ") + table + QStringLiteral(" where mesSvrId='q-other'")), 0);

    // An update of an id that is not stored succeeds and changes nothing.
    EXPECT_TRUE(center->updateMessageStatus(kPeer, L"absent", MessageRead));
    EXPECT_TRUE(center->deleteMessage(kPeer, L"q-other"));
    EXPECT_FALSE(center->hasMessage(kPeer, L"q-other"));
    // Checked at the end so that it covers the whole sequence, the update of the absent id
    // included: finding no row is not an error.
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MessageTableTest, RemoteAssistancePasswordIsNotStored)
{
    auto* remote = new CMsgRemoteControl;
    remote->action = 1;
    remote->nnsid = L"session-9";
    remote->nnspw = L"s3cret-pw";
    ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"rc", 5, remote, true)));
    // Looks at the raw column, since an empty password on reading alone could also mean that the
    // reader drops it.
    EXPECT_FALSE(storedText(L"rc").contains(QStringLiteral("s3cret")));
    CMessage read;
    ASSERT_TRUE(center->getMessage(kPeer, L"rc", SessionUser, read));
    auto* back = dynamic_cast<CMsgRemoteControl*>(read.attachment);
    ASSERT_NE(back, nullptr);
    // The session id has to survive, so the password is left out by itself and not together with
    // the rest of the content.
    EXPECT_EQ(back->nnsid, L"session-9");
    EXPECT_EQ(back->nnspw, L"");
}

TEST_F(MessageTableTest, ImageNeighboursSkipOtherKinds)
{
    storeFixture(); // images at 3, 10 and 17 (24 is a recall)
    CMessage image;
    // The flag true asks for the older neighbour and false for the newer one. The anchor m12 is a
    // text, so it need not be an image itself.
    ASSERT_TRUE(center->getNeighbourImage(kPeer, L"m12", SessionUser, true, image));
    EXPECT_EQ(image.id, L"m10");
    ASSERT_TRUE(center->getNeighbourImage(kPeer, L"m12", SessionUser, false, image));
    EXPECT_EQ(image.id, L"m17");
    // The oldest image is m3, so nothing lies before m2. An absent anchor likewise has no
    // neighbour, and the call does not fall back to an end of the conversation.
    EXPECT_FALSE(center->getNeighbourImage(kPeer, L"m2", SessionUser, true, image));
    EXPECT_FALSE(center->getNeighbourImage(kPeer, L"absent", SessionUser, false, image));
}

TEST_F(MessageTableTest, QueriesOnAConversationNeverStoredFindNothingWithoutFailing)
{
    std::list<CMessage*> list;
    // No message was saved for this id, so its table does not exist. The query has to notice that
    // and answer "nothing" without a reported database failure.
    EXPECT_FALSE(center->getMessagePage(list, L"stranger", SessionUser, L"", false, 20, 0));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    CMessage out;
    // A marker value: when nothing is found, the output message must be left as the caller passed
    // it.
    out.id = L"untouched";
    EXPECT_FALSE(center->getLastMessage(L"stranger", SessionUser, out));
    EXPECT_EQ(out.id, L"untouched");
}

} // namespace

TEST_F(MessageTableTest, StoredTextsReadBackAsTheJsonReaderReadsThem)
{
    // Stored texts of text messages as other writers may have left them:
    // the page call must read each exactly as parsing the JSON does.
    const std::string stored[] = {
        R"({"txt":"plain ascii"})",
        "{\"txt\":\"\xE4\xB8\xAD\xE6\x96\x87 and \xF0\x9F\x98\x80\"}",
        R"({"txt":"say \"hi\" \\ \u4e2d\n"})",
        R"({"txt":""})",
        R"({"txt":"a","font":"x"})",
        R"({"txt":5})",
        "{\"txt\":\"bad \xC3\x28 byte\"}",
        "{\"txt\":\"overlong \xC0\xAF\"}",
        "{\"txt\":\"tab\tinside\"}",
        "{\"txt\":\"nonchars \xEF\xBF\xBF \xEF\xBF\xBE \xEF\xB7\x90 del \x7F bom \xEF\xBB\xBF\"}",
        "{\"txt\":\"surrogate \xED\xA0\x80\"}",
        "{\"txt\":\"past the last \xF4\x90\x80\x80\"}",
        "{\"txt\":\"last \xF4\x8F\xBF\xBF cut \xE4\xB8\"}",
        R"({"txt":"slash \/ and \u0000"})",
        R"({"txt": "space before"})",
        R"({"txt":"unterminated)",
        R"(not json)",
    };
    const QString table = CMessageTables::chatTableName(kPeer);
    // The table is normally made when a message is saved. These rows go in by SQL, because saving
    // would write well-formed JSON, so the table has to be created by hand first.
    ASSERT_TRUE(center->store().messages.createChatTable(table));
    int i = 0;
    for (const std::string& text : stored) {
        CSqlStatement st(QStringLiteral("insert into ") + table
            + QStringLiteral(" (mesSvrId,time,message,status,type,des,attachPath,isContinuity,isLocal,callback)"
                             " values (:id,:time,:message,2,2,1,'',0,0,0)"));
        // The id uses i before the time line raises it, so these two lines must stay in this
        // order.
        st.bindText("id", "s" + std::to_string(i));
        // Rising times make the page come back in array order, which the comparison below depends
        // on.
        st.bindInt64("time", 100 + i++);
        st.bindText("message", text);
        ASSERT_TRUE(center->store().db.execSql(st));
    }
    std::list<CMessage*> page;
    center->getMessagePage(page, kPeer, SessionUser, L"", false, 50, 0);
    // A fatal check, because the loop below steps through page and array side by side and would
    // run past the end of a shorter page. The 50 asked for exceeds the 17 rows.
    ASSERT_EQ(page.size(), std::size(stored));
    auto it = page.begin();
    for (const std::string& text : stored) {
        const QJsonObject object = parseJsonObjectUtf8(text);
        // The reference result, built by the general parser from the same bytes. Its kind need not
        // be MsgText: a text with nothing to show becomes another kind, so kinds are compared as
        // well. The object belongs to the test and is freed below.
        CMsgAttachBase* expected = attachFromJson(object, MsgText);
        ASSERT_NE((*it)->attachment, nullptr);
        EXPECT_EQ((*it)->attachment->kind, expected->kind) << text;
        EXPECT_EQ((*it)->attachment->text, expected->text) << text;
        // A text with nothing to show reads as a message that cannot be
        // shown (rows an older client stored from a mistyped "txt" too).
        EXPECT_FALSE((*it)->attachment->kind == MsgText && (*it)->attachment->text.empty()) << text;
        deleteAttach(expected);
        ++it;
    }
    freeAll(page);
}

TEST_F(MessageTableTest, StoredAttachmentsReadBackAsTheJsonReaderReadsThem)
{
    // Pictures, voices, files and positions as this client writes them and
    // in forms other writers may have left: the page call must read every
    // field exactly as parsing the JSON and reading the attachment does.
    struct Stored {
        // Written into the type column and also passed to attachFromJson, so both sides read the
        // same text as the same kind.
        int type;
        std::string text;
    };
    // The image rows go through the ways a number can be odd: 2147483648 is one more than a 32-bit
    // int holds, -2147483648 just fits, 1.5 is no integer, "20480" is a string, and 007 is not
    // valid JSON at all. Others cover a repeated key, text after the object, spaces, and values of
    // the wrong type.
    const Stored stored[] = {
        {MsgImage, R"({"attachExt":"png","attachId":"img1","length":20480,"thumbh":120,"thumbw":160})"},
        {MsgImage, R"({"attachId":"img2","length":-5,"thumbw":2147483648,"thumbh":-2147483648})"},
        {MsgImage, R"({"attachId":"img3","length":1.5,"thumbw":1e3})"},
        {MsgImage, R"({"attachId":"img4","length":"20480","thumbw":true,"thumbh":null})"},
        {MsgImage, R"({"attachId":"a","attachId":"b"})"},
        {MsgImage, R"({"attachId":"i\"d","attachExt":"\u0070ng"})"},
        {MsgImage, R"({"attachId":"img5","length":007})"},
        {MsgImage, R"({"attachId":"img6","length":123456789012345678})"},
        {MsgImage, R"({"attachId":"img7"} trailing)"},
        {MsgImage, R"({ "attachId" : "img8" })"},
        {MsgImage, "{\"attachId\":\"bad \xC3\x28\",\"attachExt\":\"jpg\"}"},
        {MsgImage, "{\"attachId\":\"tab\there\"}"},
        {MsgImage, R"({})"},
        {MsgImage, R"({"attachId":{"x":1}})"},
        // Members that are not read must still be JSON the reader accepts.
        {MsgImage, "{\"attachId\":\"img9\",\"note\":\"bad \xC3\x28\"}"},
        {MsgImage, "{\"attachId\":\"img10\",\"n\xC3\x28\":1}"},
        {MsgImage, "{\"attachId\":\"img11\",\"note\":\"a\x01\x62\"}"},
        {MsgImage, "{\"attachId\":\"img12\",\"n\x01\":1}"},
        {MsgAudio, R"({"attachExt":"amr","attachId":"v1","length":3000,"voicelength":7})"},
        {MsgAudio, R"({"attachId":"v2","voicelength":-0})"},
        {MsgFile, "{\"attachExt\":\"pdf\",\"attachId\":\"f1\",\"isGroupFile\":false,\"isOnline\":true,"
                  "\"length\":99,\"md5\":\"abc\",\"title\":\"\xE6\x8A\xA5\xE5\x91\x8A.pdf\"}"},
        {MsgFile, R"({"attachId":"f2","isOnline":1,"isGroupFile":"true","title":"a\\b"})"},
        {MsgFile, R"({"attachId":7,"isOnline":1,"isGroupFile":"true","length":true,"title":false})"},
        {MsgPosition, R"({"address":"Main St 1","la":"31.2","lo":"121.5"})"},
        {MsgPosition, R"({"address":"x","la":31.2,"lo":121})"},
    };
    const QString table = CMessageTables::chatTableName(kPeer);
    ASSERT_TRUE(center->store().messages.createChatTable(table));
    int i = 0;
    for (const Stored& row : stored) {
        CSqlStatement st(QStringLiteral("insert into ") + table
            + QStringLiteral(" (mesSvrId,time,message,status,type,des,attachPath,isContinuity,isLocal,callback)"
                             " values (:id,:time,:message,2,:type,1,'',0,0,0)"));
        st.bindText("id", "a" + std::to_string(i));
        st.bindInt64("time", 100 + i++);
        st.bindText("message", row.text);
        // The one value that differs in kind from row to row; the remaining columns are fixed, so
        // a difference on reading must come from the text.
        st.bindInt("type", row.type);
        ASSERT_TRUE(center->store().db.execSql(st));
    }
    std::list<CMessage*> page;
    center->getMessagePage(page, kPeer, SessionUser, L"", false, 50, 0);
    ASSERT_EQ(page.size(), std::size(stored));
    auto it = page.begin();
    for (const Stored& row : stored) {
        CMsgAttachBase* expected = attachFromJson(parseJsonObjectUtf8(row.text), row.type);
        const CMsgAttachBase* read = (*it)->attachment;
        ++it;
        ASSERT_NE(read, nullptr) << row.text;
        EXPECT_EQ(read->kind, expected->kind) << row.text;
        EXPECT_EQ(read->attachExt, expected->attachExt) << row.text;
        EXPECT_EQ(read->text, expected->text) << row.text;
        EXPECT_EQ(read->md5, expected->md5) << row.text;
        EXPECT_EQ(read->length, expected->length) << row.text;
        // Positions are left out of the attachId comparison: the page sets that id from the
        // message, such as "a23", while the attachment parsed from JSON alone knows no message.
        if (row.type == MsgPosition) {
            // A position's picture is named by its message.
            const auto* p = dynamic_cast<const CMsgPosition*>(read);
            const auto* e = dynamic_cast<const CMsgPosition*>(expected);
            ASSERT_TRUE(p && e) << row.text;
            EXPECT_EQ(p->lo, e->lo) << row.text;
            EXPECT_EQ(p->la, e->la) << row.text;
        } else {
            EXPECT_EQ(read->attachId, expected->attachId) << row.text;
        }
        // The concrete type of the expected attachment selects which extra fields to compare. The
        // read one must then have the same type, or the check fails before its fields are touched.
        if (const auto* e = dynamic_cast<const CMsgImg*>(expected)) {
            const auto* p = dynamic_cast<const CMsgImg*>(read);
            ASSERT_NE(p, nullptr) << row.text;
            EXPECT_EQ(p->thumbw, e->thumbw) << row.text;
            EXPECT_EQ(p->thumbh, e->thumbh) << row.text;
        }
        if (const auto* e = dynamic_cast<const CMsgAudio*>(expected)) {
            const auto* p = dynamic_cast<const CMsgAudio*>(read);
            ASSERT_NE(p, nullptr) << row.text;
            EXPECT_EQ(p->voicelength, e->voicelength) << row.text;
        }
        if (const auto* e = dynamic_cast<const CMsgFile*>(expected)) {
            const auto* p = dynamic_cast<const CMsgFile*>(read);
            ASSERT_NE(p, nullptr) << row.text;
            EXPECT_EQ(p->isOnline, e->isOnline) << row.text;
            EXPECT_EQ(p->isGroupFile, e->isGroupFile) << row.text;
        }
        deleteAttach(expected);
    }
    freeAll(page);
}

TEST_F(MessageTableTest, PagesNameThePeerAsStoredNow)
{
    // The peer's name read for one page stands only while nothing is written:
    // a rename, by this connection or by another one, shows on the next page.
    ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"n1", 10, newAttach(MsgText), true)));
    auto peerNameOnPage = [&] {
        std::list<CMessage*> page;
        center->getMessagePage(page, kPeer, SessionUser, L"", false, 10, 0);
        const std::wstring name = page.empty() ? L"<none>" : page.front()->sourceName;
        freeAll(page);
        return name;
    };
    EXPECT_EQ(peerNameOnPage(), L"Peer One");
    // Asked twice with no write in between: the second answer may come from a remembered name and
    // must be the same.
    EXPECT_EQ(peerNameOnPage(), L"Peer One");

    CUser renamed;
    renamed.id = kPeer;
    renamed.name = L"Peer Renamed";
    ASSERT_TRUE(center->saveUser(renamed));
    EXPECT_EQ(peerNameOnPage(), L"Peer Renamed");

    {
        CLocalDatabase other;
        // A second connection to the same database file. Its write does not pass through center,
        // so a remembered name that is dropped only in saveUser() would still show "Peer Renamed"
        // afterwards.
        ASSERT_TRUE(other.open(center->store().db.path()));
        CSqlStatement st("update Users set name=:name where id=:id");
        st.bindText("name", std::wstring(L"Peer Elsewhere"));
        st.bindText("id", kPeer);
        ASSERT_TRUE(other.execSql(st));
    }
    EXPECT_EQ(peerNameOnPage(), L"Peer Elsewhere");

    // A name read inside a batch that is then rolled back was never stored.
    ASSERT_TRUE(center->beginTransaction());
    renamed.name = L"Peer Undone";
    ASSERT_TRUE(center->saveUser(renamed));
    // This read is needed for the next check: it makes the unsaved name known, so that the
    // rollback has something to undo.
    EXPECT_EQ(peerNameOnPage(), L"Peer Undone");
    ASSERT_TRUE(center->rollbackTransaction());
    EXPECT_EQ(peerNameOnPage(), L"Peer Elsewhere");

    // Gone from the users: the conversation reads as a group's.
    ASSERT_TRUE(center->store().db.execSql("delete from Users"));
    EXPECT_EQ(peerNameOnPage(), L"");
}

// Where the history pull after login resumes: below the newest gap mark that
// has held messages under it (the gap opening a conversation fills), else at
// the newest acknowledged message.
TEST_F(MessageTableTest, ResumeMessageIsTheNewestBelowTheNewestInnerGap)
{
    // Differs from the Row of the fixture, which it hides in this test: it carries the continuity
    // value and whether the message is still unsent.
    struct Row
    {
        const wchar_t* id;
        std::int64_t time;
        int continuity;
        bool local;
    };
    struct Case
    {
        const char* name;
        std::vector<Row> rows;
        const wchar_t* resume; // null: none
        const wchar_t* gap;    // null: none
    };
    // In "two gaps" both b and d have older messages, and the newer one counts: the gap is d and
    // the pull resumes at c, directly below it. In the oldest-marked case a has nothing below it,
    // so its mark is no inner gap and the newest message b is the answer.
    const std::vector<Case> cases{
        {"nothing held", {}, nullptr, nullptr},
        {"no gap", {{L"a", 100, 1, false}, {L"b", 200, 1, false}}, L"b", nullptr},
        {"the oldest marked only", {{L"a", 100, 0, false}, {L"b", 200, 1, false}}, L"b", nullptr},
        {"one gap", {{L"a", 100, 1, false}, {L"b", 200, 0, false}, {L"c", 300, 1, false}}, L"a", L"b"},
        {"two gaps", {{L"a", 100, 1, false}, {L"b", 200, 0, false}, {L"c", 300, 1, false}, {L"d", 400, 0, false},
                         {L"e", 500, 1, false}},
            L"c", L"d"},
        {"unsent rows neither resume nor mark", {{L"a", 100, 1, false}, {L"l1", 150, 0, true}, {L"l2", 600, 1, true}},
            L"a", nullptr},
    };
    for (const Case& c : cases) {
        // The position in the table gives each case a conversation of its own, such as resume-3,
        // so rows of one case cannot affect another.
        const std::wstring conv = L"resume-" + std::to_wstring(&c - cases.data());
        for (const Row& row : c.rows) {
            CMessage message = makeMessage(conv, row.id, row.time, textAttach(L"x"), true);
            message.isContinuity = row.continuity;
            if (row.local) {
                message.isLocal = 1;
                message.status = MessageSending;
            }
            ASSERT_TRUE(center->saveMessage(message));
        }
        CMessage resume;
        const bool found = center->getResumeMessage(conv, SessionUser, resume);
        EXPECT_EQ(found, c.resume != nullptr) << c.name;
        // Both conditions are needed: comparing the id with a null pointer would be undefined, and
        // a wrong "found" has already been reported above.
        if (found && c.resume) {
            EXPECT_EQ(resume.id, c.resume) << c.name;
        }
        CMessage gap;
        CMessage below;
        const bool inner = center->getInnerGap(conv, SessionUser, gap, below);
        EXPECT_EQ(inner, c.gap != nullptr) << c.name;
        if (inner && c.gap) {
            EXPECT_EQ(gap.id, c.gap) << c.name;
            // The two calls have to agree: where there is an inner gap, the message below it is
            // the one to resume from.
            EXPECT_EQ(below.id, c.resume) << c.name;
        }
    }
}

// Deleting the message that follows a hole (a recall, a burn, the user's
// delete) keeps the hole: its mark moves to the next newer message, or with
// none to the side table, until a pull that filled the hole clears the
// marks from its floor up.
TEST_F(MessageTableTest, AHoleOutlivesTheDeleteOfItsMarkedMessageUntilAFillClearsIt)
{
    struct Case
    {
        const char* name;
        std::vector<MarkedRow> rows;
        const wchar_t* deleted;
        const wchar_t* carrier;  // the row that carries the mark after; null: the side table or none
        std::int64_t markTime;   // -1: no hole left
    };
    // When a row takes over the mark, the hole moves to that row's time: deleting h at 200 makes n
    // carry it at 300, and m at 400 stays as it was. Kept aside, it retains the time of the
    // deleted message, 200. In the last case b has the value 0, which does not count as a hole
    // mark.
    const std::vector<Case> cases{
        {"the next newer row carries it", {{L"a", 100, 1}, {L"h", 200, 2}, {L"n", 300, 1}, {L"m", 400, 1}}, L"h",
            L"n", 300},
        {"a newer row of the same time", {{L"a", 100, 1}, {L"h", 200, 2}, {L"s", 200, 1}}, L"h", L"s", 200},
        {"the newest message: kept aside", {{L"a", 100, 1}, {L"h", 200, 2}}, L"h", nullptr, 200},
        {"the only message: kept aside", {{L"h", 200, 2}}, L"h", nullptr, 200},
        {"a row without the mark", {{L"a", 100, 1}, {L"b", 200, 0}, {L"c", 300, 1}}, L"c", nullptr, -1},
    };
    for (const Case& c : cases) {
        const std::wstring conv = L"hole-" + std::to_wstring(&c - cases.data());
        ASSERT_NO_FATAL_FAILURE(storeMarked(conv, c.rows));
        ASSERT_TRUE(center->deleteMessage(conv, c.deleted)) << c.name;
        EXPECT_FALSE(center->hasMessage(conv, c.deleted)) << c.name;
        // A message stored later (the recall's notice) changes nothing.
        ASSERT_TRUE(center->saveMessage(makeMessage(conv, L"later", 900, textAttach(L"x"), true)));
        // Preset so that the comparison below also proves that the output is left alone when no
        // mark is found.
        std::int64_t markTime = -1;
        EXPECT_EQ(center->getOldestHoleMark(conv, markTime), c.markTime >= 0) << c.name;
        EXPECT_EQ(markTime, c.markTime) << c.name;
        if (c.carrier) {
            CMessage carrier;
            ASSERT_TRUE(center->getMessage(conv, c.carrier, SessionUser, carrier)) << c.name;
            EXPECT_EQ(carrier.isContinuity, ContinuityAfterHole) << c.name;
        }
        if (c.markTime < 0)
            continue;
        // A fill whose floor lies above the mark leaves it; one from the
        // mark's time clears it.
        HoleMarkSet known;
        // Taken after the delete, so the set holds the mark in its new place, on the carrier or
        // aside. Clearing spares marks outside this set.
        ASSERT_TRUE(center->getHoleMarks(conv, known));
        ASSERT_TRUE(center->clearHoleMarks(conv, c.markTime + 1, known));
        EXPECT_TRUE(center->getOldestHoleMark(conv, markTime)) << c.name;
        // The floor is inclusive: a mark at exactly this time is cleared, while a floor one
        // millisecond higher left it in place.
        ASSERT_TRUE(center->clearHoleMarks(conv, c.markTime, known));
        EXPECT_FALSE(center->getOldestHoleMark(conv, markTime)) << c.name;
        if (c.carrier) {
            CMessage carrier;
            ASSERT_TRUE(center->getMessage(conv, c.carrier, SessionUser, carrier)) << c.name;
            EXPECT_EQ(carrier.isContinuity, ContinuityFollows) << c.name;
        }
    }
}

// A fill clears the hole marks it knew when it began, not one made while it
// ran (a write that failed meanwhile): that hole's messages may lie above
// what the fill pulled, and its mark stays for the next pull, on a message
// or kept aside after its message was deleted.
TEST_F(MessageTableTest, AFillClearsOnlyTheHoleMarksItKnewWhenItBegan)
{
    struct Case
    {
        const char* name;
        std::vector<MarkedRow> before;      // stored when the fill begins
        const wchar_t* deletedBefore;    // then deleted (its mark kept aside); null: none
        std::vector<MarkedRow> meanwhile;   // stored while it runs
        const wchar_t* deletedMeanwhile; // null: none
        std::int64_t markLeft;           // the oldest mark after the fill; -1: none
    };
    // In the second case n arrives with a mark and is deleted while the fill runs, so its mark is
    // kept aside, yet it is still unknown to the fill and stays. In the third, h was deleted
    // before, so its mark is known although no message carries it, and it goes.
    const std::vector<Case> cases{
        {"a known mark goes, a new one stays", {{L"a", 100, 1}, {L"h", 200, 2}}, nullptr, {{L"n", 300, 2}}, nullptr,
            300},
        {"a new mark kept aside stays", {{L"a", 100, 1}}, nullptr, {{L"n", 300, 2}}, L"n", 300},
        {"a known kept mark goes, a new one stays", {{L"a", 100, 1}, {L"h", 200, 2}}, L"h", {{L"n", 300, 2}}, nullptr,
            300},
        {"only known marks", {{L"a", 100, 1}, {L"h", 200, 2}, {L"k", 250, 2}}, nullptr, {{L"n", 300, 1}}, nullptr, -1},
    };
    for (const Case& c : cases) {
        const std::wstring conv = L"fill-" + std::to_wstring(&c - cases.data());
        ASSERT_NO_FATAL_FAILURE(storeMarked(conv, c.before));
        if (c.deletedBefore) {
            ASSERT_TRUE(center->deleteMessage(conv, c.deletedBefore)) << c.name;
        }
        HoleMarkSet known;
        // This is the moment the fill begins. Taking the set after the next step would include the
        // new mark, and the clearing would then remove it.
        ASSERT_TRUE(center->getHoleMarks(conv, known)) << c.name;
        ASSERT_NO_FATAL_FAILURE(storeMarked(conv, c.meanwhile));
        if (c.deletedMeanwhile) {
            ASSERT_TRUE(center->deleteMessage(conv, c.deletedMeanwhile)) << c.name;
        }
        // The floor of 50 lies below all the times used here, so the floor spares nothing and the
        // known set alone decides what stays.
        ASSERT_TRUE(center->clearHoleMarks(conv, 50, known)) << c.name;
        std::int64_t markTime = -1;
        EXPECT_EQ(center->getOldestHoleMark(conv, markTime), c.markLeft >= 0) << c.name;
        EXPECT_EQ(markTime, c.markLeft) << c.name;
        CMessage row;
        // The message h exists at this point only in the first and last case; in the others it was
        // never stored or has been deleted. Where it exists, its mark must have become an ordinary
        // one.
        if (center->getMessage(conv, L"h", SessionUser, row)) {
            EXPECT_EQ(row.isContinuity, ContinuityFollows) << c.name;
        }
    }
}

// The user's delete and the burn keep the message gone: its id is kept in
// the same batch as the delete (also when no row of it was stored yet,
// burnt on another device first), per conversation; a recall's delete keeps
// nothing.
TEST_F(MessageTableTest, AMessageRemovedForGoodIsKnownAsRemoved)
{
    ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"d1", 100, textAttach(L"x"), true)));
    ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"r1", 200, textAttach(L"x"), true)));
    ASSERT_TRUE(center->removeMessageForGood(kPeer, L"d1"));
    // The contrast to the line before: both rows disappear, but only d1 leaves a record.
    ASSERT_TRUE(center->deleteMessage(kPeer, L"r1"));
    // There is neither a row nor a table for this conversation, and the call must still succeed
    // and keep the id.
    ASSERT_TRUE(center->removeMessageForGood(L"never-stored", L"b1"));
    EXPECT_FALSE(center->hasMessage(kPeer, L"d1"));
    EXPECT_TRUE(center->isRemovedMessage(kPeer, L"d1"));
    EXPECT_FALSE(center->isRemovedMessage(kPeer, L"r1"));
    // The same message id in another conversation is not removed: the record counts for the pair
    // of conversation and message.
    EXPECT_FALSE(center->isRemovedMessage(L"other", L"d1"));
    EXPECT_TRUE(center->isRemovedMessage(L"never-stored", L"b1"));
    // Removed twice (a second device's receipt): still one row.
    ASSERT_TRUE(center->removeMessageForGood(kPeer, L"d1"));
    CSqlQuery query(center->store().db);
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement("select count(*) from RemovedMessages"), &query));
    ASSERT_TRUE(query.next());
    // One record for d1, although it was removed twice, and one for b1. The recall's r1 adds none.
    EXPECT_EQ(query.int64(0), 2);
}

// The open of a conversation looks for its oldest hole mark: an index
// serves it, on a table made now and on one an older client made.
TEST_F(MessageTableTest, TheOldestHoleMarkIsFoundThroughItsIndex)
{
    ASSERT_TRUE(center->saveMessage(makeMessage(kPeer, L"m1", 100, textAttach(L"x"), true)));
    const QString table = CMessageTables::chatTableName(kPeer);
    // Asks SQLite how it would run the query. Column 3 of each plan row is the description that
    // names the index used. If the statement fails, the result is empty and the checks below fail
    // with it.
    const auto plan = [&] {
        QString detail;
        CSqlQuery query(center->store().db);
        if (center->store().db.execSql(CSqlStatement(QStringLiteral("explain query plan select min(time) from ")
                                           + table + QStringLiteral(" where isContinuity=2")),
                &query)) {
            while (query.next())
                detail += query.text(3) + QLatin1Char(';');
        }
        return detail;
    };
    EXPECT_TRUE(plan().contains(table + QStringLiteral("_hole"))) << plan().toStdString();
    // Dropping the index leaves the table as one made without it. The upgrade then has to go
    // through the existing conversation tables and build it again.
    ASSERT_TRUE(center->store().db.execSql(CSqlStatement(QStringLiteral("drop index ") + table + QStringLiteral("_hole"))));
    CSchemaUpgrade upgrade(center->store().db);
    // The upgrade must also report that the version may advance; an index that could not be built
    // should not pass unnoticed here.
    EXPECT_TRUE(upgrade.upgradeLocalSchema(L"3.0.3.5", L"3.0.7.1").advanceVersion());
    EXPECT_TRUE(plan().contains(table + QStringLiteral("_hole"))) << plan().toStdString();
}
