#pragma once
// The program started and logged in to the local server as a person does it:
// its settings written by the server's "configure-client" (as tools/setup.sh
// has them written), the program started without arguments, the password
// typed into its login window and Return pressed, then its main window on
// the screen.
#include "tests/e2e/DesktopUser.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// A home of its own for a child (personHomeEnvironment; the client's
// settings go in with configureClientHome). glOff: QT_XCB_GL_INTEGRATION=none.
QProcessEnvironment personEnvironment(const QTemporaryDir& home, bool glOff);

// Waits until the process shows a window the caller accepts; its id, or 0.
unsigned long waitForWindow(const DesktopUser& desk, const QProcess& process, int timeoutMs,
    const std::function<bool(const ShownWindow&)>& wanted);
bool isLoginWindow(const ShownWindow& window);
// A window of the main window's size that is not the login window.
bool isMainWindow(const ShownWindow& window);

// In the shown login window, where the login name is offered: Tab to the
// password, the password typed, Return.
void typePassword(DesktopUser& desk, unsigned long loginWindow, const char* password);

// Ends the process as a desktop session does (SIGTERM), killing it when it
// does not end.
void endProcess(QProcess& process);
