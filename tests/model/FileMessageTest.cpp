// Chat messages made from file-transfer records.

#include "model/Entities.h"
#include "model/FileMessage.h"
#include "model/RecentSessionList.h"
#include "tests/model/ModelFakes.h"

#include <gtest/gtest.h>

namespace {

// The direction swaps source and target and sets des to 1 for incoming, 0 for outgoing; the peer
// is u-li either way.
CFileInfo transfer(bool incoming)
{
    CFileInfo info;
    info.id = L"t1";
    info.name = L"报告.final.pdf";
    info.attachId = L"f-1";
    info.sourceId = incoming ? L"u-li" : L"u-self";
    info.targetId = incoming ? L"u-self" : L"u-li";
    // Does not fit in 32 bits, so a narrowing on the way to the attachment's length would show up
    // in the test.
    info.size = 5000000000;
    info.belong = SessionUser;
    info.localPath = L"/home/me/报告.final.pdf";
    info.des = incoming ? 1 : 0;
    return info;
}

}  // namespace

class FileMessageTest : public ::testing::Test {
protected:
    // Registers the list before filling it; the peer added afterwards is still found, since the
    // pointer leads to the same list. This entry is where the name 李四 comes from in the tests.
    void SetUp() override
    {
        context.installUser(L"u-self", L"我");
        ModelContext::setRecentSessions(&recent);
        CSession peer;
        peer.id = L"u-li";
        peer.name = L"李四";
        recent.addSession(peer);
    }
    ScopedModelContext context;
    CRecentSessionList recent;
};

TEST_F(FileMessageTest, OutgoingRecordBecomesAnOnlineFileMessage)
{
    CMessage message;
    // Gives the message another attachment first, to show that it is replaced by a CMsgFile.
    message.setAttachment(new CMsgText());
    fileMessageFromInfo(transfer(false), message);
    // The id is the letter q followed by 32 more characters.
    EXPECT_EQ(message.id.size(), 33u);
    EXPECT_EQ(message.id[0], L'q');
    EXPECT_EQ(message.sourceId, L"u-self");
    EXPECT_EQ(message.sourceName, L"我");
    EXPECT_EQ(message.targetId, L"u-li");
    EXPECT_EQ(message.targetName, L"李四");
    EXPECT_EQ(message.status, MessageSending);
    EXPECT_EQ(message.isLocal, 1);
    EXPECT_EQ(message.isContinuity, 1);
    EXPECT_EQ(message.des, 0);
    // The time is in milliseconds; a value in seconds would be about a thousand times too small
    // and fail.
    EXPECT_GT(message.time, 1600000000000);
    auto* file = dynamic_cast<CMsgFile*>(message.attachment);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->isOnline, 1);
    EXPECT_EQ(file->attachId, L"f-1");
    // The name has two dots, and only the part after the last one counts as the extension.
    EXPECT_EQ(file->attachExt, L"pdf");
    EXPECT_EQ(file->length, 5000000000.0);
    EXPECT_EQ(file->attachPath, L"/home/me/报告.final.pdf");
    EXPECT_EQ(file->text, L"报告.final.pdf");
}

TEST_F(FileMessageTest, IncomingRecordHasThePeerAsSender)
{
    CMessage message;
    fileMessageFromInfo(transfer(true), message);
    EXPECT_EQ(message.sourceId, L"u-li");
    EXPECT_EQ(message.sourceName, L"李四");
    EXPECT_EQ(message.targetId, L"u-self");
    EXPECT_EQ(message.des, 1);
    // For an incoming message the session is the sender, not the current user who is its target.
    EXPECT_EQ(message.sessionId(), L"u-li");
}

// An unknown peer keeps its id but gets an empty name, and the rest is filled as usual. Called on
// its own, fileSenderFromInfo leaves the attachment null.
TEST_F(FileMessageTest, PeerMissingFromTheRecentListHasNoName)
{
    CMessage message;
    fileSenderFromInfo(L"u-unknown", SessionUser, true, message);
    EXPECT_EQ(message.sourceId, L"u-unknown");
    EXPECT_EQ(message.sourceName, L"");
    EXPECT_EQ(message.targetId, L"u-self");
    EXPECT_EQ(message.targetName, L"我");
    EXPECT_EQ(message.attachment, nullptr);
    EXPECT_EQ(message.status, MessageSending);
    EXPECT_EQ(message.isContinuity, 1);
    EXPECT_FALSE(message.id.empty());
}

// The prompt carries only its text: the record's attachId is not taken over, while the target
// still comes from the record.
TEST_F(FileMessageTest, PromptReplacesTheFileAttachment)
{
    CMessage message;
    replaceFileAttachWithPrompt(transfer(false), QStringLiteral("对方取消了文件传输"), message);
    ASSERT_NE(message.attachment, nullptr);
    EXPECT_EQ(message.attachment->kind, MsgPrompt);
    EXPECT_EQ(message.attachment->text, L"对方取消了文件传输");
    EXPECT_TRUE(message.attachment->attachId.empty());
    EXPECT_EQ(message.targetId, L"u-li");
    EXPECT_EQ(message.isLocal, 1);
}
