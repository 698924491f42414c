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
#include <string>
#include <vector>

// How the programs of a measurement are started: with the GL integration
// named (software rendering on a virtual display, or none), and with or
// without more image-format plug-ins than the project's own on Qt's plug-in
// path, as on a desktop with the common extra plug-in packages installed.
struct StartVariant
{
    std::string name;
    std::string glIntegration; // QT_XCB_GL_INTEGRATION; empty: left unset
    std::string extraPlugins;  // QT_PLUGIN_PATH, a folder holding imageformats/; empty: none
};
// Software GL and GL off, each also with the extra plug-ins when
// BENCH_EXTRA_PLUGINS names their folder (e.g. the contents of the
// kimageformat-plugins and qt5-image-formats-plugins packages unpacked with
// dpkg-deb -x, then usr/lib/x86_64-linux-gnu/qt5/plugins). The program's own
// default is GL off.
std::vector<StartVariant> startVariants();
// NAME=value pairs that start a program in the variant.
std::vector<std::string> variantEnvironment(const StartVariant& variant);

// A home of its own for a child (personHomeEnvironment; the client's
// settings go in with configureClientHome), started in the variant.
QProcessEnvironment personEnvironment(const QString& home, const StartVariant& variant);

// Waits until the process shows a window the caller accepts; its id, or 0.
unsigned long waitForWindow(const DesktopUser& desk, const QProcess& process, int timeoutMs,
    const std::function<bool(const ShownWindow&)>& wanted);
bool isLoginWindow(const ShownWindow& window);
// A window of the main window's size that is not the login window.
bool isMainWindow(const ShownWindow& window);

// In the shown login window, where the login name is offered (the window
// then has the keyboard in the password box): the password typed, Return.
void typePassword(DesktopUser& desk, unsigned long loginWindow, const char* password);

// Ends the process as a desktop session does (SIGTERM), killing it when it
// does not end.
void endProcess(QProcess& process);
