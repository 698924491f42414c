#pragma once

// The tests' side of the recording screen-sharing library (built as
// libNNScreen.so beside the test program): what the client called, and
// status texts reported to it on the test's thread.

#include "extras/RemoteScreenLib.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

class RecordingScreen
{
public:
    RecordingScreen()
        : m_library(CRemoteScreenLib::defaultLibraryPath())
    {
        m_library.load();
    }

    bool loaded() const { return m_library.isLoaded(); }

    // Forgets the calls; status4 is what NNSGetStatus(4) answers from now on.
    void reset(const char* status4 = "", int createWindowResult = 1, bool fillPassword = false)
    {
        using Fn = void (*)(const char*, int, int);
        if (auto fn = reinterpret_cast<Fn>(m_library.resolve("NNSTestReset")))
            fn(status4, createWindowResult, fillPassword ? 1 : 0);
    }
    QStringList calls()
    {
        using Fn = const char* (*)();
        auto fn = reinterpret_cast<Fn>(m_library.resolve("NNSTestCalls"));
        return fn ? QString::fromUtf8(fn()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    void emitStatus(const char* text, int kind = -1)
    {
        using Fn = void (*)(const char*, int);
        if (auto fn = reinterpret_cast<Fn>(m_library.resolve("NNSTestEmitKind")))
            fn(text, kind);
    }

private:
    QLibrary m_library;
};

// The events a screen session raised.
struct ScreenEvent
{
    int kind = 0;
    int result = 0;
    QString text;
    QString text2;
    bool operator==(const ScreenEvent& o) const
    {
        return kind == o.kind && result == o.result && text == o.text && text2 == o.text2;
    }
};

class ScreenEvents
{
public:
    static void callback(void* owner, int kind, int result, const QString& text, const QString& text2)
    {
        auto* self = static_cast<ScreenEvents*>(owner);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_events.push_back({kind, result, text, text2});
    }
    std::vector<ScreenEvent> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<ScreenEvent> out;
        out.swap(m_events);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<ScreenEvent> m_events;
};
