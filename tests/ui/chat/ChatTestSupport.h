#pragma once

#include "foundation/FileUtil.h"
#include "model/Message.h"
#include "model/ModelContext.h"
#include "model/MsgAttach.h"
#include "tests/foundation/QtPrinters.h"
#include "ui/chat/ChatRowControl.h"
#include "ui/chat/ChatUi.h"
#include "ui/chat/FaceManager.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Every chat test runs with the kit and the chat resources started as the
// application starts them: skin pictures, the built-in skin file and the
// emoticon table.
class ChatTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initUiKit();
        initChatResources();
        skins = std::make_unique<CSkinManager>(QStringLiteral("://Image/skin.ini"));
        faces = std::make_unique<CFaceManager>();
    }
    void TearDown() override
    {
        faces.reset();
        skins.reset();
    }

    std::unique_ptr<CSkinManager> skins;
    std::unique_ptr<CFaceManager> faces;
};

inline ::testing::Environment* const g_chatEnvironment =
    ::testing::AddGlobalTestEnvironment(new ChatTestEnvironment);

// The account's media folders in a temporary folder.
class TempAccountDirs : public IAccountDirs
{
public:
    // Temporary files the windows write (picture copies for sending, pasted
    // pictures) go below the test's own folder, which goes with the test.
    TempAccountDirs()
    {
        ModelContext::setAccountDirs(this);
        setTempDirPath(dir.path().toStdWString());
    }
    ~TempAccountDirs() override
    {
        setTempDirPath(std::wstring());
        ModelContext::setAccountDirs(nullptr);
    }
    std::wstring imageDir() override { return sub("image"); }
    std::wstring thumbnailDir() override { return sub("thumb"); }
    std::wstring audioDir() override { return sub("audio"); }
    std::wstring videoDir() override { return sub("video"); }
    QString path() const { return dir.path(); }

    QTemporaryDir dir;

private:
    std::wstring sub(const char* name)
    {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/');
        QDir().mkpath(path);
        return path.toStdWString();
    }
};

// Records what the rows ask of the core and answers from its own table.
class FakeChatRowControl : public IChatRowControl
{
public:
    QString currentUserId() const override { return QStringLiteral("me"); }
    bool getMessage(CMessage& out, const QString& sessionId, const QString& messageId, int) override
    {
        calls << QStringLiteral("getMessage %1 %2").arg(sessionId, messageId);
        auto it = messages.constFind(messageId);
        if (it == messages.constEnd())
            return false;
        out = it.value();
        return true;
    }
    bool deleteMessage(const QString& sessionId, const QString& messageId) override
    {
        calls << QStringLiteral("deleteMessage %1 %2").arg(sessionId, messageId);
        return messages.remove(messageId) > 0;
    }
    int transferState(const QString& transferId) override
    {
        return transfers.value(transferId, 3);
    }

    QStringList calls;
    QHash<QString, CMessage> messages;
    QHash<QString, int> transfers;
};

// A message of the conversation with "peer" (or the group "g1").
// Message times: a fixed day, and a minute.
constexpr qint64 kStart = 1765700000000;
constexpr qint64 kMinute = 60 * 1000;

inline CMessage makeMessage(const QString& id, int kind, bool received, qint64 time, const QString& text = QString())
{
    CMessage m;
    m.id = id.toStdWString();
    m.time = time;
    m.des = received ? 1 : 0;
    m.sourceId = received ? L"peer" : L"me";
    m.sourceName = received ? L"张三" : L"我";
    m.targetId = received ? L"me" : L"peer";
    m.status = MessageAcked;
    CMsgAttachBase* attach = newAttach(kind);
    attach->kind = kind;
    attach->text = text.toStdWString();
    m.setAttachment(attach);
    return m;
}
