#pragma once

// What the running instance does with the text of a later start.
enum class StartRoute
{
    Ignore,             // no window yet: logged only
    MainWindowCommand,  // hand the command to the main window, no raise
    LoginCommandRaise,  // hand it to the login window, then bring it to the front
    RaiseOnly,          // only bring the current window to the front
};

enum class TopWindowKind
{
    None,
    Login,
    Main,
    Other,
};

// Commands 1 to 3 go to the window that can act on them; anything else
// ("logout", "showActive", no command) only raises the current window.
StartRoute routeStartText(TopWindowKind top, int command);

// Whether the main window hides when the start command is carried out after
// the login: "auth" and "CloudDiskSearch" open a window of their own, and
// "singleAuth" opens the cloud disk's network location when its switch is on.
bool hidesMainWindow(int command, bool shareDiskOn);
