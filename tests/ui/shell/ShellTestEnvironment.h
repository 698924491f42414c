#pragma once

// Shell window tests run with the kit and the shell started as the program
// starts them, against a recording fake of the controller whose local
// environment is real (a temporary data root, secrets in memory).

#include "foundation/LocalEnvironment.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/InMemorySecretStore.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"
#include "ui/shell/BaseLoginWnd.h"
#include "ui/shell/ShellStartup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class ShellTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initUiKit();
        initShellResources();
        skins = std::make_unique<CSkinManager>(QStringLiteral("://Image/skin.ini"));
        skins->setProjectName(QStringLiteral("Velta"));
    }
    void TearDown() override { skins.reset(); }

    std::unique_ptr<CSkinManager> skins;
};

inline ::testing::Environment* const g_shellEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShellTestEnvironment);

// One message box the login window asked for.
struct ShownMessage
{
    QString title;
    QString text;
    CBaseLoginWnd::BoxMode mode = CBaseLoginWnd::BoxMode::Notice;
};

inline std::vector<ShownMessage>& shownMessages()
{
    static std::vector<ShownMessage> messages;
    return messages;
}

class ShellWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        shownMessages().clear();
        CBaseLoginWnd::setMessagePresenter(
            [](const QString& title, const QString& text, QWidget*, CBaseLoginWnd::BoxMode mode) {
                shownMessages().push_back({title, text, mode});
            });
    }

    void TearDown() override
    {
        // The windows a test opened and left open close with it: a window
        // still on screen (one with a spinning picture repaints its whole
        // shadowed frame many times a second) would slow every later test
        // of the program, on a loaded machine past its time limits.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->parentWidget() && widget->isVisible())
                widget->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CBaseLoginWnd::setMessagePresenter(nullptr);
    }

    // The local environment, with a built-in configuration of the given
    // project and web pages.
    CLocalEnvironment& environment(const QString& project = QString(), bool withLinks = true)
    {
        if (!env) {
            const QString ini = root.filePath("config.ini");
            QFile file(ini);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            QByteArray text = "[setting]\nhost=10.1.1.1\nport=8443\nappName=Velta\nproject=" + project.toUtf8() + "\n";
            if (withLinks)
                text += "registerUrl=https://reg.example/\nforgetPasswordUrl=https://pw.example/\n";
            text += extraIni;
            file.write(text);
            file.close();
            CLocalEnvironmentOptions options;
            options.rootDir = root.filePath("data");
            options.configIniPath = ini;
            options.secretStore = secrets;
            options.autoStartDir = root.filePath("autostart");
            env = std::make_unique<CLocalEnvironment>(options);
            controls.accountFake.environment = env.get();
        }
        return *env;
    }

    QTemporaryDir root;
    // More lines of the built-in configuration (whole sections).
    QByteArray extraIni;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<CLocalEnvironment> env;
    FakeWindowControls controls;
};
