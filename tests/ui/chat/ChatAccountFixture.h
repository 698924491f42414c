#pragma once

// What the tests of chat windows that act on an account share: the account
// "me" opened in a temporary folder and handed out by the fake account
// control, the fake controls knowing one conversation with "peer", the
// message boxes the windows ask for recorded instead of shown, and a desktop
// that records what it was asked to open.

#include "ChatTestSupport.h"

#include "foundation/DesktopShell.h"
#include "foundation/LocalEnvironment.h"
#include "model/Session.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/InMemorySecretStore.h"
#include "tests/support/RecordingDesktopShell.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/SessionWin.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

using RecordingShell = CRecordingDesktopShell;

inline CSession sessionOf(const wchar_t* id, const wchar_t* name, std::int32_t belong)
{
    CSession entry;
    entry.id = id;
    entry.name = name;
    entry.belong = belong;
    return entry;
}

class ChatAccountFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetChatHooks();
        chatHooks().showMessage = [this](QWidget*, const QString& title, const QString& text) {
            boxes << title + text;
        };
        setDesktopShell(&shell);
        controls.accountFake.currentUser.id = L"me";
        controls.chatFake.sessions = {sessionOf(L"peer", L"张三", SessionUser)};
        options.rootDir = root.path();
        options.secretStore = std::make_shared<InMemorySecretStore>();
        options.autoStartDir = root.path() + QStringLiteral("/autostart");
        env = std::make_unique<CLocalEnvironment>(options);
        ASSERT_TRUE(env->openAccount(L"me"));
        controls.accountFake.environment = env.get();
    }
    void TearDown() override
    {
        controls.accountFake.environment = nullptr;
        setDesktopShell(nullptr);
        resetChatHooks();
    }

    // The chat window of the conversation, shown at its usual size.
    static std::unique_ptr<CSessionWin> open(const QString& id)
    {
        auto win = std::make_unique<CSessionWin>(id);
        win->resize(710, 600);
        win->show();
        QApplication::processEvents();
        return win;
    }

    FakeWindowControls controls;
    TempAccountDirs dirs;
    RecordingShell shell;
    QTemporaryDir root;
    CLocalEnvironmentOptions options;
    std::unique_ptr<CLocalEnvironment> env;
    QStringList boxes;
};
