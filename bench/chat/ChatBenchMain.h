#pragma once

// The start every chat benchmark program shares: the application, the kit
// and the chat resources as the client starts them, then the benchmarks
// asked for on the command line. `first` runs once before them. With it,
// the received text and the settling of a view that several of them use.
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "ui/chat/ChatUi.h"
#include "ui/chat/FaceManager.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// A text from peer ("张三") to "me", received and read.
inline CMessage receivedText(const std::wstring& id, qint64 time, const std::wstring& peer, const QString& text)
{
    CMessage m;
    m.id = id;
    m.time = time;
    m.des = 1;
    m.sourceId = peer;
    m.sourceName = L"张三";
    m.targetId = L"me";
    m.status = MessageRead;
    auto* attach = new CMsgText;
    attach->kind = MsgText;
    attach->text = text.toStdWString();
    m.setAttachment(attach);
    return m;
}

// What the event loop does before the person sees the window: what was
// posted meanwhile (a scroll put off to the end of the delivery among it),
// layout, one full paint, then every other posted event.
inline void settle(QWidget* widget)
{
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget->repaint();
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline int runChatBenchmarks(int argc, char** argv, const std::function<void()>& first = {})
{
    QApplication app(argc, argv);
    initUiKit();
    initChatResources();
    CSkinManager skins(QStringLiteral("://Image/skin.ini"));
    CFaceManager faces;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (first)
        first();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
