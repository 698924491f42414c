/*
 * Keeps an unowned pointer to the registered main window, and default method bodies that register
 * nothing.
 */
#include "ui/shell/panes/MainWinControl.h"

#include "ui/kit/WidgetHelpers.h"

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
    // Replacing the pointer deletes nothing; the registrant must clear it before dying.
    g_mainWinControl = control;
}

QString mainWinUnavailableText()
{
    return QStringLiteral("主窗口尚不可用");
}

QString hotKeyFailureText(int key, int modifiers)
{
    // Qt letter keys equal ASCII, so Key_A (0x41) gives 'A'; keys outside that range, such as F1,
    // give '?'.
    const char letter = key >= Qt::Key_A && key <= Qt::Key_Z ? static_cast<char>(key) : '?';
    return QStringLiteral("热键%1注册失败!").arg(hotKeyText(letter, modifiers));
}

QString IMainWinControl::setScreensHotKey(int key, int modifiers)
{
    return hotKeyFailureText(key, modifiers);
}

void IMainWinControl::suspendGlobalHotKeys(bool)
{
}

QString IMainWinControl::setOpenMainPanelHotKey(int key, int modifiers)
{
    return hotKeyFailureText(key, modifiers);
}

void IMainWinControl::showNewVersionWin(int) {}
