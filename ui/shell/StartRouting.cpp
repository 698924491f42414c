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
