// Messages: their peer, their local attachment files (with hostile ids from
// peers) and the conversation-kind words; groups: role look-up and member
// search.

#include "model/Entities.h"
#include "tests/model/ModelFakes.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// attachPath is filled in for whatever kind is asked for, so the path table also shows which kinds
// ignore it. The message id M1 tells a file named after the message from one named after the
// attachment.
CMessage messageWith(int attachKind, const std::wstring& attachId, const std::wstring& ext)
{
    CMessage message;
    message.id = L"M1";
    message.setAttachment(newAttach(attachKind));
    message.attachment->attachId = attachId;
    message.attachment->attachExt = ext;
    message.attachment->attachPath = L"/home/u/下载/报告.pdf";
    return message;
}

}  // namespace

// With des 1 outside a group the peer is the source; in a group it is the target in both
// directions. So des 1 gives src for SessionUser but tgt for SessionGroup.
TEST(Message, SessionIdIsThePeer)
{
    struct Case {
        std::uint8_t des;
        int belong;
        std::wstring id;
        std::wstring name;
    };
    for (const Case& c : {Case{1, SessionUser, L"src", L"S"}, Case{1, SessionGroup, L"tgt", L"T"},
                          Case{0, SessionUser, L"tgt", L"T"}, Case{0, SessionGroup, L"tgt", L"T"},
                          Case{1, SessionSystem, L"src", L"S"}}) {
        CMessage m;
        m.sourceId = L"src";
        m.sourceName = L"S";
        m.targetId = L"tgt";
        m.targetName = L"T";
        m.des = c.des;
        m.belong = c.belong;
        EXPECT_EQ(m.sessionId(), c.id) << int(c.des) << " " << c.belong;
        EXPECT_EQ(m.sessionName(), c.name);
    }
}

TEST(Message, AttachLocalPathTable)
{
    ScopedModelContext context;
    ModelContext::setAccountDirs(&context.dirs);
    const std::wstring root = L"/data/Users/u1/";
    struct Case {
        int kind;
        bool thumbnail;
        std::wstring expected;
    };
    // Some rows leave the plain rule of folder, attachment id and extension: a position is named
    // after the message id (M1.png), a video's thumbnail ends in jpg although the extension is
    // png, and a file gives back attachPath unchanged.
    const Case cases[] = {
        {MsgImage, false, root + L"img/f1.png"},
        {MsgImage, true, root + L"img_thumbnail/f1.png"},
        {MsgAudio, false, root + L"audio/f1.png"},
        {MsgPosition, false, root + L"img/M1.png"},
        {MsgFile, false, L"/home/u/下载/报告.pdf"},
        {MsgVideo, true, root + L"img_thumbnail/f1.jpg"},
        {MsgVideo, false, root + L"video/f1.png"},
        {MsgRichLink, false, L""},
        {MsgText, true, L""},
        {MsgBurn, false, L""},
    };
    for (const Case& c : cases) {
        CMessage message = messageWith(c.kind, L"f1", L"png");
        EXPECT_EQ(message.attachLocalPath(c.thumbnail), c.expected) << c.kind << " " << c.thumbnail;
    }
    CMessage none;
    EXPECT_EQ(none.attachLocalPath(false), L"");
    // Without an extension the file is named after the id alone.
    EXPECT_EQ(messageWith(MsgImage, L"f1", L"").attachLocalPath(false), root + L"img/f1");
}

TEST(Message, AttachLocalPathWithoutAccountFoldersIsEmpty)
{
    ScopedModelContext context;
    CMessage message = messageWith(MsgImage, L"f1", L"png");
    EXPECT_EQ(message.attachLocalPath(false), L"");  // no folders installed
    // With an empty root the fake's folders are empty too. Joining the name to an empty folder
    // would give f1.png, a path relative to the working folder, so the empty folder has to be
    // caught first.
    context.dirs.root.clear();
    ModelContext::setAccountDirs(&context.dirs);
    EXPECT_EQ(message.attachLocalPath(false), L"");  // not logged in: never the working folder
}

// Whatever the pair holds, the result must be one usable file name directly under img. The checks
// take that apart: the prefix, no further separator, no empty or dot name, a path already in its
// clean form, and a bounded length.
TEST(Message, HostileIdsAndExtensionsStayInsideTheirFolder)
{
    ScopedModelContext context;
    ModelContext::setAccountDirs(&context.dirs);
    const QString imageDir = QStringLiteral("/data/Users/u1/img");
    const std::pair<std::wstring, std::wstring> hostile[] = {
        {L"../../etc/passwd", L"png"},
        {L"..", L""},
        {L".", L"."},
        {L"/abs/path", L"png"},
        {L"a\\..\\..\\b", L"jpg"},
        {L"ok", L"../../x"},
        {L"ok", L"/"},
        {L"ok", L".."},
        {L"\n\t\x01", L"p\ng"},
        {std::wstring(600, L'a'), std::wstring(300, L'b')},
        {L"", L""},
    };
    for (const auto& [id, ext] : hostile) {
        for (int kind : {MsgImage, MsgPosition}) {
            CMessage message = messageWith(kind, id, ext);
            // Position pictures take their name from the message id, so the hostile text has to go
            // there; otherwise only M1 would be tested.
            if (kind == MsgPosition)
                message.id = id;
            const QString path = QString::fromStdWString(message.attachLocalPath(false));
            const QString fileName = path.mid(imageDir.size() + 1);
            EXPECT_TRUE(path.startsWith(imageDir + QLatin1Char('/'))) << path.toStdString();
            EXPECT_FALSE(fileName.contains(QLatin1Char('/'))) << path.toStdString();
            EXPECT_FALSE(fileName.isEmpty() || fileName == "." || fileName == "..") << path.toStdString();
            EXPECT_EQ(QDir::cleanPath(path), path) << path.toStdString();
            // The limit counts UTF-8 bytes, as common Linux file systems do for one name. The pair
            // of 600 and 300 letters exceeds it unless the name is shortened.
            EXPECT_LE(fileName.toUtf8().size(), 255);
            // Recomputed on every read, so it must come out the same.
            EXPECT_EQ(QString::fromStdWString(message.attachLocalPath(false)), path);
        }
    }
    // Two different hostile ids never share a file.
    CMessage a = messageWith(MsgImage, L"../x", L"png");
    // The ids differ only in the kind of slash. Replacing both kinds by the same character would
    // give one name, and one message would show the other's picture.
    CMessage b = messageWith(MsgImage, L"..\\x", L"png");
    EXPECT_NE(a.attachLocalPath(false), b.attachLocalPath(false));
}

// Reading a word ignores case but needs the whole word, so users is not taken for user. A number
// without a word, such as 4 or -1, gives the empty text.
TEST(Message, SessionTypeWords)
{
    EXPECT_EQ(sessionTypeFromName(L"AppRemind"), SessionAppRemind);
    EXPECT_EQ(sessionTypeFromName(L"GROUP"), SessionGroup);
    EXPECT_EQ(sessionTypeFromName(L"user"), SessionUser);
    EXPECT_EQ(sessionTypeFromName(L""), SessionUnset);
    EXPECT_EQ(sessionTypeFromName(L"users"), SessionUnset);
    EXPECT_EQ(sessionTypeName(SessionSystem), L"system");
    EXPECT_EQ(sessionTypeName(4), L"");
    EXPECT_EQ(sessionTypeName(-1), L"");
}

// reset must clear the attachment pointer once the object is freed, or deleteData would free it a
// second time. No expectation sees that directly; it shows as a crash or in a memory checker.
TEST(Message, ResetThenDestroyFreesOnce)
{
    auto* message = new CMessage();
    message->setAttachment(newAttach(MsgRichLink));
    static_cast<CMsgRichTextLink*>(message->attachment)->items.push_back(new RichLinkItem());
    message->reset();
    EXPECT_EQ(message->attachment, nullptr);
    EXPECT_EQ(message->kind, KindMessage);
    deleteData(message);
}

namespace {

CGroup groupOf(const std::vector<std::pair<std::wstring, std::wstring>>& members)
{
    CGroup group;
    int i = 0;
    for (const auto& [id, name] : members) {
        auto* m = new CGroupMember();
        m->id = id;
        m->name = name;
        m->role = i++ % 2;
        group.members.push_back(m);
    }
    return group;
}

}  // namespace

// The head h has role 1 but stands only in heads, so the look-up gives 0, the same answer as for
// the member a. A caller cannot tell an absent id from role 0.
TEST(Group, MemberRoleLooksOnlyAtMembers)
{
    CGroup group = groupOf({{L"a", L"A"}, {L"b", L"B"}});
    auto* head = new CGroupMember();
    head->id = L"h";
    head->role = 1;
    group.heads.push_back(head);
    EXPECT_EQ(group.memberRole(L"b"), 1);
    EXPECT_EQ(group.memberRole(L"a"), 0);
    EXPECT_EQ(group.memberRole(L"h"), 0);
}

// The empty keyword matches each of the 80 members, and the search stops one past the limit: 50
// plus 1 gives u0 to u50. The extra entry lets a caller see that more matched.
TEST(Group, SearchReturnsLimitPlusOneInOrder)
{
    std::vector<std::pair<std::wstring, std::wstring>> members;
    for (int i = 0; i < 80; ++i)
        members.push_back({L"u" + std::to_wstring(i), L"成员" + std::to_wstring(i)});
    CGroup group = groupOf(members);
    std::list<CGroupMember*> out;
    ASSERT_TRUE(group.searchMembers(L"", CGroup::kMemberSearchLimit, out));
    ASSERT_EQ(out.size(), 51u);
    EXPECT_EQ(out.front()->id, L"u0");
    EXPECT_EQ(out.back()->id, L"u50");
    // The results are copies owned by the caller, so freeing them leaves the group's own members
    // alone.
    EXPECT_NE(out.front(), group.members.front());
    CGroup::freeMembers(out);
}

// A keyword can match the name itself, its full pinyin or its initials, without regard to case or
// spaces: both zhang san and zhangsan find u1, and wangwu finds Wang Wu. The return value is true
// exactly when something was found.
TEST(Group, SearchByNamePinyinAndInitials)
{
    CGroup group = groupOf({{L"u1", L"张三"}, {L"u2", L"李四"}, {L"u3", L"Wang Wu"}});
    struct Case {
        std::wstring keyword;
        std::vector<std::wstring> ids;
    };
    for (const Case& c : {Case{L"zs", {L"u1"}}, Case{L"ZS", {L"u1"}}, Case{L"zhangsan", {L"u1"}},
                          Case{L"李", {L"u2"}}, Case{L"wang", {L"u3"}}, Case{L"zhang san", {L"u1"}},
                          Case{L"lisi", {L"u2"}}, Case{L"wangwu", {L"u3"}}, Case{L"nobody", {}}}) {
        std::list<CGroupMember*> out;
        EXPECT_EQ(group.searchMembers(c.keyword, 50, out), !c.ids.empty());
        std::vector<std::wstring> ids;
        for (CGroupMember* m : out)
            ids.push_back(m->id);
        EXPECT_EQ(ids, c.ids) << QString::fromStdWString(c.keyword).toStdString();
        CGroup::freeMembers(out);
    }
    CGroup empty;
    std::list<CGroupMember*> out;
    EXPECT_FALSE(empty.searchMembers(L"", 50, out));
    EXPECT_TRUE(out.empty());
}

// Each member's pinyin is kept between searches (and shared with the copies
// of the group the searches run on); a member renamed in one copy is found
// there by the new name only, and the other copy still by its own name.
TEST(Group, SearchFindsARenamedMemberByTheNewName)
{
    CGroup group = groupOf({{L"u1", L"张三"}, {L"u2", L"李四"}});
    const auto idsFound = [](const CGroup& in, const std::wstring& keyword) {
        std::list<CGroupMember*> out;
        in.searchMembers(keyword, 50, out);
        std::vector<std::wstring> ids;
        for (CGroupMember* m : out)
            ids.push_back(m->id);
        CGroup::freeMembers(out);
        return ids;
    };
    const std::vector<std::wstring> first{L"u1"};
    const std::vector<std::wstring> none;
    // The order matters: both the group and its copy are searched before the rename, so pinyin of
    // the old name is already kept when the new name arrives.
    ASSERT_EQ(idsFound(group, L"zs"), first);
    CGroup copy(group);
    ASSERT_EQ(idsFound(copy, L"zhangsan"), first);
    // The name is a plain field and nothing announces the change, so the search itself has to
    // notice that the kept pinyin belongs to another name.
    copy.members.front()->name = L"王五";
    struct Case {
        const CGroup* in;
        std::wstring keyword;
        std::vector<std::wstring> ids;
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : {Case{&copy, L"wangwu", first}, Case{&copy, L"ww", first}, Case{&copy, L"王", first},
                 Case{&copy, L"zs", none}, Case{&copy, L"zhang", none}, Case{&group, L"zs", first},
                 Case{&group, L"ww", none}, Case{&copy, L"ls", {L"u2"}}}) {
            EXPECT_EQ(idsFound(*c.in, c.keyword), c.ids)
                << round << (c.in == &copy ? " renamed copy: " : " group: ")
                << QString::fromStdWString(c.keyword).toStdString();
        }
    }
}
