#include "ui/shell/StartRouting.h"

#include "ui/shell/StartParam.h"

StartRoute routeStartText(TopWindowKind top, int command)
{
    if (top == TopWindowKind::None)
        return StartRoute::Ignore;
    const bool handedOver = command == StartAuth || command == StartSingleAuth || command == StartCloudDiskSearch;
    if (!handedOver)
        return StartRoute::RaiseOnly;
    switch (top) {
    case TopWindowKind::Main:
        return StartRoute::MainWindowCommand;
    case TopWindowKind::Login:
        return StartRoute::LoginCommandRaise;
    default:
        return StartRoute::RaiseOnly;
    }
}

bool hidesMainWindow(int command, bool shareDiskOn)
{
    switch (command) {
    case StartAuth:
    case StartCloudDiskSearch:
        return true;
    case StartSingleAuth:
        // The network location opens instead of the main window, once the
        // cloud disk has made it; without the switch nothing would open and
        // the person would see no window at all after the login.
        return shareDiskOn;
    default:
        return false;
    }
}
