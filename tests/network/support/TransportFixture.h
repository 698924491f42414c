#pragma once

// The network core wired as the controller wires it, talking to the
// messaging peer on 127.0.0.1: bus, connection, send queue, time-out watch
// (the first service) and a recording service that plays the login
// service's part in the key exchange.

#include "network/BusinessBase.h"
#include "network/BusinessObserverManager.h"
#include "network/Communication.h"
#include "network/MessageQueue.h"
#include "network/MessageTimeOut.h"

#include "tests/network/support/MessagingPeer.h"
#include "tests/support/WaitLimit.h"

#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class RecordingService : public CBusinessBase
{
public:
    struct Event
    {
        enum Kind { Request, Response, State } kind;
        int state;
        QJsonObject object;
        bool requestInFlight; // for a response: its request could still be found
    };

    RecordingService(CBusinessObserverManager* bus, CMessageQueue* queue, CCommunication* connection)
        : CBusinessBase(bus)
        , m_connection(connection)
    {
        setMessageQueue(queue);
    }
    ~RecordingService() override { leaveBus(); }

    bool onRequest(const QJsonObject& request) override
    {
        add({Event::Request, -1, request, false});
        return true;
    }

    bool onResponse(const QJsonObject& reply) override
    {
        const QString id = reply.value("id").toString();
        const bool inFlight = !messageQueue()->findRequest(id.toStdWString()).isEmpty();
        // The login service's part: the key reply switches enciphering on.
        if (reply.value("type").toString() == QLatin1String("encryptKey") && checkReply(reply).empty())
            keyAccepted = m_connection->setSessionKey(replyData(reply, "key").toString().toStdWString());
        add({Event::Response, -1, reply, inFlight});
        return true;
    }

    bool onState(int kind, const QJsonObject& object) override
    {
        add({Event::State, kind, object, false});
        return true;
    }

    // Waits until an event satisfying the predicate has been recorded.
    bool waitFor(const std::function<bool(const Event&)>& predicate, int timeoutMs = 10000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(velta_test::waitLimitMs(timeoutMs)), [&] {
            for (const Event& e : m_events) {
                if (predicate(e))
                    return true;
            }
            return false;
        });
    }
    // Waits until the whole record satisfies the predicate.
    bool waitUntil(const std::function<bool(const std::vector<Event>&)>& predicate, int timeoutMs = 10000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(velta_test::waitLimitMs(timeoutMs)), [&] { return predicate(m_events); });
    }
    bool waitForState(int kind, int timeoutMs = 10000)
    {
        return waitFor([kind](const Event& e) { return e.kind == Event::State && e.state == kind; }, timeoutMs);
    }
    bool waitForReply(const QString& id, int timeoutMs = 10000)
    {
        return waitFor([id](const Event& e) { return e.kind == Event::Response && e.object.value("id") == id; },
                       timeoutMs);
    }
    bool waitForRequest(const QString& id, int timeoutMs = 10000)
    {
        return waitFor([id](const Event& e) { return e.kind == Event::Request && e.object.value("id") == id; },
                       timeoutMs);
    }

    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    int count(Event::Kind kind, const QString& id = QString())
    {
        int n = 0;
        for (const Event& e : events())
            n += e.kind == kind && (id.isEmpty() || e.object.value("id").toString() == id);
        return n;
    }
    int stateCount(int kind)
    {
        int n = 0;
        for (const Event& e : events())
            n += e.kind == Event::State && e.state == kind;
        return n;
    }

    std::atomic<bool> keyAccepted{false};

private:
    void add(Event e)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(e));
        m_changed.notify_all();
    }

    CCommunication* m_connection;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

class TransportFixture : public ::testing::Test
{
protected:
    TransportFixture()
        : watch(&bus)
        , connection(&bus)
        , queue(&connection)
        , service(&bus, &queue, &connection)
    {
        bus.setMessageQueue(&queue);
        queue.setTimeOutWatch(&watch);
    }

    ~TransportFixture() override
    {
        // Every worker ends before any of the objects it uses goes: first
        // the reader (no more posts), then the dispatcher (no more pushes
        // from handlers), the watch and the writer.
        connection.shutdown();
        bus.shutdown();
        watch.shutdown();
        queue.shutdown();
        processLevelLog().setLogDir(std::wstring());
    }

    void SetUp() override
    {
        ASSERT_TRUE(logDir.isValid());
        processLevelLog().setLogDir(logDir.path().toStdWString());
        ASSERT_TRUE(peer.start()) << peer.errorText().toStdString();
    }

    // Connects and waits until both ends have the connection: the client's
    // connect can finish before the peer has accepted it.
    void connectToPeer()
    {
        connection.connectServer(peer.host().toStdWString(), peer.port());
        ++connections;
        ASSERT_TRUE(peer.waitForConnections(connections));
        ASSERT_TRUE(service.waitUntil([this](const std::vector<RecordingService::Event>& events) {
            int n = 0;
            for (const RecordingService::Event& e : events)
                n += e.kind == RecordingService::Event::State && e.state == BusinessNotifyKind::Connected;
            return n >= connections;
        }));
    }

    // Connects and runs the key exchange: "encryptKey" in plain, the key
    // from its reply, enciphered lines from then on.
    void connectAndExchangeKey()
    {
        connectToPeer();
        QJsonObject request = CBusinessBase::makeEnvelope(ActionCode::encryptKey);
        queue.push(request);
        ASSERT_TRUE(service.waitForReply(request.value("id").toString()));
        ASSERT_TRUE(service.keyAccepted.load());
        ASSERT_TRUE(connection.hasSessionKey());
    }

    // Returns once the dispatcher has finished everything posted so far: a
    // marker state behind it has reached the recording service.
    void drainBus()
    {
        const int before = service.stateCount(BusinessNotifyKind::OtherState);
        bus.post(QJsonObject(), BusinessNotifyKind::OtherState);
        ASSERT_TRUE(service.waitUntil([before](const std::vector<RecordingService::Event>& events) {
            int n = 0;
            for (const RecordingService::Event& e : events)
                n += e.kind == RecordingService::Event::State && e.state == BusinessNotifyKind::OtherState;
            return n > before;
        }));
    }

    // Every level-log file's text.
    QString logText(const QString& fileName = QStringLiteral("info.log"))
    {
        flushLogs();
        QString text;
        QDirIterator it(logDir.path(), {fileName}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    QTemporaryDir logDir;
    MessagingPeer peer;
    CBusinessObserverManager bus;
    CMessageTimeOut watch;
    CCommunication connection;
    CMessageQueue queue;
    RecordingService service;
    int connections = 0;
};
