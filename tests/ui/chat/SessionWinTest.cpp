// The chat window against the fake controls: sending, keys, notifications,
// unread counting, paging and the mention picker.

#include "ChatTestSupport.h"

#include "foundation/LocalEnvironment.h"
#include "model/DataList.h"
#include "model/FileInfo.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/MsgAttach.h"
#include "network/UiNotify.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/InMemorySecretStore.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/FullTextWin.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/QuickReplyWin.h"
#include "ui/chat/SearchGroupMemberWin.h"
#include "ui/chat/SessionImageItem.h"
#include "ui/chat/SessionItem.h"
#include "ui/chat/SessionRichItem.h"
#include "ui/chat/SessionSeeMoreItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/SessionWin.h"
#include "ui/chat/ShowMessage.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/Label.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/TextEdit.h"

#include "tests/support/WaitLimit.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A chat window whose activation and editor focus the test decides (the
// offscreen platform activates windows unreliably).
class TestSessionWin : public CSessionWin
{
public:
    using CSessionWin::CSessionWin;
    bool isActiveAndVisible() const override { return active; }
    bool isEditFocused() const override { return focused; }
    bool active = false;
    bool focused = false;
};

class SessionWinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetChatHooks();
        chatHooks().flashWindow = [this](QWidget*) { ++flashes; };
        chatHooks().stopFlashWindow = [](QWidget*) {};
        chatHooks().showMessage = [this](QWidget*, const QString& title, const QString& text) {
            boxes << title + text;
        };
        chatHooks().execWindow = [this](CFrame* window) {
            ++popups;
            if (auto* replies = qobject_cast<CQuickReplyWin*>(window); replies && !pickReply.isEmpty())
                replies->onClickItem(pickReply);
        };
        chat().numberMessageIds = true;
        chat().nextMessageId = L"sent";
        CSession peer;
        peer.id = L"peer";
        peer.name = L"张三";
        peer.belong = SessionUser;
        CSession group;
        group.id = L"grp";
        group.name = L"项目组";
        group.belong = SessionGroup;
        chat().sessions = {peer, group};
        CGroup stored;
        stored.id = L"grp";
        stored.name = L"项目组";
        stored.count = 3;
        stored.intro = L"<b>x</b>";
        for (const wchar_t* name : {L"张三丰", L"李四", L"王五"}) {
            auto* member = new CGroupMember;
            member->id = std::wstring(L"u-") + name;
            member->name = name;
            stored.members.push_back(member);
        }
        controls.contactsFake.groups.push_back(stored);
        image = dirs.path() + QStringLiteral("/pic.png");
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(image));
    }
    void TearDown() override { resetChatHooks(); }

    FakeChatControl& chat() { return controls.chatFake; }
    std::unique_ptr<TestSessionWin> open(const QString& id)
    {
        auto win = std::make_unique<TestSessionWin>(id);
        win->resize(710, 600);
        win->show();
        QApplication::processEvents();
        return win;
    }
    QStringList sends() const
    {
        QStringList out;
        for (const RecordedCall& call : controls.chatFake.calls) {
            if (call.name == "sendText")
                out << QStringLiteral("text:") + call.args.at(2);
            else if (call.name == "sendImage")
                out << QStringLiteral("image:") + QFileInfo(call.args.at(2)).fileName();
        }
        return out;
    }
    // Received texts h<from> to h<to>, a minute apart, as the bus carries them.
    static std::unique_ptr<CDataList> texts(int from, int to)
    {
        auto messages = std::make_unique<CDataList>();
        for (int i = from; i <= to; ++i) {
            CMessage m = makeMessage(QStringLiteral("h%1").arg(i), MsgText, true, 1765700000000 + i * 60000,
                                     QStringLiteral("m%1").arg(i));
            messages->add(&m);
        }
        return messages;
    }
    static CMessage received(const QString& id, const std::wstring& from)
    {
        CMessage message = makeMessage(id, MsgText, true, 1765700000000, QStringLiteral("hi"));
        message.sourceId = from;
        return message;
    }

    // The ids of the view's message rows, top to bottom.
    static QStringList rowIds(const CSessionView* view)
    {
        QStringList ids;
        for (int row = 1; row < view->count(); ++row) {
            if (view->itemAtRow(row)->type() != ItemTime)
                ids << view->itemAtRow(row)->id();
        }
        return ids;
    }

    FakeWindowControls controls;
    TempAccountDirs dirs;
    QString image;
    QStringList boxes;
    int flashes = 0;
    int popups = 0;
    QString pickReply;
};

TEST_F(SessionWinTest, TextPictureTextLeavesAsThreeOrderedMessagesAndItems)
{
    auto win = open(QStringLiteral("peer"));
    CMsgTextEdit* edit = win->msgEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("a"));
    edit->insertImage(image);
    QTest::keyClicks(edit, QStringLiteral("b"));
    QTest::keyClick(edit, Qt::Key_Return);

    EXPECT_EQ(sends(), (QStringList{QStringLiteral("text:a"), QStringLiteral("image:pic.jpg"), QStringLiteral("text:b")}));
    const QStringList picture = chat().lastArgs("sendImage");
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_EQ(picture.value(4), QStringLiteral("40x30")) << "a JPEG copy of the picture is sent";
    EXPECT_TRUE(picture.at(2).startsWith(dirs.path())) << "the copy is made in the temporary folder";
    EXPECT_FALSE(QFileInfo::exists(picture.at(2))) << "and removed once sent";
    CSessionView* view = win->messageView();
    for (const char* id : {"sent1", "sent2", "sent3"})
        EXPECT_NE(view->itemById(QString::fromLatin1(id)), nullptr) << id;
    EXPECT_LT(view->rowOfItem(view->itemById(QStringLiteral("sent1"))),
              view->rowOfItem(view->itemById(QStringLiteral("sent3"))));
    EXPECT_TRUE(edit->toPlainText().isEmpty());
}

TEST_F(SessionWinTest, PlainTextFacesBlanksAndNudges)
{
    auto win = open(QStringLiteral("peer"));
    CMsgTextEdit* edit = win->msgEdit();

    edit->setPlainText(QStringLiteral("x\ny"));
    win->sendEditorContent();
    EXPECT_EQ(chat().lastArgs("sendText").value(2), QStringLiteral("x\ry")) << "line feeds leave as carriage returns";

    edit->setPlainText(QStringLiteral("  \n\t "));
    win->sendEditorContent();
    EXPECT_EQ(popups, 1) << "nothing to send opens the quick replies";
    EXPECT_EQ(chat().count("sendText"), 1);
    EXPECT_TRUE(edit->toPlainText().isEmpty());

    pickReply = QStringLiteral("好的");
    chat().quickReplies = QStringList{QStringLiteral("好的")};
    win->sendEditorContent();
    EXPECT_EQ(chat().lastArgs("sendText").value(2), QStringLiteral("好的")) << "a chosen reply is sent";

    QString face = QStringLiteral("[微笑]");
    CFaceManager::instance()->faceTextToHtml(face, 24, 24, false);
    edit->clear();
    edit->insertHtml(face);
    win->sendEditorContent();
    EXPECT_EQ(chat().lastArgs("sendText").value(2), QStringLiteral("[微笑]")) << "a face travels as its key";

    chat().answers["sendShake"] = QStringLiteral("您发送的抖动暂被禁止，请不要频繁发送抖动！");
    const int rows = win->messageView()->count();
    win->onBtnShakeClicked(false);
    EXPECT_EQ(win->messageView()->count(), rows) << "a refused nudge adds no item";
    ASSERT_NE(win->messageView()->bottomTip(), nullptr);

    win->sendMessage(MsgRecall, QStringLiteral("sent1"));
    EXPECT_EQ(chat().lastArgs("recallMessage").value(2), QStringLiteral("sent1"));
    EXPECT_EQ(win->messageView()->count(), rows) << "a recall adds no item of its own";
}

TEST_F(SessionWinTest, SendKeyMatrix)
{
    QTemporaryDir root;
    CLocalEnvironmentOptions options;
    options.rootDir = root.path();
    options.secretStore = std::make_shared<InMemorySecretStore>();
    options.autoStartDir = root.path() + QStringLiteral("/autostart");
    CLocalEnvironment env(options);
    ASSERT_TRUE(env.openAccount(L"me"));
    controls.accountFake.environment = &env;

    struct Case {
        bool enterSends;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    const Case cases[] = {
        {true, Qt::Key_Return, Qt::NoModifier, true},     {true, Qt::Key_Enter, Qt::ControlModifier, false},
        {true, Qt::Key_S, Qt::AltModifier, true},         {false, Qt::Key_Return, Qt::NoModifier, false},
        {false, Qt::Key_Return, Qt::ControlModifier, true}, {false, Qt::Key_S, Qt::AltModifier, true},
    };
    auto win = open(QStringLiteral("peer"));
    for (const Case& c : cases) {
        env.userConfig().update([&c](CUserSettings& s) { s.sendMsgHotKey = c.enterSends; });
        win->msgEdit()->setPlainText(QStringLiteral("w"));
        win->msgEdit()->moveCursor(QTextCursor::End);
        const int before = chat().count("sendText");
        QTest::keyClick(win->msgEdit(), static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(chat().count("sendText") - before, c.sends ? 1 : 0) << c.enterSends << " key " << c.key;
        if (!c.sends) {
            EXPECT_EQ(win->msgEdit()->toPlainText(), QStringLiteral("w\n")) << "the other Enter breaks the line";
        }
    }
    controls.accountFake.environment = nullptr;
}

// A paste longer than the editor holds is cut to the limit; the user is told
// that the rest was left out rather than finding it missing after sending.
TEST_F(SessionWinTest, OverlongPasteIsCutAndSaysSo)
{
    auto win = open(QStringLiteral("peer"));
    CSessionView* view = win->messageView();
    QMimeData shortText;
    shortText.setText(QStringLiteral("short"));
    win->msgEdit()->insertFromMimeData(&shortText);
    EXPECT_TRUE(view->bottomTip() == nullptr || !view->bottomTip()->isVisible()) << "nothing was cut";

    QMimeData longText;
    longText.setText(QString(50000, QLatin1Char('x')));
    win->msgEdit()->insertFromMimeData(&longText);
    EXPECT_EQ(win->msgEdit()->toPlainText().size(), CMsgTextEdit::MaxLength);
    ASSERT_NE(view->bottomTip(), nullptr);
    EXPECT_TRUE(view->bottomTip()->isVisible());
    EXPECT_EQ(view->bottomTip()->text(), textCutText());
}

// A paste whose picture cannot come in (one on the web) says so below the
// messages; its text comes in with its lines.
TEST_F(SessionWinTest, APastedPictureLeftOutIsTold)
{
    auto win = open(QStringLiteral("peer"));
    QMimeData rich;
    rich.setHtml(QStringLiteral("<html><body><!--StartFragment--><h2>周报</h2><p>本周完成：</p>"
                                "<img src=\"https://img.example.com/chart.png\"><!--EndFragment--></body></html>"));
    rich.setText(QStringLiteral("周报 本周完成："));
    win->msgEdit()->insertFromMimeData(&rich);
    EXPECT_EQ(win->msgEdit()->toPlainText().trimmed(), QStringLiteral("周报\n本周完成："));
    CSessionView* view = win->messageView();
    ASSERT_NE(view->bottomTip(), nullptr);
    EXPECT_TRUE(view->bottomTip()->isVisible());
    EXPECT_EQ(view->bottomTip()->text(), pastedPictureLeftOutText());
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QDir(QStringLiteral(VELTA_BINARY_DIR)).mkpath(QStringLiteral("gallery"));
    EXPECT_TRUE(win->grab().toImage().save(QStringLiteral(VELTA_BINARY_DIR "/gallery/chat_paste_left_out.png")));
}

TEST_F(SessionWinTest, AcknowledgementRenamesAndFailureShowsTheReason)
{
    auto win = open(QStringLiteral("peer"));
    win->msgEdit()->setPlainText(QStringLiteral("hello"));
    win->sendEditorContent();
    CSessionView* view = win->messageView();
    ASSERT_NE(view->itemById(QStringLiteral("sent1")), nullptr);

    CMessage acked = makeMessage(QStringLiteral("server-1"), MsgText, false, 1765700000000, QStringLiteral("hello"));
    win->notify(UiNotifyModule::MessageAcked, 2, L"sent1", L"", &acked);
    EXPECT_EQ(view->itemById(QStringLiteral("sent1")), nullptr);
    EXPECT_NE(view->itemById(QStringLiteral("server-1")), nullptr);

    CMessage other = makeMessage(QStringLiteral("x"), MsgText, false, 1765700000000, QStringLiteral("x"));
    other.targetId = L"someone-else";
    win->notify(UiNotifyModule::MessageAcked, 2, L"server-1", L"", &other);
    EXPECT_NE(view->itemById(QStringLiteral("server-1")), nullptr) << "another conversation's ack changes nothing";

    acked.status = MessageFailed;
    win->notify(UiNotifyModule::MessageAcked, 0, L"server-1", L"对方不在线", &acked);
    ASSERT_NE(view->bottomTip(), nullptr);
    EXPECT_TRUE(view->bottomTip()->isVisible());
}

// The server may keep the id the client gave its message: the acknowledgement
// then names the row by the id it already has, and still ends the sending
// state of every kind of bubble; the own picture shows in the view.
TEST_F(SessionWinTest, AcknowledgementKeepingTheLocalIdEndsSendingAndThePictureShows)
{
    auto win = open(QStringLiteral("peer"));
    // The thumbnail the core makes of the second message's picture.
    CMessage expected = makeMessage(QStringLiteral("sent10"), MsgImage, false, 0);
    expected.attachment->attachId = L"sent10";
    expected.attachment->attachExt = L"jpg";
    const QString thumbnail = QString::fromStdWString(expected.attachLocalPath(true));
    ASSERT_TRUE(QImage(240, 160, QImage::Format_RGB32).save(thumbnail, "JPG"));

    for (int i = 0; i < 8; ++i) {
        win->msgEdit()->setPlainText(QStringLiteral("hello"));
        win->sendEditorContent();
    }
    QApplication::processEvents();
    win->msgEdit()->setPlainText(QStringLiteral("hello"));
    win->sendEditorContent();
    chatHooks().pickFiles = [this](QWidget*, const QString&, const QString&) { return QStringList{image}; };
    win->onBtnSendImageClicked(false);
    CSessionView* view = win->messageView();
    auto* text = qobject_cast<CSessionRichItem*>(view->itemById(QStringLiteral("sent9")));
    auto* picture = qobject_cast<CSessionImageItem*>(view->itemById(QStringLiteral("sent10")));
    ASSERT_TRUE(text && picture);
    EXPECT_EQ(picture->imagePath(), thumbnail);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->isVisible(); }, 5000)) << "the own picture is shown";
    EXPECT_TRUE(view->viewport()->rect().intersects(picture->geometry()));
    EXPECT_GE(picture->height(), 128);
    const int pictureHeight = picture->height();

    for (CSessionRichItem* row : {text, static_cast<CSessionRichItem*>(picture)}) {
        EXPECT_EQ(row->sendState(), SendStateSending);
        CMessage acked = makeMessage(row->id(), row == text ? MsgText : MsgImage, false, 1765700000000);
        acked.attachment->attachId = row->id().toStdWString();
        acked.attachment->attachExt = L"jpg";
        win->notify(UiNotifyModule::MessageAcked, 2, row->id().toStdWString(), L"", &acked);
        EXPECT_EQ(view->itemById(row->id()), row) << row->id().toStdString();
        EXPECT_EQ(row->sendState(), SendStateNone) << row->id().toStdString();
    }
    EXPECT_EQ(picture->height(), pictureHeight) << "the picture shown again keeps its row's height";
}

TEST_F(SessionWinTest, IncomingMessageCountsOrMarksReadByFocus)
{
    struct Case {
        bool active;
        bool focused;
        bool sendAllowed;
        bool marksRead;
    };
    const Case cases[] = {
        {false, false, true, false}, {true, false, true, false}, {true, true, true, true},
        {true, false, false, true},  {false, false, false, false},
    };
    for (const Case& c : cases) {
        auto win = open(QStringLiteral("peer"));
        win->setSendEnabled(c.sendAllowed);
        win->active = c.active;
        win->focused = c.focused;
        chat().clear();
        flashes = 0;
        CMessage message = received(QStringLiteral("in-1"), L"peer");
        win->notify(UiNotifyModule::MessageReceived, 2, L"in-1", L"", &message);
        // Settled once the bus's run has been delivered.
        QApplication::processEvents();
        EXPECT_EQ(chat().count("setUnread"), c.marksRead ? 1 : 0) << c.active << c.focused << c.sendAllowed;
        EXPECT_EQ(flashes, c.marksRead ? 0 : 1);
        EXPECT_EQ(win->conversation().unread, c.marksRead ? 0 : 1);
        EXPECT_NE(win->messageView()->itemById(QStringLiteral("in-1")), nullptr);

        CMessage foreign = received(QStringLiteral("in-2"), L"stranger");
        win->notify(UiNotifyModule::MessageReceived, 2, L"in-2", L"", &foreign);
        EXPECT_EQ(win->messageView()->itemById(QStringLiteral("in-2")), nullptr);
    }
}

// A run of received messages the bus delivers in one go is settled once,
// when the run has been delivered: the conversation marked read once (the
// person has it in front of them) or the window flashed once; and a view
// read at its end keeps the newest rows only, see more going on from the
// oldest row kept.
TEST_F(SessionWinTest, ARunOfReceivedMessagesIsSettledOnceForTheRun)
{
    const int run = CSessionWin::MostRowsKeptLive + 50;
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "read in front of the person" : "away");
        auto win = open(QStringLiteral("peer"));
        win->setSendEnabled(true);
        win->active = active;
        win->focused = active;
        chat().clear();
        flashes = 0;
        for (int i = 0; i < run; ++i) {
            CMessage message = makeMessage(QStringLiteral("r%1").arg(i), MsgText, true, 1765700000000 + i * 1000,
                                           QStringLiteral("m%1").arg(i));
            message.sourceId = L"peer";
            win->notify(UiNotifyModule::MessageReceived, 2, message.id, L"", &message);
        }
        EXPECT_EQ(chat().count("setUnread") + flashes, 0) << "nothing is settled within the run";
        QApplication::processEvents();
        EXPECT_EQ(chat().count("setUnread"), active ? 1 : 0);
        EXPECT_EQ(flashes, active ? 0 : 1);
        EXPECT_EQ(win->conversation().unread, active ? 0 : run);
        const QStringList ids = rowIds(win->messageView());
        ASSERT_EQ(ids.size(), CSessionWin::MostRowsAppendedAtOnce);
        const int oldest = run - CSessionWin::MostRowsAppendedAtOnce;
        EXPECT_EQ(ids.front(), QStringLiteral("r%1").arg(oldest));
        EXPECT_EQ(ids.back(), QStringLiteral("r%1").arg(run - 1));
        EXPECT_EQ(win->oldestMessageId(), QStringLiteral("r%1").arg(oldest).toStdWString());
        EXPECT_TRUE(win->hasMoreHistory());
    }
}

// A text longer than a row shows is stored whole: the row's "查看全文" opens
// the whole text, read from the store, in a window of its own.
TEST_F(SessionWinTest, AWholeLongTextOpensFromItsRow)
{
    QString whole;
    for (int i = 0; whole.size() < 5 * 1024 * 1024; ++i)
        whole += QStringLiteral("第%1段 some words, 一些文字。\n").arg(i);
    CMessage message = makeMessage(QStringLiteral("long"), MsgText, true, 1765700000000, whole);
    message.sourceId = L"peer";
    chat().messages[L"peer"].push_back(message);
    auto win = open(QStringLiteral("peer"));
    win->notify(UiNotifyModule::MessageReceived, 2, message.id, L"", &message);
    QApplication::processEvents();
    CSessionView* view = win->messageView();
    ASSERT_NE(view->itemById(QStringLiteral("long")), nullptr);
    emit view->fullTextAsked(QStringLiteral("long"));
    CFullTextWin* viewer = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<CFullTextWin*>(top); found && found->isVisible())
            viewer = found;
    }
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->text(), whole);
    EXPECT_EQ(chat().count("getMessage"), 1);
    // Asked again, the same window comes forward.
    emit view->fullTextAsked(QStringLiteral("long"));
    int shown = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        shown += qobject_cast<CFullTextWin*>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    viewer->close();
    QApplication::processEvents();
}

// A burn-after-reading message burnt elsewhere (read on another device of
// the account) leaves the window that shows it, with the time row it was
// given; the announcement of another conversation, or one naming no
// message, leaves the rows alone.
TEST_F(SessionWinTest, ABurntMessageLeavesTheWindowWhenItsBurningIsAnnounced)
{
    struct Case {
        const char* label;
        std::wstring conversation;
        std::wstring burnt;
        QStringList rows;
    };
    const Case cases[] = {
        {"burnt here", L"peer", L"b1", {"t1", "t2"}},
        {"another conversation", L"grp", L"b1", {"t1", "b1", "t2"}},
        {"no message named", L"peer", L"", {"t1", "b1", "t2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto win = open(QStringLiteral("peer"));
        for (const char* id : {"t1", "b1", "t2"}) {
            CMessage message = received(QString::fromLatin1(id), L"peer");
            message.callback = QByteArray(id) == "b1" ? 1 : 0;
            win->notify(UiNotifyModule::MessageReceived, 2, message.id, L"", &message);
        }
        ASSERT_EQ(rowIds(win->messageView()), (QStringList{"t1", "b1", "t2"}));
        const int rows = win->messageView()->count();
        CSession conversation;
        conversation.id = c.conversation;
        win->notify(UiNotifyModule::SessionsChanged, 2, c.conversation, c.burnt, &conversation);
        EXPECT_EQ(rowIds(win->messageView()), c.rows);
        EXPECT_EQ(win->messageView()->count(), rows - (c.rows.size() < 3 ? 2 : 0));
    }
}

TEST_F(SessionWinTest, FocusInTheEditorMarksAnUnreadConversationReadOnce)
{
    chat().sessions[0].unread = 2;
    auto win = open(QStringLiteral("peer"));
    chat().clear();
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(win->msgEdit(), &focus);
    EXPECT_EQ(chat().count("setUnread"), 1);
    chat().sessions[0].unread = 0;
    QApplication::sendEvent(win->msgEdit(), &focus);
    EXPECT_EQ(chat().count("setUnread"), 1) << "nothing unread: no second mark";
}

TEST_F(SessionWinTest, AnIncomingFileOfferMarksAnActiveWindowRead)
{
    struct Case {
        bool active;
        bool incoming;
        bool marksRead;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        auto win = open(QStringLiteral("peer"));
        win->active = c.active;
        chat().clear();
        CFileInfo offer;
        offer.id = L"f-1";
        offer.name = L"a.txt";
        offer.sourceId = L"peer";
        offer.targetId = L"me";
        offer.des = c.incoming ? 1 : 0;
        win->notify(UiNotifyModule::FileOffered, 2, L"f-1", L"", &offer);
        EXPECT_EQ(chat().count("setUnread"), c.marksRead ? 1 : 0) << c.active << c.incoming;
    }
}

TEST_F(SessionWinTest, HistoryPagesOfNineAndTenMessages)
{
    auto win = open(QStringLiteral("peer"));
    ASSERT_EQ(chat().count("queueHistoryRequest"), 1) << "the first show asks for the first page";
    EXPECT_EQ(chat().lastArgs("queueHistoryRequest").value(1), QString());

    const auto page = [](int count, int start) {
        auto list = std::make_unique<CDataList>();
        for (int i = 0; i < count; ++i) {
            CMessage m = makeMessage(QStringLiteral("h%1").arg(start + i), MsgText, i % 2, 1765700000000 + (start + i) * 60000,
                                     QStringLiteral("m"));
            m.status = i == 0 ? MessageSending : MessageAcked;
            list->add(&m);
        }
        return list;
    };
    auto ten = page(10, 100);
    win->notify(UiNotifyModule::HistoryPage, 2, L"peer", L"", ten.get());
    EXPECT_EQ(win->messageView()->seeMoreState(), SeeMoreLink) << "ten messages: there may be more";
    EXPECT_EQ(win->oldestMessageId(), L"h100");
    CSessionItem* first = win->messageView()->itemById(QStringLiteral("h100"));
    ASSERT_NE(first, nullptr);

    win->onSeeMore();
    EXPECT_EQ(chat().lastArgs("queueHistoryRequest").value(1), QStringLiteral("h100")) << "asks from the oldest shown";
    auto nine = page(9, 50);
    win->notify(UiNotifyModule::HistoryPage, 2, L"peer", L"", nine.get());
    EXPECT_EQ(win->messageView()->seeMoreState(), SeeMoreNothing) << "nine messages: nothing older";
    EXPECT_LT(win->messageView()->rowOfItem(win->messageView()->itemById(QStringLiteral("h58"))),
              win->messageView()->rowOfItem(first));

    auto otherPage = page(10, 0);
    win->notify(UiNotifyModule::HistoryPage, 2, L"someone", L"", otherPage.get());
    EXPECT_EQ(win->messageView()->itemById(QStringLiteral("h0")), nullptr);

    CDataList empty;
    win->notify(UiNotifyModule::HistoryPage, 2, L"peer", L"", &empty);
    EXPECT_FALSE(win->hasMoreHistory());
    const int asked = chat().count("queueHistoryRequest");
    win->onSeeMore();
    EXPECT_EQ(chat().count("queueHistoryRequest"), asked);
    ASSERT_NE(win->messageView()->topTip(), nullptr);
    EXPECT_TRUE(win->messageView()->topTip()->isVisible());
}

// What the pull after login brought (oldest first) goes below the rows
// shown: the messages the window shows already, and those older than them,
// are not put again under the newest one; newer ones follow it.
TEST_F(SessionWinTest, MessagesPulledAfterLoginFollowTheNewestShown)
{
    const auto lastRowId = [](CSessionWin& win) {
        CSessionView* view = win.messageView();
        return view->count() > 0 && view->itemAtRow(view->count() - 1) ? view->itemAtRow(view->count() - 1)->id()
                                                                         : QString();
    };

    // The window showed the newest page of the store while the pull ran.
    auto shown = open(QStringLiteral("peer"));
    auto newest = texts(90, 99);
    shown->notify(UiNotifyModule::HistoryPage, 2, L"peer", L"", newest.get());
    auto pulled = texts(0, 104);
    shown->notify(UiNotifyModule::LastContactsLoaded, 2, L"peer", L"", pulled.get());
    EXPECT_EQ(lastRowId(*shown), QStringLiteral("h104"));
    EXPECT_EQ(shown->messageView()->itemById(QStringLiteral("h89")), nullptr);
    EXPECT_LT(shown->messageView()->rowOfItem(shown->messageView()->itemById(QStringLiteral("h99"))),
              shown->messageView()->rowOfItem(shown->messageView()->itemById(QStringLiteral("h100"))));
    EXPECT_EQ(shown->oldestMessageId(), L"h90") << "see more goes on above the rows shown";

    // A window that showed nothing takes the whole list.
    auto empty = open(QStringLiteral("other"));
    auto all = texts(0, 14);
    empty->notify(UiNotifyModule::LastContactsLoaded, 2, L"other", L"", all.get());
    EXPECT_EQ(lastRowId(*empty), QStringLiteral("h14"));
    EXPECT_NE(empty->messageView()->itemById(QStringLiteral("h0")), nullptr);
    EXPECT_EQ(empty->oldestMessageId(), L"h0");
}

// A backlog (a day away) pulled after login while the window is open: the
// view starts again from the newest rows, in order, and "see more" goes on
// from the oldest of them through the store. The page the first show asked
// for, when it comes after the list, adds nothing: the newest rows are shown
// already, and older ones read before the backlog came would not join them.
TEST_F(SessionWinTest, ABacklogPulledWhileOpenShowsItsNewestRows)
{
    const int most = CSessionWin::MostRowsAppendedAtOnce;
    // What the view got before the list came, besides the page.
    enum Before { Nothing, Notice, Pushed, Sending, GroupGone };
    struct Case {
        const char* what;
        int pageFrom;   // the page the first show asked for: h<pageFrom> to h<pageFrom + 9>
        bool pageFirst; // it came before the pulled list
        int pulled;     // the list holds h0 to h<pulled - 1>
        Before before;
        int oldest;     // the oldest row shown after both
    };
    const Case cases[] = {
        {"page, then a backlog", -10, true, 1500, Nothing, 1500 - most},
        {"backlog, then the newest page", 1490, false, 1500, Nothing, 1500 - most},
        {"backlog, then a page read before it came", -10, false, 1500, Nothing, 1500 - most},
        {"page, then a few", -10, true, 30, Nothing, -10},
        {"a few, then the newest page", 20, false, 30, Nothing, 0},
        // Rows only this client has stay below the list's newest, as they were.
        {"page, a notice kept only here, then a backlog", -10, true, 1500, Notice, 1500 - most},
        {"page, a notice kept only here, then a few", -10, true, 30, Notice, -10},
        {"a message being sent, then a backlog", -10, false, 1500, Sending, 1500 - most},
        {"page, the group gone, then a backlog", -10, true, 1500, GroupGone, 1500 - most},
        // The list's newest came as a push before it: the rest goes above it.
        {"page, the newest pushed, then a backlog", -10, true, 1500, Pushed, 1500 - most},
        {"page, the newest pushed, then a few", -10, true, 30, Pushed, -10},
    };
    chat().sendTime = 1765700000000 + 2000 * 60000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring id = c.before == GroupGone ? L"grp" : L"peer";
        auto win = open(QString::fromStdWString(id));
        CSessionView* view = win->messageView();
        const auto page = texts(c.pageFrom, c.pageFrom + 9);
        if (c.pageFirst)
            win->notify(UiNotifyModule::HistoryPage, 2, id, L"", page.get());
        QPointer<CSessionItem> local;
        if (c.before == Notice) {
            CMessage notice = makeMessage(QStringLiteral("n1"), MsgPrompt, true, chat().sendTime, QStringLiteral("李四加入了群聊"));
            win->notify(UiNotifyModule::MessageReceived, 2, L"", L"", &notice);
            local = view->itemById(QStringLiteral("n1"));
        } else if (c.before == Sending) {
            win->sendMessage(MsgText, QStringLiteral("during the pull"));
            local = view->itemById(QStringLiteral("sent1"));
        } else if (c.before == GroupGone) {
            win->notify(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, L"grp", L"", nullptr);
            local = view->itemAtRow(view->count() - 1);
        } else if (c.before == Pushed) {
            CMessage newest = received(QStringLiteral("h%1").arg(c.pulled - 1), L"peer");
            newest.time = 1765700000000 + (c.pulled - 1) * 60000;
            win->notify(UiNotifyModule::MessageReceived, 2, L"", L"", &newest);
        }
        const bool ownRow = c.before != Nothing && c.before != Pushed;
        if (ownRow) {
            ASSERT_TRUE(local);
        }
        win->notify(UiNotifyModule::LastContactsLoaded, 2, id, L"", texts(0, c.pulled - 1).get());
        if (!c.pageFirst)
            win->notify(UiNotifyModule::HistoryPage, 2, id, L"", page.get());

        const QStringList shown = rowIds(view);
        QStringList expected;
        for (int i = c.oldest; i < c.pulled; ++i)
            expected << QStringLiteral("h%1").arg(i);
        if (local)
            expected << local->id();
        EXPECT_EQ(shown, expected);
        if (ownRow) {
            EXPECT_TRUE(local && view->rowOfItem(local) == view->count() - 1) << "the same row, at the bottom";
        }
        EXPECT_EQ(win->oldestMessageId(), QStringLiteral("h%1").arg(c.oldest).toStdWString());
        EXPECT_EQ(view->seeMoreState(), SeeMoreLink);
        QApplication::processEvents();
        EXPECT_TRUE(view->isAtBottom());
        EXPECT_FALSE(view->newMsgTip() && view->newMsgTip()->isVisible());
        if (c.before == Sending) {
            // Still being sent; its answer reaches it.
            auto* rich = qobject_cast<CSessionRichItem*>(local.data());
            ASSERT_NE(rich, nullptr);
            EXPECT_EQ(rich->sendState(), SendStateSending);
            CMessage acked = makeMessage(QStringLiteral("sent1"), MsgText, false, chat().sendTime,
                                         QStringLiteral("during the pull"));
            win->notify(UiNotifyModule::MessageAcked, 2, L"sent1", L"", &acked);
            EXPECT_EQ(rich->sendState(), SendStateNone);
        }
        win->onSeeMore();
        EXPECT_EQ(chat().lastArgs("queueHistoryRequest").value(1), QStringLiteral("h%1").arg(c.oldest));
    }
}

// A text whose answer timed out is shown failed; when the pull after the
// next login brings it back, the server holds it after all: it is shown as
// sent, with the server's time, once. One the pull does not bring stays
// failed.
TEST_F(SessionWinTest, AFailedTextThePullBringsIsShownSent)
{
    auto win = open(QStringLiteral("peer"));
    CSessionView* view = win->messageView();
    win->notify(UiNotifyModule::HistoryPage, 2, L"peer", L"", texts(0, 9).get());
    for (const QString& text : {QStringLiteral("reached the server"), QStringLiteral("never reached it")}) {
        win->sendMessage(MsgText, text);
    }
    const QStringList ids{QStringLiteral("sent1"), QStringLiteral("sent2")};
    for (const QString& id : ids) {
        CMessage timedOut = makeMessage(id, MsgText, false, chat().sendTime, QString());
        timedOut.status = MessageFailed;
        win->notify(UiNotifyModule::MessageAcked, 0, id.toStdWString(), L"", &timedOut);
        auto* row = qobject_cast<CSessionRichItem*>(view->itemById(id));
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->sendState(), SendStateFailed);
    }

    auto pulled = texts(5, 9);
    const qint64 serverTime = chat().sendTime + 3 * 60000;
    CMessage held = makeMessage(QStringLiteral("sent1"), MsgText, false, serverTime, QStringLiteral("reached the server"));
    pulled->add(&held);
    win->notify(UiNotifyModule::LastContactsLoaded, 2, L"peer", L"", pulled.get());

    auto* reached = qobject_cast<CSessionRichItem*>(view->itemById(QStringLiteral("sent1")));
    auto* lost = qobject_cast<CSessionRichItem*>(view->itemById(QStringLiteral("sent2")));
    ASSERT_NE(reached, nullptr);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(reached->sendState(), SendStateNone);
    EXPECT_EQ(reached->messageTime(), serverTime);
    EXPECT_EQ(lost->sendState(), SendStateFailed);
    EXPECT_EQ(rowIds(view).count(QStringLiteral("sent1")), 1);
}

// A page that holds a row shown already (pushed before the page came) puts
// its other rows in time order around it, not all above it.
TEST_F(SessionWinTest, APageAroundARowShownKeepsTimeOrder)
{
    auto win = open(QStringLiteral("peer"));
    CMessage pushed = received(QStringLiteral("h5"), L"peer");
    pushed.time = 1765700000000 + 5 * 60000;
    win->notify(UiNotifyModule::MessageReceived, 2, L"", L"", &pushed);
    win->notify(UiNotifyModule::HistoryPage, 2, L"peer", L"", texts(0, 9).get());
    QStringList expected;
    for (int i = 0; i <= 9; ++i)
        expected << QStringLiteral("h%1").arg(i);
    EXPECT_EQ(rowIds(win->messageView()), expected);
    EXPECT_EQ(win->oldestMessageId(), L"h0");
}

// A burst of messages delivered in one go (a tick of the notification bus)
// while the window is open: every row in order, and the view taken to its
// end once for the burst, not once a message.
TEST_F(SessionWinTest, ABurstReceivedWhileOpenScrollsOnce)
{
    auto win = open(QStringLiteral("peer"));
    CSessionView* view = win->messageView();
    int scrolls = 0;
    QObject::connect(view, &QListWidget::currentRowChanged, view, [&scrolls] { ++scrolls; });
    for (int i = 0; i < 60; ++i) {
        CMessage m = received(QStringLiteral("r%1").arg(i), L"peer");
        m.time += i * 1000;
        win->notify(UiNotifyModule::MessageReceived, 2, L"", L"", &m);
    }
    EXPECT_TRUE(view->isAtBottom()) << "at its end for the next arrival already";
    QApplication::processEvents();
    EXPECT_EQ(scrolls, 1);
    EXPECT_TRUE(view->isAtBottom());
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    const QStringList shown = rowIds(view);
    ASSERT_EQ(shown.size(), 60);
    EXPECT_EQ(shown.front(), QStringLiteral("r0"));
    EXPECT_EQ(shown.back(), QStringLiteral("r59"));
    EXPECT_EQ(win->conversation().unread, 60);
}

// Received messages that come while the person reads further up leave the
// view where it is, in runs as one by one: every row goes in, in order, and
// counts in the new-message tip. A prompt still takes the person to the end.
TEST_F(SessionWinTest, MessagesReceivedWhileReadingFurtherUpKeepThePlace)
{
    struct Case
    {
        const char* label;
        int run;
        bool prompt;
    };
    const Case cases[] = {
        {"one message", 1, false},
        {"a run delivered in one go", 30, false},
        {"a run ending in a prompt", 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto win = open(QStringLiteral("peer"));
        CSessionView* view = win->messageView();
        view->setEndInterval(0);
        int next = 0;
        const auto deliver = [&](int count, bool promptLast) {
            for (int i = 0; i < count; ++i, ++next) {
                CMessage m = received(QStringLiteral("r%1").arg(next), L"peer");
                m.time += next * 1000;
                if (promptLast && i == count - 1) {
                    auto* prompt = new CMsgPrompt;
                    prompt->text = L"prompt";
                    m.setAttachment(prompt);
                }
                win->notify(UiNotifyModule::MessageReceived, 2, L"", L"", &m);
            }
        };
        deliver(40, false);
        QApplication::processEvents();
        QScrollBar* bar = view->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        ASSERT_EQ(bar->value(), bar->maximum());
        bar->setValue(0);
        QApplication::processEvents();

        deliver(c.run, c.prompt);
        QApplication::processEvents();
        const QStringList shown = rowIds(view);
        ASSERT_EQ(shown.size(), 40 + c.run);
        EXPECT_EQ(shown.back(), QStringLiteral("r%1").arg(40 + c.run - 1));
        if (c.prompt) {
            EXPECT_EQ(bar->value(), bar->maximum()) << "a prompt takes the person to the end";
            continue;
        }
        EXPECT_EQ(bar->value(), 0) << "the place being read stays";
        ASSERT_NE(view->newMsgTip(), nullptr);
        EXPECT_TRUE(view->newMsgTip()->isVisible());
        EXPECT_EQ(view->newMsgTip()->count(), c.run);
    }
}

// A view at its end stays there while its window is away: the main window
// lays out every conversation's window on each of its resizes, the hidden
// ones too, which squeezes a hidden window's view to a stub until it shows
// again. A message that arrives meanwhile is in view when the window is back,
// with no new-message tip.
TEST_F(SessionWinTest, AViewAtItsEndStaysThereWhileItsWindowIsHidden)
{
    // Embedded in the main window's pane, beside the conversation shown
    // meanwhile.
    QWidget pane;
    auto* panes = new QVBoxLayout(&pane);
    panes->setContentsMargins(0, 0, 0, 0);
    auto* win = new TestSessionWin(QStringLiteral("peer"));
    auto* other = new QWidget;
    panes->addWidget(win);
    panes->addWidget(other);
    other->hide();
    pane.resize(710, 600);
    pane.show();
    QApplication::processEvents();
    const auto away = [&] {
        win->hide();
        other->show();
    };
    const auto back = [&] {
        other->hide();
        win->show();
    };
    CSessionView* view = win->messageView();
    view->setEndInterval(0);
    int next = 0;
    const auto deliver = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) {
            CMessage m = received(QStringLiteral("r%1").arg(next), L"peer");
            m.time += next * 1000;
            win->notify(UiNotifyModule::MessageReceived, 2, L"", L"", &m);
        }
        QApplication::processEvents();
    };
    deliver(40);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), bar->maximum());
    const QSize shownSize = view->size();

    // The main window is resized as a conversation is clicked: every
    // conversation's window is laid out, the one going away too.
    win->updateViewGeometry();
    away();
    QApplication::processEvents();
    deliver(1);
    back();
    QApplication::processEvents();

    EXPECT_EQ(view->size(), shownSize);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the view is at its end";
    EXPECT_TRUE(view->isAtBottom());
    EXPECT_TRUE(!view->newMsgTip() || !view->newMsgTip()->isVisible()) << "no tip for a message in view";
    const QRect last = view->visualItemRect(view->item(view->count() - 1));
    EXPECT_LE(last.bottom(), view->viewport()->rect().bottom()) << "the new message is in view";

    // Read further up, away and back: the place stays and the tip counts.
    bar->setValue(0);
    QApplication::processEvents();
    win->updateViewGeometry();
    away();
    deliver(1);
    back();
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    ASSERT_NE(view->newMsgTip(), nullptr);
    EXPECT_TRUE(view->newMsgTip()->isVisible());
    EXPECT_EQ(view->newMsgTip()->count(), 1);
}

TEST_F(SessionWinTest, MentionPickerFollowsTheEditor)
{
    auto win = open(QStringLiteral("grp"));
    CSearchGroupMemberWin* picker = win->memberPicker();
    ASSERT_NE(picker, nullptr);
    CMsgTextEdit* edit = win->msgEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("@"));
    EXPECT_EQ(controls.contactsFake.lastArgs("searchGroupMember"), (QStringList{QStringLiteral("grp"), QString()}));
    QTest::keyClicks(edit, QStringLiteral("z"));
    EXPECT_EQ(controls.contactsFake.lastArgs("searchGroupMember"),
              (QStringList{QStringLiteral("grp"), QStringLiteral("z")}));

    const auto result = [](int count) {
        auto list = std::make_unique<CDataList>();
        for (int i = 0; i < count; ++i) {
            CGroupMember member;
            member.id = L"m" + std::to_wstring(i);
            member.name = L"成员" + std::to_wstring(i);
            list->add(&member);
        }
        return list;
    };
    auto three = result(3);
    picker->notify(UiNotifyModule::GroupMemberSearch, 2, L"grp", L"z", three.get());
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->height(), 120);
    EXPECT_EQ(picker->width(), 160);
    auto seven = result(7);
    picker->notify(UiNotifyModule::GroupMemberSearch, 2, L"grp", L"z", seven.get());
    EXPECT_EQ(picker->height(), 200);
    EXPECT_EQ(picker->memberList()->currentItem(), picker->memberList()->item(6)) << "the bottom row is current";

    auto other = result(2);
    picker->notify(UiNotifyModule::GroupMemberSearch, 2, L"another-group", L"", other.get());
    EXPECT_EQ(picker->memberList()->count(), 7) << "another conversation's result is ignored";

    const int sentBefore = chat().count("sendText");
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(chat().count("sendText"), sentBefore) << "Enter chooses a member, it does not send";
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("@成员5 "));
    EXPECT_FALSE(edit->isAtActive());
    EXPECT_FALSE(picker->isVisible());

    auto late = result(3);
    picker->notify(UiNotifyModule::GroupMemberSearch, 2, L"grp", L"", late.get());
    EXPECT_FALSE(picker->isVisible()) << "a late result after the mention ended stays hidden";
    EXPECT_EQ(picker->memberList()->count(), 0);
}

// Escape while the picker shows members closes the picker and nothing
// else: the mention stays as typed and the key does not go on past the
// editor to the chat window, which closes the main window (an embedded
// chat) on Escape.
TEST_F(SessionWinTest, EscapeClosesOnlyTheMentionPicker)
{
    // Counts the Escape presses that leave the editor for its parents.
    struct EscapeCount : QObject
    {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ++count;
            return false;
        }
    } escapes;
    auto win = open(QStringLiteral("grp"));
    CSearchGroupMemberWin* picker = win->memberPicker();
    ASSERT_NE(picker, nullptr);
    CMsgTextEdit* edit = win->msgEdit();
    edit->parentWidget()->installEventFilter(&escapes);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("@g"));
    CDataList members;
    CGroupMember member;
    member.id = L"m1";
    member.name = L"高超";
    members.add(&member);
    picker->notify(UiNotifyModule::GroupMemberSearch, 2, L"grp", L"g", &members);
    ASSERT_TRUE(picker->isVisible());

    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(edit->isAtActive());
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("@g"));
    EXPECT_EQ(escapes.count, 0) << "the picker's Escape went on towards the chat and main windows";

    // With the picker closed, Escape goes on as before.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(escapes.count, 1);
    edit->parentWidget()->removeEventFilter(&escapes);
}

// Until the picker shows members, Return sends what was typed, the "@"
// and its key included, as it does without a mention.
TEST_F(SessionWinTest, EnterSendsWhileThePickerShowsNoMember)
{
    struct Case {
        const char* typed;
        bool emptyAnswer;  // the search answered with no member
    };
    const Case cases[] = {{"hi @", false}, {"@zz", true}};
    auto win = open(QStringLiteral("grp"));
    CSearchGroupMemberWin* picker = win->memberPicker();
    ASSERT_NE(picker, nullptr);
    CMsgTextEdit* edit = win->msgEdit();
    edit->setFocus();
    for (const Case& c : cases) {
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        ASSERT_TRUE(edit->isAtActive()) << c.typed;
        if (c.emptyAnswer) {
            CDataList none;
            picker->notify(UiNotifyModule::GroupMemberSearch, 2, L"grp", L"zz", &none);
        }
        ASSERT_FALSE(picker->isVisible()) << c.typed;
        const int before = chat().count("sendText");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(chat().count("sendText"), before + 1) << c.typed;
        EXPECT_EQ(chat().lastArgs("sendText").value(2), QString::fromUtf8(c.typed));
        EXPECT_TRUE(edit->toPlainText().isEmpty()) << c.typed;
        EXPECT_FALSE(edit->isAtActive()) << "sending ends the mention";

        CDataList late;
        CGroupMember member;
        member.id = L"m1";
        member.name = L"成员1";
        late.add(&member);
        picker->notify(UiNotifyModule::GroupMemberSearch, 2, L"grp", L"", &late);
        EXPECT_FALSE(picker->isVisible()) << "the answer after sending opens nothing";
    }
}

TEST_F(SessionWinTest, GroupSetupAndMemberFilter)
{
    auto win = open(QStringLiteral("grp"));
    EXPECT_EQ(win->titleLabel()->text(), QStringLiteral("项目组(3)"));
    // The pointer over the title underlines it; its text never shows markup.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(win->titleLabel(), &enter);
    EXPECT_EQ(win->titleLabel()->text(), QStringLiteral("项目组(3)"));
    EXPECT_TRUE(win->titleLabel()->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(win->titleLabel(), &leave);
    EXPECT_FALSE(win->titleLabel()->font().underline());
    EXPECT_EQ(win->memberCountLabel()->text(), QStringLiteral("群成员(3)"));
    EXPECT_EQ(win->memberList()->count(), 3);
    EXPECT_FALSE(win->shakeButton()->isVisible());
    EXPECT_FALSE(win->burnCheckBox()->isVisible());
    EXPECT_TRUE(win->sidePanel()->isVisible());
    EXPECT_EQ(win->noticeEdit()->toPlainText(), QStringLiteral("<b>x</b>")) << "the notice shows literally";

    struct Case {
        const char* key;
        int shown;
    };
    const Case cases[] = {{"zsf", 1}, {"ZSF", 1}, {"zhangsanfeng", 1}, {"三", 1}, {"x", 0}, {"", 3}};
    for (const Case& c : cases) {
        win->onSearInputChanged(QString::fromUtf8(c.key));
        int shown = 0;
        for (int i = 0; i < win->memberList()->count(); ++i)
            shown += win->memberList()->QListWidget::item(i)->isHidden() ? 0 : 1;
        EXPECT_EQ(shown, c.shown) << c.key;
    }

    win->setMemberPanelVisible(false);
    EXPECT_FALSE(win->sideButtonRow()->isVisible());
    EXPECT_FALSE(win->showLeftPanelButton()->isVisible());
}

// The texts the labels inside a widget show.
QString labelTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(QLatin1Char('|'));
}

// The group is gone while its window is open (disbanded, the person taken
// out of it, or left): a line says so, and a send is refused with a tip that
// leaves what was typed in the editor; nothing reaches the controller.
TEST_F(SessionWinTest, AGroupThatIsGoneSaysSoAndKeepsWhatWasTyped)
{
    struct Case {
        UiNotifyModule::Code module;
        const char* line;
    };
    const Case cases[] = {{UiNotifyModule::GroupRemoved, "该群聊已解散，或你已被移出该群聊"},
        {UiNotifyModule::GroupQuit, "你已退出该群聊"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        chat().calls.clear();
        auto win = open(QStringLiteral("grp"));
        auto peer = open(QStringLiteral("peer"));
        // Enough rows to fill the view: the line saying so is at its foot.
        auto page = texts(0, 29);
        win->notify(UiNotifyModule::HistoryPage, 2, L"grp", L"", page.get());
        const int rows = win->messageView()->count();
        win->notify(c.module, UiNotifyResult::Failed, L"grp", L"", nullptr);
        win->notify(c.module, UiNotifyResult::Succeeded, L"other", L"", nullptr);
        peer->notify(c.module, UiNotifyResult::Succeeded, L"peer", L"", nullptr);
        EXPECT_EQ(win->messageView()->count(), rows);
        win->notify(c.module, UiNotifyResult::Succeeded, L"grp", L"", nullptr);
        const int told = win->messageView()->count();
        EXPECT_GT(told, rows);
        win->notify(c.module, UiNotifyResult::Succeeded, L"grp", L"", nullptr);
        EXPECT_EQ(win->messageView()->count(), told) << "one line, however often told";
        EXPECT_TRUE(labelTexts(win->messageView()).contains(QString::fromUtf8(c.line)))
            << labelTexts(win->messageView()).toStdString();

        win->msgEdit()->setPlainText(QStringLiteral("还没发出的话"));
        win->onBtnSendClicked(false);
        win->sendFile(image);
        EXPECT_EQ(chat().count("sendText"), 0);
        EXPECT_EQ(chat().count("sendFile"), 0);
        EXPECT_EQ(win->msgEdit()->toPlainText(), QStringLiteral("还没发出的话"));
        ASSERT_NE(win->messageView()->bottomTip(), nullptr);
        EXPECT_TRUE(win->messageView()->bottomTip()->isVisible());
        EXPECT_EQ(win->messageView()->bottomTip()->text(), QStringLiteral("你已不在该群聊中，无法发送消息"));
        // The tip covers none of the rows: they end above it, and the view
        // still ends at its last row (that line).
        CSessionView* view = win->messageView();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->bottomTip()->isVisible(); }, velta_test::waitLimitMs(5000)));
        QApplication::processEvents();
        EXPECT_FALSE(view->viewport()->geometry().intersects(view->bottomTip()->geometry()))
            << "viewport ends " << view->viewport()->geometry().bottom() << ", tip starts "
            << view->bottomTip()->geometry().top();
        EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        QDir pictures(QStringLiteral(VELTA_BINARY_DIR));
        pictures.mkpath(QStringLiteral("gallery"));
        win->grab().save(pictures.filePath(QStringLiteral("gallery/chat_group_gone_tip_%1.png").arg(int(c.module))));

        peer->msgEdit()->setPlainText(QStringLiteral("照常"));
        peer->onBtnSendClicked(false);
        EXPECT_EQ(chat().count("sendText"), 1) << "other windows send as before";
    }
}

// A group opened from what is stored (a search, the message manager) whose
// conversation is gone from the recent list by the time its window is made
// (the server said on the way that the group is no longer the user's) is
// still the group's window, under the name stored: told the group went, it
// says so and refuses to send, as an open group's window does.
TEST_F(SessionWinTest, AGroupWhoseConversationWentOnTheWayIsStillTheGroups)
{
    struct Case {
        const char* what;
        bool listed;            // the conversation still in the recent list
        std::wstring listedName;
        bool groupStored;
        QString title;
    };
    const Case cases[] = {
        {"conversation gone, group stored", false, L"", true, QStringLiteral("项目组")},
        {"conversation listed without a name", true, L"", true, QStringLiteral("项目组")},
        {"nothing stored of it", false, L"", false, QString()},
    };
    const std::vector<CSession> sessions = chat().sessions;
    const std::vector<CGroup> groups = controls.contactsFake.groups;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chat().sessions = {sessions[0]};
        if (c.listed) {
            CSession listed = sessions[1];
            listed.name = c.listedName;
            chat().sessions.push_back(listed);
        }
        controls.contactsFake.groups.clear();
        if (c.groupStored)
            controls.contactsFake.groups = groups;
        chat().calls.clear();
        auto win = std::make_unique<TestSessionWin>(QStringLiteral("grp"), SessionGroup);
        win->resize(710, 600);
        win->show();
        QApplication::processEvents();
        EXPECT_EQ(win->conversation().belong, SessionGroup);
        EXPECT_EQ(win->title(), c.title);
        EXPECT_FALSE(win->groupShareButton()->isHidden());

        win->notify(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, L"grp", L"", nullptr);
        EXPECT_TRUE(labelTexts(win->messageView()).contains(QStringLiteral("该群聊已解散，或你已被移出该群聊")))
            << labelTexts(win->messageView()).toStdString();
        EXPECT_EQ(win->memberCountLabel()->text(), QStringLiteral("群成员(0)"));
        win->msgEdit()->setPlainText(QStringLiteral("还没发出的话"));
        win->onBtnSendClicked(false);
        EXPECT_EQ(chat().count("sendText"), 0);
        ASSERT_NE(win->messageView()->bottomTip(), nullptr);
        EXPECT_EQ(win->messageView()->bottomTip()->text(), QStringLiteral("你已不在该群聊中，无法发送消息"));
    }
    chat().sessions = sessions;
    controls.contactsFake.groups = groups;
}

// A member change in a group of hundreds touches only the rows concerned:
// the others stay the same rows, the list keeps its place and its search,
// a new member takes its place in the group's order.
TEST_F(SessionWinTest, AMemberChangeKeepsTheOtherMembersRows)
{
    const auto groupOf = [](const std::vector<int>& numbers) {
        CGroup group;
        group.id = L"grp";
        group.name = L"项目组";
        group.count = static_cast<int>(numbers.size());
        for (int n : numbers) {
            auto* member = new CGroupMember;
            member->id = L"u" + std::to_wstring(n);
            member->name = L"成员" + std::to_wstring(n);
            group.members.push_back(member);
        }
        return group;
    };
    std::vector<int> numbers;
    for (int n = 0; n < 200; ++n)
        numbers.push_back(n);
    controls.contactsFake.groups = {groupOf(numbers)};
    auto win = open(QStringLiteral("grp"));
    CCommonList* list = win->memberList();
    ASSERT_EQ(list->count(), 200);
    // Only the rows in view are built; the rest wait as state.
    const auto built = [list] {
        int count = 0;
        for (CCommonListItem* row : list->items())
            count += row->isContentBuilt() ? 1 : 0;
        return count;
    };
    EXPECT_LE(built(), 60);
    EXPECT_FALSE(list->itemById(QStringLiteral("u199"))->isContentBuilt());
    list->scrollToItem(list->QListWidget::item(150));
    QApplication::processEvents();
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    QPointer<CCommonListItem> kept = list->itemById(QStringLiteral("u150"));
    ASSERT_TRUE(kept);

    // u10 leaves, u500 joins at the front.
    numbers.erase(numbers.begin() + 10);
    numbers.insert(numbers.begin(), 500);
    CGroup changed = groupOf(numbers);
    controls.contactsFake.groups = {changed};
    win->notify(UiNotifyModule::MembersRemoved, UiNotifyResult::Succeeded, L"grp", L"", &changed);
    QApplication::processEvents();
    EXPECT_EQ(list->count(), 200);
    EXPECT_TRUE(kept && list->itemById(QStringLiteral("u150")) == kept) << "the same row";
    EXPECT_EQ(list->itemById(QStringLiteral("u10")), nullptr);
    EXPECT_EQ(list->row(list->itemById(QStringLiteral("u500"))), 0);
    EXPECT_EQ(list->row(kept), 150);
    EXPECT_GT(list->verticalScrollBar()->value(), 0) << "the list stays where it was";

    // With a search typed, a change keeps only the matching rows shown.
    win->memberSearchBar()->setText(QStringLiteral("成员19"));
    numbers.push_back(1900);
    numbers.push_back(2000);
    changed = groupOf(numbers);
    controls.contactsFake.groups = {changed};
    win->notify(UiNotifyModule::MembersAdded, UiNotifyResult::Succeeded, L"grp", L"", &changed);
    int shown = 0;
    for (int i = 0; i < list->count(); ++i)
        shown += list->QListWidget::item(i)->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 12) << "19, 190 to 199 and 1900";
}

// A gone group's window shows no members. It is hidden and used again, so
// once the group lists the user again (invited back) it sends and shows the
// members again; news of the group that does not list the user changes
// nothing.
TEST_F(SessionWinTest, AGoneGroupShowsNoMembersUntilItListsTheUserAgain)
{
    controls.accountFake.currentUser.id = L"me";
    auto win = open(QStringLiteral("grp"));
    ASSERT_EQ(win->memberList()->count(), 3);
    win->notify(UiNotifyModule::GroupRemoved, UiNotifyResult::Succeeded, L"grp", L"", nullptr);
    EXPECT_EQ(win->memberList()->count(), 0);
    EXPECT_EQ(win->memberCountLabel()->text(), QStringLiteral("群成员(0)"));
    EXPECT_EQ(win->titleLabel()->text(), QStringLiteral("项目组"));

    const auto groupOf = [](std::initializer_list<const wchar_t*> ids) {
        CGroup group;
        group.id = L"grp";
        group.name = L"项目组";
        group.count = static_cast<int>(ids.size());
        for (const wchar_t* id : ids) {
            auto* member = new CGroupMember;
            member->id = id;
            member->name = std::wstring(L"名") + id;
            group.members.push_back(member);
        }
        return group;
    };
    const auto sendsText = [&](const QString& text) {
        chat().calls.clear();
        win->msgEdit()->setPlainText(text);
        win->onBtnSendClicked(false);
        return chat().count("sendText") == 1;
    };
    // The group as others still see it, and members changed without the user.
    CGroup without = groupOf({L"u-张三丰", L"u-李四"});
    controls.contactsFake.groups = {without};
    win->notify(UiNotifyModule::GroupChanged, UiNotifyResult::Succeeded, L"grp", L"", &without);
    win->notify(UiNotifyModule::MembersRemoved, UiNotifyResult::Succeeded, L"grp", L"", &without);
    EXPECT_EQ(win->memberList()->count(), 0);
    EXPECT_FALSE(sendsText(QStringLiteral("还不行")));

    // Invited back: the answer for the group lists the user.
    CGroup with = groupOf({L"u-张三丰", L"u-李四", L"me"});
    controls.contactsFake.groups = {with};
    ASSERT_TRUE(win->messageView()->bottomTip() && win->messageView()->bottomTip()->isVisible());
    win->notify(UiNotifyModule::GroupChanged, UiNotifyResult::Succeeded, L"grp", L"", &with);
    EXPECT_FALSE(win->messageView()->bottomTip()->isVisible()) << "the refusal no longer holds";
    EXPECT_EQ(win->memberList()->count(), 3);
    EXPECT_EQ(win->memberCountLabel()->text(), QStringLiteral("群成员(3)"));
    EXPECT_EQ(win->titleLabel()->text(), QStringLiteral("项目组(3)"));
    EXPECT_TRUE(sendsText(QStringLiteral("我回来了")));
}

TEST_F(SessionWinTest, SendingFilesByConversationKind)
{
    const QString file = dirs.path() + QStringLiteral("/a.docx");
    QFile(file).open(QIODevice::WriteOnly);
    {
        auto group = open(QStringLiteral("grp"));
        group->sendFile(file);
        EXPECT_EQ(chat().count("sendFile"), 1) << "a group uploads and sends a file message";
    }
    auto win = open(QStringLiteral("peer"));
    chat().answers["checkSendFile"] = QStringLiteral("发送文件失败，不能为空文件！");
    win->sendFile(file);
    EXPECT_EQ(boxes.value(0), QStringLiteral("发送失败：发送文件失败，不能为空文件！"));
    EXPECT_EQ(controls.filesFake.count("sendOfflineFile"), 0);

    chat().answers.erase("checkSendFile");
    controls.filesFake.answers["sendOfflineFile"] = QStringLiteral("对方拒绝接收");
    win->sendFile(file);
    EXPECT_EQ(controls.filesFake.count("sendOfflineFile"), 1);
    EXPECT_EQ(boxes.value(1), QStringLiteral("发送失败：对方拒绝接收")) << "a refused offline send is reported";
}

// A picture larger than the program reads (its header says so, or it holds
// something else that does) is neither sent nor put into the editor, and
// the window says why; the other pictures picked with it go.
TEST_F(SessionWinTest, APictureLargerThanTheProgramReadsIsNotSent)
{
    auto win = open(QStringLiteral("peer"));
    const QString huge = dirs.path() + QStringLiteral("/huge.png");
    QImage mono(9000, 8000, QImage::Format_Mono);
    mono.fill(0);
    ASSERT_TRUE(mono.save(huge));
    const QString drawing = dirs.path() + QStringLiteral("/drawing.gif");
    {
        QFile file(drawing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='9000' height='8000'/>");
    }
    chatHooks().pickFiles = [&](QWidget*, const QString&, const QString&) {
        return QStringList{huge, drawing, image};
    };
    win->onBtnSendImageClicked(false);
    EXPECT_EQ(sends(), QStringList{QStringLiteral("image:pic.jpg")});
    CSessionOperTip* tip = win->messageView()->bottomTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), QStringLiteral("图片过大，无法发送"));

    tip->hide();
    for (const QString& path : {huge, drawing}) {
        win->msgEdit()->insertImage(path);
        EXPECT_FALSE(win->msgEdit()->toHtml().contains(QLatin1String("<img"))) << path.toStdString();
        EXPECT_TRUE(tip->isVisible()) << path.toStdString();
        tip->hide();
    }
    win->msgEdit()->insertImage(image);
    EXPECT_TRUE(win->msgEdit()->toHtml().contains(QLatin1String("<img")));
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(SessionWinTest, DraftSummaryAndTitle)
{
    auto win = open(QStringLiteral("peer"));
    EXPECT_EQ(win->draftText(), QString());
    QString face = QStringLiteral("[微笑]");
    CFaceManager::instance()->faceTextToHtml(face, 24, 24, false);
    win->msgEdit()->insertPlainText(QStringLiteral("<b>w "));
    win->msgEdit()->insertHtml(face);
    win->msgEdit()->insertPlainText(QStringLiteral(" "));
    win->msgEdit()->insertImage(image);
    const QString draft = win->draftText();
    EXPECT_TRUE(draft.startsWith(QStringLiteral("<span style=\"color:#ffdd2b2b\">[草稿]</span>&lt;b&gt;w&nbsp;<img")))
        << "typed text stays text, faces become pictures: " << draft.toStdString();
    EXPECT_TRUE(draft.endsWith(QStringLiteral("[图片]"))) << draft.toStdString();
    EXPECT_TRUE(draft.contains(QStringLiteral("width=\"16\""))) << draft.toStdString();

    // Words keep their spaces; line breaks and runs of spaces read as one.
    win->msgEdit()->clear();
    win->msgEdit()->insertPlainText(QStringLiteral("hello world  你 好\n\n第二行"));
    EXPECT_EQ(win->draftText(), QStringLiteral("<span style=\"color:#ffdd2b2b\">[草稿]</span>hello world 你 好 第二行"));

    win->setTitleCount(3);
    win->setTitle(QStringLiteral("名字") + QString(200, QLatin1Char('x')));
    EXPECT_TRUE(win->titleLabel()->text().endsWith(QStringLiteral("…(3)"))) << win->titleLabel()->text().toStdString();
    win->setTitle(QString());
    EXPECT_TRUE(win->titleLabel()->text().endsWith(QStringLiteral("(3)"))) << "an empty title leaves the label";
}

} // namespace

TEST_F(SessionWinTest, ClickingAVideoFetchesAMissingThumbnailAndOpensThePlayer)
{
    QStringList played;
    chatHooks().showVideoPlayer = [&](const CMessage& message) { played << QString::fromStdWString(message.id); };
    CMessage video = makeMessage("v1", MsgVideo, true, 1765700000000);
    video.attachment->attachId = L"f-video";
    CMessage text = received("t1", L"peer");
    chat().messages[L"peer"] = {video, text};
    auto win = open(QStringLiteral("peer"));

    for (const char* id : {"t1", "missing"})
        win->onItemClicked(QString::fromLatin1(id));
    EXPECT_TRUE(played.isEmpty());
    win->onItemClicked(QStringLiteral("v1"));
    EXPECT_EQ(played, QStringList{"v1"});
    ASSERT_EQ(chat().count("downloadAttachment"), 1);
    EXPECT_EQ(chat().lastArgs("downloadAttachment").value(0), "v1");
    EXPECT_EQ(chat().lastArgs("downloadAttachment").value(2), QString::number(int(AttachmentPart::Thumbnail)));

    // Without a player the person is told, nothing pretends to play.
    chatHooks().showVideoPlayer = nullptr;
    win->onItemClicked(QStringLiteral("v1"));
    EXPECT_EQ(played.size(), 1);
    ASSERT_NE(win->messageView()->topTip(), nullptr);
    EXPECT_EQ(win->messageView()->topTip()->text(), chatNotAvailableText());
}
