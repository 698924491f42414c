// Renders a conversation holding every kind of message, and the open
// emoticon picker, to PNG files under <build>/gallery/ for people to look at.

#include "ChatTestSupport.h"
#include "tests/support/AccessibleNames.h"
#include "tests/support/LabelFonts.h"

#include "foundation/FileUtil.h"
#include "ui/chat/Bubble.h"
#include "ui/chat/FaceWin.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/SessionOnlineFileItem.h"
#include "ui/chat/SessionSeeMoreItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowMessage.h"
#include "model/Photo.h"
#include "ui/kit/HeadWidgetManagerEx.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {


// Feeds made-up messages through CShowMessage into a CSessionView on a plain page, and saves what
// the widgets paint as PNG files in the build tree. The fixture holds the page, the view and the
// fakes behind them; SetUp ties the message builder to the view, which has to happen before a row
// is created. Each test shows and sizes the page, adds rows, lets events run and takes a snapshot.
// The pictures are judged by eye, while assertions cover what a program can tell, such as the
// new-message tip. The picker test stands apart and uses no fixture.
QString galleryPath(const QString& name)
{
    QDir dir(QStringLiteral(VELTA_BINARY_DIR));
    dir.mkpath(QStringLiteral("gallery"));
    return dir.filePath(QStringLiteral("gallery/") + name);
}

// Runs the event loop three times because handling one layout or paint event can post another,
// then lets the widget paint itself into an image, so windows on top of it do not matter. The
// checks are EXPECTs: a bad label font or an unnamed control is reported, yet the picture is
// written and the test goes on.
QImage snapshot(QWidget* widget, const QString& name)
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(galleryPath(name))) << name.toStdString();
    EXPECT_EQ(labelsMeasuredInAnotherFont(widget), "") << name.toStdString();
    EXPECT_EQ(unnamedControls(widget), "") << name.toStdString();
    return image;
}

class ChatGalleryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSession session;
        session.id = L"g1";
        session.name = L"产品讨论组";
        session.belong = SessionGroup;
        show.init(&view, session);
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, QColor(0xf5, 0xf6, 0xf7));
        page.setPalette(palette);
        // The layout ties the view to the page's full area, so the tests set the view's size by
        // resizing the page.
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&view);
    }

    // Callers fill in the attachment's id before this call and create the row after it, so the
    // path belongs to this message and the picture is on disk when the row is built. QImage picks
    // the file format from the path's suffix.
    QString thumbnail(const CMessage& message, const QImage& picture)
    {
        const QString path = QString::fromStdWString(message.attachLocalPath(true));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        return path;
    }
    // Shapes scale with the size asked for. At 600 by 400 the hill is an ellipse of 600 by 400
    // placed at (-150, 266), of which the top shows, and the sun is 80 wide at (450, 50). The
    // gradient covers every pixel first, as a new QImage starts with undefined content.
    static QImage photo(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor(90, 160, 230));
        sky.setColorAt(1, QColor(200, 230, 250));
        p.fillRect(image.rect(), sky);
        p.setBrush(QColor(70, 140, 70));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(-w / 4, h * 2 / 3, w, h));
        p.setBrush(QColor(250, 210, 60));
        p.drawEllipse(QRect(w * 3 / 4, h / 8, h / 5, h / 5));
        return image;
    }
    // Two overlapping circles and a triangle make a heart on a clear ground, to show how a row
    // treats a picture with transparency. The fill is needed because a new QImage is not cleared.
    static QImage transparentSticker()
    {
        QImage image(90, 90, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(240, 80, 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(5, 20, 45, 45));
        p.drawEllipse(QRect(40, 20, 45, 45));
        QPolygon tip;
        tip << QPoint(9, 52) << QPoint(81, 52) << QPoint(45, 88);
        p.drawPolygon(tip);
        return image;
    }

    // Every kind of message, in one group conversation.
    void fillConversation(qint64 start)
    {
        qint64 t = start;
        // Moves the shared clock forward and answers the new time, so it is called once per
        // message, in row order. The steps add up to 45 minutes, which keeps the last message in
        // the past when the start is three hours ago.
        auto next = [&t](int minutes) { return t += minutes * kMinute; };
        show.createItem(makeMessage("p1", MsgPrompt, true, next(0), "张三 邀请 李四 加入了群聊"), true);
        show.createItem(makeMessage("t1", MsgText, true, next(1), "早上好[微笑] 今天的评审资料在 https://intranet.example.com/review"), true);
        // The tags in this text let a viewer see whether markup is shown as typed.
        CMessage own = makeMessage("t2", MsgText, false, next(1), "收到[OK][强]，十点见。<b>不是粗体</b> 纪要 https://intranet.example.com/minutes");
        show.createItem(own, true);
        CMessage sending = makeMessage("t3", MsgText, false, next(1), "正在发送的一条消息 😀");
        // The state is set before createItem, so that the row is built from it.
        sending.status = MessageSending;
        show.createItem(sending, true);
        CMessage failed = makeMessage("t4", MsgText, false, next(1), "这条发送失败了");
        failed.status = MessageFailed;
        show.createItem(failed, true);

        CMessage picture = makeMessage("i1", MsgImage, true, next(7));
        picture.attachment->attachId = L"photo1";
        picture.attachment->attachExt = L"jpg";
        thumbnail(picture, photo(600, 400));
        show.createItem(picture, true);
        CMessage sticker = makeMessage("i2", MsgImage, false, next(1));
        sticker.attachment->attachId = L"sticker";
        sticker.attachment->attachExt = L"png";
        thumbnail(sticker, transparentSticker());
        show.createItem(sticker, true);
        CMessage gif = makeMessage("i3", MsgImage, true, next(1));
        gif.attachment->attachId = L"bounce";
        gif.attachment->attachExt = L"gif";
        // Copied as a file, since a QImage holds a single frame and Qt has no GIF writer.
        QFile::copy(QStringLiteral(VELTA_SOURCE_DIR "/tests/ui/chat/data/bounce.gif"),
                    QString::fromStdWString(gif.attachLocalPath(true)));
        show.createItem(gif, true);
        CMessage video = makeMessage("v1", MsgVideo, false, next(1));
        video.attachment->attachId = L"clip";
        thumbnail(video, photo(320, 180));
        show.createItem(video, true);
        CMessage position = makeMessage("l1", MsgPosition, true, next(1), "北京市海淀区中关村大街1号");
        show.createItem(position, true);

        // File cards in each state.
        const QString saved = dirs.path() + QStringLiteral("/季度报告.pdf");
        // A real file, for the cards f1 and f4 whose attachPath names it.
        QFile file(saved);
        file.open(QIODevice::WriteOnly);
        file.write("pdf");
        file.close();
        CMessage received = makeMessage("f1", MsgFile, true, next(8), "季度报告.pdf");
        received.attachment->length = 2.5 * 1024 * 1024;
        received.attachment->attachPath = saved.toStdWString();
        show.createItem(received, true);
        CMessage notLocal = makeMessage("f2", MsgFile, true, next(1), "设计稿-最终版-第三次修改-确认.sketch");
        notLocal.attachment->length = 48 * 1024 * 1024;
        // This cast and those below rely on makeMessage having made the attachment class that
        // belongs to the message type; static_cast checks nothing at run time.
        static_cast<CMsgFile*>(notLocal.attachment)->isGroupFile = 1;
        show.createItem(notLocal, true);
        CMessage uploading = makeMessage("f3", MsgFile, false, next(1), "会议纪要.docx");
        uploading.attachment->length = 320 * 1024;
        uploading.status = MessageSending;
        // The fake control knows of the running transfer before the row is made; the progress
        // comes after, when there is a row with that id to take it.
        control.transfers.insert("f3", TransferRunning);
        show.createItem(uploading, true);
        show.onProgress(L"f3", 45);
        CMessage uploadFailed = makeMessage("f4", MsgFile, false, next(1), "预算.xlsx");
        uploadFailed.attachment->length = 80 * 1024;
        uploadFailed.status = MessageFailed;
        uploadFailed.attachment->attachPath = saved.toStdWString();
        show.createItem(uploadFailed, true);
        CMessage sent = makeMessage("f5", MsgFile, false, next(1), "安装包.zip");
        sent.attachment->length = 12 * 1024 * 1024;
        // No file of this name is written, so this card stands for one that was sent and has since
        // gone from the disk.
        sent.attachment->attachPath = (dirs.path() + QStringLiteral("/gone.zip")).toStdWString();
        show.createItem(sent, true);

        CMessage link = makeMessage("r1", MsgRichLink, true, next(9));
        auto* item = new RichLinkItem;
        item->title = L"本周发布说明";
        item->desc = L"新增会话置顶、消息撤回后重新编辑、文件断点续传；修复了若干问题。点击查看完整说明与升级指引。";
        item->url = L"https://intranet.example.com/notes";
        static_cast<CMsgRichTextLink*>(link.attachment)->items.push_back(item);
        link.status = MessageUnopened;
        show.createItem(link, true);

        show.createItem(makeMessage("s1", MsgShake, true, next(1)), true);
        show.createItem(makeMessage("s2", MsgShake, false, next(1)), true);
        CMessage remote = makeMessage("rc1", MsgRemoteControl, true, next(1));
        static_cast<CMsgRemoteControl*>(remote.attachment)->action = 1;
        show.createItem(remote, true);
        show.createItem(makeMessage("t5", MsgText, false, next(1), "准备撤回的话"), true);
        CMessage recall = makeMessage("rv1", MsgRecall, false, next(1));
        // Names the text created just before, so this recall has a row to act on. The next one
        // names an id that no message here has, which covers a recall of something not in the
        // view.
        static_cast<CMsgTurnback*>(recall.attachment)->recallId = L"t5";
        static_cast<CMsgTurnback*>(recall.attachment)->recallText = L"准备撤回的话";
        show.createItem(recall, true);
        CMessage theirRecall = makeMessage("rv2", MsgRecall, true, next(1));
        static_cast<CMsgTurnback*>(theirRecall.attachment)->recallId = L"nothing";
        show.createItem(theirRecall, true);
        show.createItem(makeMessage("u1", MsgTalk, true, next(1)), true);
        CMessage burn = makeMessage("b1", MsgText, true, next(1), "阅后即焚");
        burn.callback = 1;
        show.createItem(burn, true);
        show.createItem(makeMessage("t6", MsgText, true, next(1),
                                    "最后一条：一段比较长的文字，用来看看气泡在最大宽度处如何换行，"
                                    "以及多行文字在气泡里的行距和边距是否合适。"),
                        true);
    }

    // The avatars the core would hand out: a coloured disc with the
    // person's first character, drawn here.
    static QImage avatar(const QString& id)
    {
        // The account's own id gets blue and its own character, any other id orange, so the two
        // sides of the conversation can be told apart in the pictures.
        const bool own = id == QStringLiteral("me");
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(own ? QColor(46, 125, 200) : QColor(230, 120, 60));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(30);
        p.setFont(font);
        p.drawText(image.rect(), Qt::AlignCenter, own ? QStringLiteral("我") : QStringLiteral("张"));
        return image;
    }

    // Declared first, so it is there before the widgets that show avatars and is destroyed after
    // them. It fills in the picture at once, whatever size is asked for.
    CHeadWidgetManagerEx heads{[](const QString& id, int, CPhoto& out) {
        out.image = QVariant::fromValue(avatar(id));
    }};
    TempAccountDirs dirs;
    FakeChatRowControl control;
    // Keeps a pointer to control, which therefore has to be declared above it.
    CShowMessage show{&control};
    QWidget page;
    // A child of page that is also a member: being declared after page, it is destroyed first and
    // leaves the page's list of children, so the page does not delete it a second time.
    CSessionView view{&page};
};

TEST_F(ChatGalleryTest, ConversationWithEveryKind)
{
    page.resize(720, 600);
    page.show();
    fillConversation(QDateTime::currentMSecsSinceEpoch() - 3 * 60 * kMinute);
    QApplication::processEvents();

    // The whole conversation in one tall picture.
    int total = 0;
    // The page is already shown at a width of 720, and the tall resize keeps that width, so the
    // heights added up here still hold. The 20 extra pixels leave some room below the last row.
    for (int i = 0; i < view.count(); ++i)
        total += view.item(i)->sizeHint().height();
    page.resize(720, total + 20);
    view.forceToTop();
    view.verticalScrollBar()->setValue(0);
    const QImage all = snapshot(&page, QStringLiteral("chat_conversation.png"));
    // At a pixel ratio of 1 the picture is total + 20 high, so rows that were missing or had
    // collapsed would fail here.
    EXPECT_GT(all.height(), 1500);

    // A window-sized view, scrolled up, with the new-message tip.
    page.resize(720, 560);
    // The scroll bar's range has to follow the new height before half of it is taken.
    QApplication::processEvents();
    // Away from the end, so the two messages that follow are announced by the tip.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    show.createItem(makeMessage("late", MsgText, true, QDateTime::currentMSecsSinceEpoch(), "新消息"), true);
    show.createItem(makeMessage("late2", MsgText, true, QDateTime::currentMSecsSinceEpoch(), "又一条"), true);
    view.showTopTip(QStringLiteral("您发送的抖动暂被禁止，请不要频繁发送抖动！"), 0);
    snapshot(&page, QStringLiteral("chat_view_tips.png"));
    ASSERT_NE(view.newMsgTip(), nullptr);
    EXPECT_TRUE(view.newMsgTip()->isVisible());
}

// A burst of received texts read later: the rows scrolled to were made and
// measured only then; more texts came while reading (the tip).
TEST_F(ChatGalleryTest, BurstReadLater)
{
    page.resize(720, 560);
    page.show();
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 10 * kMinute;
    const QStringList texts = {
        QStringLiteral("第%1条：收到"),
        QStringLiteral("第%1条：这是一段比较长的文字，用来看看气泡在最大宽度处如何换行，以及换行后的行距是否合适。"),
        QStringLiteral("第%1条：早上好[微笑] 资料在 https://intranet.example.com/review"),
    };
    // Texts take turns by i % 3 and are numbered from 1: burst4 uses the second text and reads as
    // number 5. They are a second apart, so even the later ones lie within the ten minutes before
    // now.
    for (int i = 0; i < 120; ++i)
        show.appendScrollingSoon(makeMessage(QStringLiteral("burst%1").arg(i), MsgText, true, start + i * 1000,
                                             texts[i % texts.size()].arg(i + 1)));
    QApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    // Small steps with events in between bring the rows into view bit by bit, as a reader would;
    // one jump would pass over those in between. The way is at most 40 * 60 = 2400 pixels.
    for (int step = 0; step < 40; ++step) {
        bar->setValue(bar->value() - 60);
        QApplication::processEvents();
    }
    // These three arrive while the view is scrolled up. The tip is expected to count them and not
    // the 120 before, hence the 3 below.
    for (int i = 120; i < 123; ++i)
        show.appendScrollingSoon(makeMessage(QStringLiteral("burst%1").arg(i), MsgText, true, start + i * 1000,
                                             texts[0].arg(i + 1)));
    QApplication::processEvents();
    snapshot(&page, QStringLiteral("chat_burst_read_later.png"));
    ASSERT_NE(view.newMsgTip(), nullptr);
    EXPECT_EQ(view.newMsgTip()->text(), QStringLiteral("有3条新消息"));
}

// A burst followed at the end: ticks of the bus put their rows in while the
// view is due to go to its end, which lays the list out once and shows the
// newest rows, in order, right under one another.
TEST_F(ChatGalleryTest, BurstFollowedAtTheEnd)
{
    page.resize(720, 560);
    page.show();
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 10 * kMinute;
    const QStringList texts = {
        QStringLiteral("第%1条：收到"),
        QStringLiteral("第%1条：这是一段比较长的文字，用来看看气泡在最大宽度处如何换行，以及换行后的行距是否合适。"),
        QStringLiteral("第%1条：早上好[微笑]"),
    };
    show.appendScrollingSoon(makeMessage(QStringLiteral("burst0"), MsgText, true, start, texts[0].arg(1)));
    QApplication::processEvents();
    // Set so long that the view's own move to the end does not fall due during the loop;
    // forceToEnd below makes the move instead.
    view.setEndInterval(600000);
    for (int i = 1; i < 60; ++i) {
        show.appendScrollingSoon(makeMessage(QStringLiteral("burst%1").arg(i), MsgText, true, start + i * 1000,
                                             texts[i % texts.size()].arg(i + 1)));
        // Events run after every sixth text, nine times up to burst54, so the rows go in by
        // batches. The last five, burst55 to burst59, are still to come when forceToEnd is called.
        if (i % 6 == 0)
            QApplication::processEvents();
    }
    view.forceToEnd();
    QApplication::processEvents();
    snapshot(&page, QStringLiteral("chat_burst_at_end.png"));
    CSessionItem* last = view.itemById(QStringLiteral("burst59"));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
}

// The top of a conversation scrolled back: the "查看更多消息" link above the
// day line that heads the oldest page, each in its own row; among the page a
// text the server sent as no text, shown as a message that cannot be shown.
TEST_F(ChatGalleryTest, SeeMoreAboveTheFirstDayLine)
{
    page.resize(720, 360);
    page.show();
    // More than a day back, so the page falls on an earlier date whatever the time is now.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 26 * 60 * kMinute;
    // Newest first, because each row made with false goes in above those already there. The empty
    // text is the one that cannot be shown.
    const std::vector<CMessage> history = {
        makeMessage("h3", MsgText, true, start + 12 * kMinute, "好的，我会准时到。"),
        makeMessage("h2", MsgText, true, start + 11 * kMinute, ""),
        makeMessage("h1", MsgText, false, start + kMinute, "十点，在三楼会议室。"),
        makeMessage("h0", MsgText, true, start, "早上好，今天的评审几点开始？"),
    };
    for (const CMessage& message : history)
        show.createItem(message, false);
    // history.back() is the oldest message, h0. The top is built upwards: first the day line over
    // h0, then the link over the day line.
    show.addTimeItem(history.back(), false, true);
    show.setSeeMoreState(SeeMoreLink);
    show.forceToTop();
    snapshot(&page, QStringLiteral("chat_see_more.png"));
}

TEST(ChatGalleryPicker, OpenEmoticonPickerAndEditor)
{
    CFaceWin* picker = CFaceManager::instance()->faceWin();
    picker->show();
    snapshot(picker, QStringLiteral("chat_face_picker.png"));

    // Declared before the editor, so the folder with the inserted picture outlives it.
    TempAccountDirs dirs;
    CMsgTextEdit edit;
    edit.resize(500, 120);
    edit.show();
    edit.insertPlainText(QStringLiteral("@张三 看一下这个 "));
    QString face = QStringLiteral("[微笑]");
    // Replaces the emoticon's code in face with HTML, in place, which is why the same string is
    // then inserted as HTML and not as plain text.
    CFaceManager::instance()->faceTextToHtml(face, 24, 24, false);
    edit.insertHtml(face);
    const QString picture = dirs.path() + QStringLiteral("/shot.png");
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor(90, 160, 230));
    // Written before insertImage, which is given a path and not the pixels.
    image.save(picture);
    edit.insertImage(picture);
    snapshot(&edit, QStringLiteral("chat_editor.png"));
}

} // namespace
