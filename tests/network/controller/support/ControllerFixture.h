#pragma once

// A controller built on a temporary data root, with a recorder of the UI
// notifications it posts and, when wanted, a recorder of the lines the send
// queue would write.

#include "foundation/Log.h"
#include "network/LineSender.h"
#include "network/BusinessObserver.h"
#include "network/BusinessObserverManager.h"
#include "network/MessageQueue.h"
#include "network/MessageTimeOut.h"
#include "network/UIObserverManager.h"
#include "network/UiNotifyTable.h"
#include "network/controller/BusFacade.h"
#include "network/controller/Sower.h"

#include "tests/support/InMemorySecretStore.h"
#include "tests/support/WaitLimit.h"

#include "model/DataBase.h"
#include "model/store/DataCenter.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One delivered UI notification, with a clone of its payload.
struct UiEvent
{
    int module = 0;
    int result = 0;
    std::wstring text;
    std::wstring text2;
    std::shared_ptr<CDataBase> payload;
};

class UiRecorder : public CUIObservable
{
public:
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
        CDataBase* payload) override
    {
        UiEvent e{module, subCode, text, text2, nullptr};
        if (payload)
            e.payload.reset(cloneData(payload), [](CDataBase* d) { deleteData(d); });
        events.push_back(e);
    }

    std::vector<UiEvent> of(int module) const
    {
        std::vector<UiEvent> found;
        for (const UiEvent& e : events) {
            if (e.module == module)
                found.push_back(e);
        }
        return found;
    }
    // Spins the event loop (the bus delivers on a GUI-thread timer) until
    // an event matches.
    bool waitFor(const std::function<bool(const UiEvent&)>& predicate, int timeoutMs = 10000, size_t from = 0)
    {
        return QTest::qWaitFor([&] {
            for (size_t i = from; i < events.size(); ++i) {
                if (predicate(events[i]))
                    return true;
            }
            return false;
        }, velta_test::waitLimitMs(timeoutMs));
    }
    bool waitFor(int module, int result, int timeoutMs = 10000, size_t from = 0)
    {
        return waitFor([&](const UiEvent& e) { return e.module == module && e.result == result; }, timeoutMs, from);
    }

    std::vector<UiEvent> events;
};

// Takes the send queue's lines instead of the socket.
class RecordingSender : public ILineSender
{
public:
    bool send(const std::wstring& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(QJsonDocument::fromJson(QString::fromStdWString(text).toUtf8()).object());
        return true;
    }
    std::vector<QJsonObject> lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    std::vector<QJsonObject> ofType(const QString& type)
    {
        std::vector<QJsonObject> found;
        for (const QJsonObject& line : lines()) {
            if (line.value("type").toString() == type)
                found.push_back(line);
        }
        return found;
    }
    // Waits until the writer has written at least count lines.
    bool waitForLines(size_t count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return lines().size() >= count; }, velta_test::waitLimitMs(timeoutMs));
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }
    // Forgets the lines with that envelope id.
    void remove(const QString& id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                          [&](const QJsonObject& line) { return line.value("id").toString() == id; }),
            m_lines.end());
    }

private:
    std::mutex m_mutex;
    std::vector<QJsonObject> m_lines;
};

class ControllerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        secrets = std::make_shared<InMemorySecretStore>();
        options.environment.rootDir = root.path();
        options.environment.secretStore = secrets;
        options.environment.autoStartDir = root.filePath("autostart");
    }

    // Builds the core; with record the send queue writes to the recorder.
    void initCore(bool record = true)
    {
        ASSERT_TRUE(sower.init(options));
        ui = std::make_unique<UiRecorder>();
        if (record)
            sower.messageQueue()->setSender(&sender);
    }

    void TearDown() override
    {
        ui.reset();
        sower.shutdown();
        // Every notification the core posted kept the notification table.
        EXPECT_EQ(uiNotifyViolations(), 0);
    }

    CDataCenter& data() { return *sower.dataCenter(); }

    // A check that something did not happen goes after one of these, never
    // after a fixed wait: each sends a mark down a path that keeps its order
    // and waits for it at the end, so whatever went down the path before has
    // arrived by then.

    // The UI bus delivers in posting order: once a mark posted now has
    // reached the recorder, so has every notification posted before it. The
    // mark leaves the recorder again.
    bool deliveredSoFar(int timeoutMs = 20000)
    {
        const std::wstring mark = L"delivered-so-far-" + std::to_wstring(++m_marks);
        sower.uiBus()->notify(UiNotifyModule::Tip, UiNotifyResult::Succeeded, mark, std::wstring(), nullptr);
        const auto isMark = [&](const UiEvent& e) { return e.module == UiNotifyModule::Tip && e.text == mark; };
        const bool delivered = ui->waitFor(isMark, timeoutMs);
        ui->events.erase(std::remove_if(ui->events.begin(), ui->events.end(), isMark), ui->events.end());
        return delivered;
    }

    // The business bus hands the services one object at a time in posting
    // order, and the UI bus delivers in posting order: once a circle reply
    // posted now has been announced, everything posted on the business bus
    // before it has been handled and what that told the windows delivered.
    bool busHandledSoFar(int timeoutMs = 20000)
    {
        const size_t before = ui->of(UiNotifyModule::CircleCounters).size();
        sower.businessBus()->post(QJsonObject{{"action", "response"}, {"type", "circle"},
                                      {"id", QStringLiteral("handled-so-far-%1").arg(++m_marks)}, {"code", "0000"},
                                      {"msg", ""}, {"data", QJsonObject{{"update", false}}}},
            BusinessNotifyKind::Received);
        return QTest::qWaitFor([&] { return ui->of(UiNotifyModule::CircleCounters).size() > before; }, velta_test::waitLimitMs(timeoutMs));
    }

    // With the line recorder (initCore(true)): the send queue writes in the
    // order requests were queued, so once a mark queued now has been written,
    // so has every request queued before it. The mark leaves the recorder,
    // the queue and the time-out watch again.
    bool writtenSoFar(int timeoutMs = 20000)
    {
        const QString id = QStringLiteral("written-so-far-%1").arg(++m_marks);
        sower.messageQueue()->push(QJsonObject{{"type", "mark"}, {"action", "request"}, {"id", id}});
        const bool written = QTest::qWaitFor([&] {
            const std::vector<QJsonObject> lines = sender.lines();
            return std::any_of(lines.begin(), lines.end(), [&](const QJsonObject& l) { return l.value("id") == id; });
        }, velta_test::waitLimitMs(timeoutMs));
        sender.remove(id);
        sower.messageQueue()->removeRequest(id.toStdWString());
        sower.facade()->timeOut->unwatch(id.toStdWString());
        return written;
    }

    // Every file under the data root's log folder, as one text.
    QString logText()
    {
        flushLogs();
        QString text;
        QDirIterator it(root.filePath("log"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    QTemporaryDir root;
    std::shared_ptr<InMemorySecretStore> secrets;
    CSowerOptions options;
    RecordingSender sender;
    CSower sower;
    std::unique_ptr<UiRecorder> ui;

private:
    int m_marks = 0;
};
