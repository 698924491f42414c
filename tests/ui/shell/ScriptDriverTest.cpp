// The end-to-end tests' script driver (linked only into their copy of the
// program) fed a script as those tests feed it, here in a test program of
// its own: which message box it pictures when several are shown and when it
// pictures a window, and which menu entry it picks.
#include "ShellTestEnvironment.h"

#include "tests/support/WaitLimit.h"
#include "ui/kit/Label.h"
#include "ui/kit/MessageBox.h"
#include "tests/driver/TestScriptDriver.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {

class ScriptDriverTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        QFile file(scriptPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString scriptPath() const { return dir.filePath(QStringLiteral("script")); }

    // Appends the line to the script and returns the driver's answer to it.
    QString run(const QString& line)
    {
        QFile script(scriptPath());
        if (!script.open(QIODevice::Append))
            return QStringLiteral("cannot append to the script");
        script.write(line.toUtf8() + '\n');
        script.close();
        ++lines;
        QString answer = QStringLiteral("no answer");
        (void)QTest::qWaitFor(
            [&] {
                QFile out(scriptPath() + QStringLiteral(".out"));
                if (!out.open(QIODevice::ReadOnly))
                    return false;
                const QStringList answers = QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                if (answers.size() < lines)
                    return false;
                answer = answers.at(lines - 1);
                return true;
            },
            velta_test::waitLimitMs(90000));
        return answer;
    }

    // A box shown as the program shows a notice, apart from the others and
    // of a size of its own, so its picture tells which it was.
    CMessageBox* showBox(const QString& title, const QString& text, const QRect& where)
    {
        auto* box = new CMessageBox;
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->prepare(title, text, true, false, true, QString(), QString());
        box->setFixedSize(where.size());
        box->move(where.topLeft());
        box->show();
        return box;
    }

    QTemporaryDir dir;
    int lines = 0;
};

} // namespace

TEST_F(ScriptDriverTest, WaitwinPicturesOnlyTheMessageBoxItIsToldOf)
{
    CTestScriptDriver driver(scriptPath());
    showBox(QStringLiteral("添加好友"), QStringLiteral("好友请求已发送，等待对方确认"), QRect(20, 20, 300, 160));
    showBox(QStringLiteral("更新错误"), QStringLiteral("文件缺失或被篡改"), QRect(400, 40, 360, 200));
    // The boxes in the order of their lines.
    const QString both = QStringLiteral("2 message boxes are shown, name one: "
                                        "box: 更新错误 | 文件缺失或被篡改; box: 添加好友 | 好友请求已发送，等待对方确认");

    const struct
    {
        QString words; // after the picture's path
        QString error; // none when empty
        QSize picture; // the box pictured; none when empty
    } cases[] = {
        {QString(), both, QSize()},
        {QStringLiteral("好友请求"), QString(), QSize(300, 160)},
        {QStringLiteral("更新错误"), QString(), QSize(360, 200)},
        {QStringLiteral("|"), both, QSize()},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.toStdString());
        // The path may hold spaces, as a build folder's name may.
        const QString picture = dir.filePath(QStringLiteral("box %1.png").arg(++n));
        const QString line = QStringLiteral("waitwin CMessageBox ") + picture;
        const QString answer = run(c.words.isEmpty() ? line : line + QLatin1Char(' ') + c.words);
        const QString expected = c.error.isEmpty() ? QStringLiteral("ok %1").arg(n) : QStringLiteral("error %1 %2").arg(n).arg(c.error);
        EXPECT_EQ(answer.toStdString(), expected.toStdString());
        EXPECT_EQ(QImage(picture).size(), c.picture.isValid() ? c.picture : QSize(0, 0));
    }
}

// The pointer's own news may reach the open menu late, after the driver
// has made its entry the current one: the X server tells of a pointer the
// driver moved (to right-click a row) only when it gets round to it, on a
// loaded machine long after. The entry picked is still the one triggered.
TEST_F(ScriptDriverTest, MenuTriggersItsEntryWhenThePointersNewsComesLate)
{
    CTestScriptDriver driver(scriptPath());
    QMenu menu;
    QStringList triggered;
    for (const QString& text : {QStringLiteral("查看资料"), QStringLiteral("加为好友"), QStringLiteral("发送消息")})
        QObject::connect(menu.addAction(text), &QAction::triggered, [&triggered, text] { triggered << text; });
    // The news comes as the entry is made current: the pointer is outside
    // the menu, far from where it was when the menu opened.
    QObject::connect(&menu, &QMenu::hovered, [&menu] {
        const QPoint outside = menu.geometry().bottomRight() + QPoint(40, 40);
        QCoreApplication::postEvent(&menu, new QMouseEvent(QEvent::MouseMove, menu.mapFromGlobal(outside), outside,
                                                           Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    });
    menu.popup(QPoint(200, 150));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(run(QStringLiteral("menu 加为好友")).toStdString(), "ok 1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !triggered.isEmpty(); }, velta_test::waitLimitMs(10000)));
    EXPECT_EQ(triggered.join(QLatin1Char(',')).toStdString(), "加为好友");
    EXPECT_FALSE(menu.isVisible());
}

// A window still changing after it was shown (growing as rows come in) is
// pictured once it has stopped, as it then stays, however long that takes.
TEST_F(ScriptDriverTest, WaitwinPicturesAWindowOnceItHasStoppedChanging)
{
    CTestScriptDriver driver(scriptPath());
    CMessageBox* box = showBox(QStringLiteral("添加好友"), QStringLiteral("好友请求已发送，等待对方确认"), QRect(20, 20, 300, 160));
    int steps = 0;
    QTimer grow;
    QObject::connect(&grow, &QTimer::timeout, [&] {
        box->setFixedSize(box->width() + 2, box->height());
        if (++steps == 60)
            grow.stop();
    });
    grow.start(20);
    const QString picture = dir.filePath(QStringLiteral("grown.png"));
    EXPECT_EQ(run(QStringLiteral("waitwin CMessageBox ") + picture).toStdString(), "ok 1");
    EXPECT_EQ(steps, 60);
    EXPECT_EQ(QImage(picture).size(), QSize(420, 160));
}
