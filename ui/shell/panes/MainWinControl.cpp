#include "ui/shell/panes/MainWinControl.h"

namespace
{
IMainWinControl* g_mainWinControl = nullptr;
}

IMainWinControl* mainWinControl()
{
    return g_mainWinControl;
}

void setMainWinControl(IMainWinControl* control)
{
    g_mainWinControl = control;
}

QString mainWinUnavailableText()
{
    return QStringLiteral("主窗口尚不可用");
}
