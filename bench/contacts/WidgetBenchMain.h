#pragma once

// The main of a contacts window benchmark: an offscreen application with
// what the windows find in the program (the widget kit, the skin, the UI
// bus and the avatar manager), then the benchmarks.

#include "network/UIObserverManager.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <QApplication>
#include <benchmark/benchmark.h>

inline int runWidgetBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initUiKit();
    CSkinManager skins(QStringLiteral("://Image/skin.ini"));
    CUIObserverManager bus;
    CHeadWidgetManagerEx avatars;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
