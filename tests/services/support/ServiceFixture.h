#pragma once

// The service test harness: the whole core (real data centre on a temporary
// data root, send queue, business and UI buses, connection, services)
// logged in against the messaging peer and the HTTPS file peer, a recorder of
// UI notifications, a hand-moved monotonic clock and helpers to push server
// objects and read what the peer received.
//
// Use:
//   class MyTest : public ServiceFixture {};
//   TEST_F(MyTest, X) { ASSERT_TRUE(loginAndSettle()); msgPeer.push(...); ... }
//
// After loginAndSettle() the recent-contact synchronisation has ended
// ("ready" went out) with an empty last-contact list, unless a test set its
// own "listLastContact" reply before.

#include "model/Message.h"
#include "model/MsgAttach.h"
#include "network/UiNotify.h"
#include "network/controller/BusFacade.h"
#include "network/controller/BusLogin.h"
#include "network/http/HttpSettings.h"
#include "services/BusMessage.h"
#include "services/MonotonicClock.h"
#include "tests/network/controller/support/ControllerFixture.h"
#include "tests/network/http/support/FilePeer.h"
#include "tests/network/support/MessagingPeer.h"
#include "tests/support/WaitLimit.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <atomic>
#include <functional>
#include <list>

// A monotonic clock moved by hand.
class ManualClock : public IMonotonicClock
{
public:
    qint64 nowMs() const override { return m_ms.load(); }
    void advance(qint64 ms) { m_ms += ms; }
    void set(qint64 ms) { m_ms = ms; }

private:
    std::atomic<qint64> m_ms{1000000};
};

class ServiceFixture : public ControllerFixture
{
protected:
    static constexpr const char* kUserId = "u1";
    static constexpr const char* kUserName = "Alice";
    static constexpr const char* kTicket = "TICKET-5b2e77";

    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(filePeer.start()) << filePeer.errorText().toStdString();
        ASSERT_TRUE(msgPeer.start()) << msgPeer.errorText().toStdString();
        CHttpSettings::reset();
        CHttpSettings::setCaFile(filePeer.caFile());
        ASSERT_TRUE(setAskReplies(QJsonObject()));
        ASSERT_TRUE(msgPeer.reply("clientConfig", ok(QJsonObject())));
        ASSERT_TRUE(msgPeer.reply("login", loginReply()));
        ASSERT_TRUE(msgPeer.reply("listLastContact", ok(QJsonObject{{"list", QJsonArray()}})));
        ASSERT_TRUE(msgPeer.reply("ready", ok(QJsonObject())));
        initCore(false);
        sower.setServer(L"127.0.0.1", filePeer.port());
        sower.facade()->login->guard().setDirectory(root.path());
        messages().setClock(&clock);
    }

    void TearDown() override
    {
        ControllerFixture::TearDown();
        CHttpSettings::reset();
    }

    CBusMessage& messages() { return *sower.facade()->message; }

    // {"code":"0000","msg":"","data":data}
    static QJsonObject ok(const QJsonValue& data)
    {
        return QJsonObject{{"code", "0000"}, {"msg", ""}, {"data", data}};
    }
    static QJsonObject refused(const QString& code, const QString& msg)
    {
        return QJsonObject{{"code", code}, {"msg", msg}};
    }

    QJsonObject loginReply() const
    {
        return ok(QJsonObject{{"ticket", kTicket}, {"userId", kUserId}, {"name", kUserName}, {"friendMode", "1"},
            {"groupMode", "2"}, {"maxLength", 1048576},
            {"entrance", QJsonArray{QJsonObject{{"corpId", "c1"}, {"name", "Brelix"}}}}});
    }

    QString serverList() const
    {
        const QJsonObject server{{"serverId", "s1"}, {"ip", "127.0.0.1"}, {"socketPort", msgPeer.port()},
            {"httpsPort", filePeer.port()}, {"count", 0}};
        return QString::fromUtf8(
            QJsonDocument(ok(QJsonObject{{"message", QJsonArray{server}}, {"resource", QJsonArray{server}}}))
                .toJson(QJsonDocument::Compact));
    }

    // The side channel's answers by "<type>:<conversation id>" or "<type>"
    // (see the file peer); the server list stays. Each value is a reply
    // object (served with status 200) or a list of them served in turn.
    bool setAskReplies(const QJsonObject& byKey, const QJsonObject& extraConfig = QJsonObject())
    {
        QJsonObject replies;
        for (auto it = byKey.begin(); it != byKey.end(); ++it) {
            const auto wrap = [](const QJsonValue& reply) {
                // A misbehaving server's reply (tests/peer/httpfaults.py) as it stands.
                if (reply.toObject().contains("fault"))
                    return reply.toObject();
                return QJsonObject{{"status", 200},
                    {"body", QString::fromUtf8(QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact))}};
            };
            if (it.value().isArray()) {
                QJsonArray list;
                for (const QJsonValue& reply : it.value().toArray())
                    list.append(wrap(reply));
                replies.insert(it.key(), list);
            } else {
                replies.insert(it.key(), wrap(it.value()));
            }
        }
        QJsonObject config = extraConfig;
        config.insert("ask", QJsonObject{{"status", 200}, {"body", serverList()}});
        config.insert("askReplies", replies);
        return filePeer.setConfig(config);
    }

    // The "listMessage" envelopes the side channel received, in order.
    QList<QJsonObject> pulls()
    {
        QList<QJsonObject> found;
        for (const QJsonObject& request : filePeer.requestsTo("base/ask.do")) {
            const QJsonObject param = QJsonDocument::fromJson(
                request.value("query").toObject().value("param").toString().toUtf8()).object();
            if (param.value("type").toString() == "listMessage")
                found.append(param);
        }
        return found;
    }

#ifdef VELTA_SERVICE_CLIENT
    // Starts another client process on this data root (velta_service_client),
    // logged in to the same peers.
    bool startClientProcess(QProcess& client)
    {
        client.start(QStringLiteral(VELTA_SERVICE_CLIENT),
            {root.path(), QString::number(filePeer.port()), filePeer.caFile()});
        return client.waitForStarted(velta_test::waitLimitMs(10000));
    }
#endif

    // Logs in as u1 and waits until the synchronisation after login has
    // sent "ready" (or, with waitReady false, only for the login).
    bool loginAndSettle(bool waitReady = true)
    {
        sower.login(L"alice", L"pw-Secret-5", false);
        const bool loggedIn = ui->waitFor(
            [](const UiEvent& e) { return e.module == UiNotifyModule::Login && e.result == UiNotifyResult::Succeeded; },
            20000);
        if (!loggedIn || !waitReady)
            return loggedIn;
        return waitSent("ready", 1);
    }

    // Logs out, waits until offline, then logs in again as the same user and
    // waits for that login's notice (not waiting for "ready").
    bool logoutAndLoginAgain()
    {
        sower.logout();
        if (!QTest::qWaitFor([this] { return sower.facade()->login->state() == LoginOffline; },
                velta_test::waitLimitMs(20000)))
            return false;
        const size_t from = ui->events.size();
        sower.login(L"alice", L"pw-Secret-5", false);
        return ui->waitFor(UiNotifyModule::Login, UiNotifyResult::Succeeded, 20000, from);
    }

    // The objects of that type the peer received from the client, in order.
    QList<QJsonObject> sent(const QString& type)
    {
        QList<QJsonObject> found;
        for (const QJsonObject& object : msgPeer.receivedObjects()) {
            if (object.value("type").toString() == type && object.value("action").toString() == "request")
                found.append(object);
        }
        return found;
    }
    bool waitSent(const QString& type, int count, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return sent(type).size() >= count; }, velta_test::waitLimitMs(timeoutMs));
    }
    // The client's acknowledgements of server pushes, by envelope id.
    QList<QString> ackedIds()
    {
        QList<QString> ids;
        for (const QJsonObject& object : msgPeer.receivedObjects()) {
            if (object.value("action").toString() == "response")
                ids.append(object.value("id").toString());
        }
        return ids;
    }

    // Replies and pushes are handled by one dispatcher in the order they
    // arrive, and the send queue writes in the order requests were queued:
    // once the answer to a request made now is announced, everything the
    // server sent before has been handled. A second such round then proves
    // that what those handlers queued has reached the server too (its
    // request was queued after they returned). A check that something did
    // not happen goes after this, not after a fixed wait. (The answer sets
    // the work circle's counters to zero.)
    bool handledSoFar(int timeoutMs = 20000)
    {
        if (!msgPeer.reply("circle", ok(QJsonObject{{"update", false}})))
            return false;
        for (int round = 0; round < 2; ++round) {
            const size_t before = ui->of(UiNotifyModule::CircleCounters).size();
            sower.requestCircle();
            if (!QTest::qWaitFor([&] { return ui->of(UiNotifyModule::CircleCounters).size() > before; }, velta_test::waitLimitMs(timeoutMs)))
                return false;
        }
        return true;
    }

    // A push of a chat message from the server: envelope id "p" + the
    // message id.
    bool pushMessage(const QJsonObject& data)
    {
        return msgPeer.push(QJsonObject{{"type", "message"}, {"action", "request"},
            {"id", "p" + data.value("id").toString()}, {"data", data}});
    }
    // A text message from another user to u1.
    static QJsonObject textFrom(const QString& id, const QString& sourceId, const QString& text, qint64 time,
        const QString& kind = QStringLiteral("user"))
    {
        return QJsonObject{{"id", id}, {"time", static_cast<double>(time)}, {"sourceId", sourceId},
            {"sourceName", sourceId.toUpper()}, {"type", kind}, {"targetId", kUserId},
            {"targetName", kUserName}, {"callback", "0"}, {"read", false}, {"msgType", 2},
            {"message", QJsonObject{{"txt", text}}}};
    }

    // Sends a text of ours into the conversation and has the server
    // acknowledge it as serverId at time; beforeAnswer runs once the text
    // has gone out, before the answer comes. Waits for the acknowledgement.
    void sendAndAcknowledge(const std::wstring& conversationId, const QString& serverId, qint64 time,
        const std::function<void()>& beforeAnswer = {})
    {
        ASSERT_TRUE(msgPeer.replyThen("message", QJsonValue::Null, QString(), 1));
        const int sentBefore = sent("message").size();
        CMessage message;
        messages().sendText(conversationId, SessionUser, L"mine", 0, &message);
        ASSERT_TRUE(waitSent("message", sentBefore + 1));
        if (beforeAnswer)
            beforeAnswer();
        QJsonObject answer = ok(QJsonObject{{"id", serverId}, {"time", static_cast<double>(time)}});
        answer.insert("action", "response");
        answer.insert("type", "message");
        answer.insert("id", QString::fromStdWString(message.id));
        const size_t acked = ui->events.size();
        ASSERT_TRUE(msgPeer.push(answer));
        ASSERT_TRUE(ui->waitFor(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded, 30000, acked));
    }
    // The server's answer to the client's "queryGroup" question: the group
    // it asked about, with these members.
    static QJsonObject groupAnswer(const QJsonObject& question, const QJsonArray& members)
    {
        const QString groupId = question.value("data").toObject().value("groupId").toString();
        QJsonObject reply = ok(QJsonObject{{"groupId", groupId}, {"name", groupId.toUpper()}, {"md5", "d1"},
            {"memberMd5", "m1"}, {"members", members}});
        reply.insert("type", "queryGroup");
        reply.insert("action", "response");
        reply.insert("id", question.value("id"));
        return reply;
    }

    // A recall notice of message recalled, sent by from: the user's own in
    // the conversation with peer, another user's to the user. The server
    // keeps no recalled text.
    static QJsonObject recallFrom(const QString& id, const QString& from, const QString& recalled, qint64 time,
        const QString& peer)
    {
        QJsonObject notice = textFrom(id, from, QString(), time);
        if (from == QLatin1String(kUserId))
            notice.insert("targetId", peer);
        notice.insert("msgType", 10);
        notice.insert("message", QJsonObject{{"id", recalled}, {"text", ""}});
        return notice;
    }

    // The stored messages of a conversation, oldest first.
    std::vector<CMessage> stored(const std::wstring& conversationId, int kind = SessionUser, int limit = 100000)
    {
        std::list<CMessage*> page;
        data().getMessagesBefore(conversationId, std::wstring(), kind, limit, page);
        std::vector<CMessage> out;
        for (auto it = page.rbegin(); it != page.rend(); ++it)
            out.push_back(**it);
        freeMessageList(page);
        return out;
    }
    bool waitStored(const std::wstring& conversationId, size_t count, int timeoutMs = 10000, int kind = SessionUser)
    {
        return QTest::qWaitFor(
            [&] { return stored(conversationId, kind).size() >= count; }, velta_test::waitLimitMs(timeoutMs));
    }

    // The session goes on without its account database, as when the file
    // cannot be opened at login: the store is closed and the user told.
    bool loseTheAccountDatabase()
    {
        QFile blocker(root.filePath("not-a-folder"));
        if (!blocker.open(QIODevice::WriteOnly))
            return false;
        blocker.close();
        return !data().openDatabase(root.filePath("not-a-folder/db/ZU.db").toStdWString()) && data().keepsNoHistory();
    }

    // The account database file of the signed-in user (empty before login).
    QString accountDbPath() const
    {
        QDirIterator it(root.path(), {"ZU.db"}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    // The modules of the recorded notifications from index from on, in order,
    // restricted to the given modules.
    std::vector<int> modulesIn(const std::vector<int>& wanted, size_t from = 0) const
    {
        std::vector<int> found;
        for (size_t i = from; i < ui->events.size(); ++i) {
            for (int module : wanted) {
                if (ui->events[i].module == module)
                    found.push_back(module);
            }
        }
        return found;
    }

    FilePeer filePeer;
    MessagingPeer msgPeer;
    ManualClock clock;
    // For a test that gives the request watch a clock moved by hand: the
    // watch's thread reads it until the core has stopped, after the test.
    ManualClock watchClock;
};
