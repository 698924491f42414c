#pragma once

// The start every chat benchmark program shares: the application, the kit
// and the chat resources as the client starts them, then the benchmarks
// asked for on the command line. `first` runs once before them.
#include "ui/chat/ChatUi.h"
#include "ui/chat/FaceManager.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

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
