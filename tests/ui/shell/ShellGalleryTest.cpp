// Renders the login window's faces offscreen into PNG files under the build
// folder (gallery/), so a person can look at them: idle, logging in, the
// server configuration, and the placeholder of the main stage.
#include "ShellTestEnvironment.h"

#include "ui/shell/LoginWin.h"
#include "ui/shell/UserNameSelWin.h"
#include "foundation/LocalEnvironment.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Session.h"
#include "network/UiNotify.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/SessionWin.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/SearchBar.h"
#include "ui/shell/ConversationBox.h"
#include "ui/shell/SearchResultsPanel.h"
#include "ui/shell/ZUMainWin.h"
#include "ui/shell/ZUTrayIconMenu.h"

#include "tests/ui/kit/GallerySnapshot.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QWindow>
#include <QTest>
#include <QTimer>
#include <QApplication>

namespace {

class ShellGalleryTest : public ShellWindowTest
{
};

} // namespace

TEST_F(ShellGalleryTest, LoginFaces)
{
    environment().globalConfig().setServer(L"im.brelix.example", 8443);
    CLoginWin window(true, QString());
    window.show();
    window.setUserName(QStringLiteral("alice"));
    window.setPassword(QStringLiteral("secret"));
    window.setAutoLogin(true);
    snapshot(&window, "shell_login_idle.png");

    window.setLoginState(true);
    // The picture once the turning circle shows a frame.
    CGifControl* turning = window.loadingGif();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return turning->isVisible() && turning->movie()->state() == QMovie::Running
            && !turning->movie()->currentPixmap().isNull();
    }, 10000));
    snapshot(&window, "shell_login_logging_in.png");
    window.setLoginState(false);

    window.onConfigBtnClicked();
    // The picture once the server face has slid in.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (!window.slideAnimation() || window.slideAnimation()->state() == QAbstractAnimation::Stopped)
            && window.configFace()->geometry().topLeft() == QPoint(0, 0);
    }, 10000));
    snapshot(&window, "shell_login_server.png");
    EXPECT_EQ(window.configFace()->geometry().topLeft(), QPoint(0, 0));
}

TEST_F(ShellGalleryTest, RememberedAccountsDropDown)
{
    CLocalEnvironment& env = environment();
    env.globalConfig().addUser(L"bob", L"", false);
    env.globalConfig().addUser(L"alice", L"pw-a", true);
    CLoginWin window(true, QString());
    window.show();
    // The drop-down runs its own loop: it is looked at there once it is on
    // the display.
    bool shown = false;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dropDown = qobject_cast<CUserNameSelWin*>(top);
            if (!dropDown || !dropDown->isVisible() || !dropDown->windowHandle()
                || !dropDown->windowHandle()->isExposed())
                continue;
            look.stop();
            shown = true;
            EXPECT_EQ(dropDown->itemCount(), 2);
            snapshot(dropDown, "shell_login_accounts.png");
            dropDown->close();
        }
    });
    look.start();
    window.onUserNameIconClicked();
    EXPECT_TRUE(shown);
}

TEST_F(ShellGalleryTest, StoreNoticeOverTheLoginWindow)
{
    // The notice a login shows when the account's database was damaged and
    // set aside (the text the data centre sends).
    environment();
    CLoginWin window(false, QString());
    window.show();
    CMessageBox box(&window);
    box.prepare(QStringLiteral("本地聊天记录"),
        QStringLiteral("本地聊天记录数据库已损坏，已另存为“ZU.db.damaged-20261215-061522”并新建了数据库，"
                       "此前的聊天记录不会显示。"),
        true, false, true, QString(), QString());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 10000));
    snapshot(&box, "shell_store_notice.png");
    EXPECT_TRUE(box.okButton()->isVisible());
}

TEST_F(ShellGalleryTest, MainWindowSearchAndTrayMenu)
{
    environment();
    CMsgShowWinManager manager;
    CMsgShowWinManager::setInstance(&manager);
    // The avatar registry as start-up makes it; the fake core has no pictures.
    CHeadWidgetManagerEx heads;
    auto entry = [](const wchar_t* id, const wchar_t* name, int kind, int unread, bool top, const wchar_t* text) {
        CSession s;
        s.id = id;
        s.name = name;
        s.belong = kind;
        s.unread = unread;
        s.top = top ? 1 : 0;
        s.desc = text;
        s.time = 1765700000000;
        return s;
    };
    controls.chatFake.sessions = {entry(L"g1", L"项目组", 1, 0, true, L"明天上午十点开会"),
                                  entry(L"u1", L"张伟", 0, 3, false, L"<b>收到</b>，谢谢！"),
                                  entry(L"u2", L"李娜", 0, 0, false, L"文件已发送")};
    controls.chatFake.answers["unreadTotal"] = 3;
    controls.accountFake.currentUser.name = L"演示用户";
    controls.accountFake.answers["serverAppUrl"] = QStringLiteral("https://pw.example/");
    {
        // As the program makes it: built ahead of the login and drawn once
        // off the screen, then bound.
        CZUMainWin window{CZUMainWin::AheadOfLogin()};
        while (window.buildNextPart()) {
        }
        while (window.warmNextPart()) {
        }
        window.bindAccount();
        window.show();
        snapshot(&window, "shell_main_window.png");

        // The rows of an earlier key are filled again with the new ones.
        window.searchBar()->setText(QStringLiteral("李"));
        CSession earlier = entry(L"u2", L"李娜", 0, 0, false, L"");
        CSession earlier2 = entry(L"u4", L"李明", 0, 0, false, L"");
        CSession earlier3 = entry(L"u5", L"李强", 0, 0, false, L"");
        CSession earlierGroup = entry(L"g3", L"李村项目群", 1, 0, false, L"");
        window.onSearchResult({&earlier, &earlier2, &earlier3, &earlierGroup}, QStringLiteral("李"));
        QApplication::processEvents();
        window.searchBar()->setText(QStringLiteral("张"));
        CSession user = entry(L"u1", L"张伟", 0, 0, false, L"");
        CSession user2 = entry(L"u3", L"张敏", 0, 0, false, L"");
        CSession group = entry(L"g2", L"张家口项目群", 1, 0, false, L"");
        window.onSearchResult({&user, &user2, &group}, QStringLiteral("张"));
        snapshot(&window, "shell_main_search.png");

        window.searchBar()->setText(QString());
        manager.setSessionWinFactory([](const QString& id, int) { return new CSessionWin(id); });
        window.openSession(QStringLiteral("u1"), 0, false);
        snapshot(&window, "shell_main_chat.png");
        // Searching while a conversation is open: the results float over the list.
        window.searchBar()->setText(QStringLiteral("张"));
        window.onSearchResult({&user, &user2, &group}, QStringLiteral("张"));
        snapshot(&window, "shell_main_chat_search.png");
        // They lie over the list only: the chat beside it (its title) stays
        // in view. So does a failure with the longest reason it shows.
        const auto* chat = window.findChild<CSessionWin*>();
        const auto* column = window.getSearchResultsPanel()->findChild<QWidget*>("searchResultsColumn");
        ASSERT_NE(chat, nullptr);
        ASSERT_NE(column, nullptr);
        const int chatLeft = chat->mapTo(&window, QPoint(0, 0)).x();
        EXPECT_LE(column->mapTo(&window, QPoint(column->width(), 0)).x(), chatLeft);
        window.getSearchResultsPanel()->showFailure(QStringLiteral("关键字长度不能超过二百五十六个字符，请缩短后重新搜索，谢谢合作！"));
        snapshot(&window, "shell_main_chat_search_failed.png");
        for (const QLabel* label : window.getSearchResultsPanel()->stateBox()->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                EXPECT_LE(label->mapTo(&window, QPoint(label->width(), 0)).x(), chatLeft) << label->text().toStdString();
            }
        }
        window.searchBar()->setText(QString());

        ASSERT_NE(window.trayMenu(), nullptr);
        window.trayMenu()->popup(QPoint(100, 100));
        snapshot(window.trayMenu(), "shell_tray_menu.png");
        window.trayMenu()->hide();

        // The main menu while an update waits: its red dot follows onto the menu.
        window.setMenuRedDotVisible(true);
        bool menuShown = false;
        QTimer::singleShot(200, [&menuShown] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuShown = true;
                snapshot(popup, "shell_system_menu.png");
                popup->close();
            }
        });
        window.showSystemMenu();
        EXPECT_TRUE(menuShown);
        window.closeAllWindows();
    }
    // A run of texts from 李娜 as the bus delivers it: her row goes to the
    // top of the unpinned rows once, with the count and the last text.
    {
        controls.chatFake.answers["unreadTotal"] = 43;
        CZUMainWin window;
        window.show();
        for (int i = 1; i <= 40; ++i) {
            CSession changed = entry(L"u2", L"李娜", 0, i, false, L"");
            changed.desc = L"第" + std::to_wstring(i) + L"条消息";
            controls.chatFake.sessions[2] = changed;
            CMessage message;
            message.id = L"m" + std::to_wstring(i);
            message.sourceId = L"u2";
            message.des = 1;
            message.setAttachment(new CMsgAttachBase);
            for (CUIObservable* receiver : {static_cast<CUIObservable*>(&window),
                     static_cast<CUIObservable*>(window.conversationBox())}) {
                receiver->notify(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, L"u2", L"", &changed);
                receiver->notify(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, message.id, L"",
                                 &message);
            }
        }
        QCoreApplication::sendPostedEvents();
        snapshot(&window, "shell_main_burst.png");
        window.closeAllWindows();
    }
    CMsgShowWinManager::setInstance(nullptr);
}
