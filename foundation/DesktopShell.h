#pragma once

#include <QString>

#include <functional>

class QUrl;

// Hands files to the desktop: open with the default application, or show
// selected in the file manager. The platform layer installs the real one
// (CXdgDesktopShell, never through a shell command line); until then every
// request fails and is logged. Tests install a recording fake.
class IDesktopShell
{
public:
    virtual ~IDesktopShell() = default;
    // Opens an absolute local path (file or folder) with the desktop's default application.
    virtual bool openLocalPath(const QString& absolutePath) = 0;
    // Shows an absolute file path selected in its folder in the file manager.
    virtual bool showInFileManager(const QString& absolutePath) = 0;
    // Opens a web address in the desktop's browser. False at once when
    // nothing can take it; a browser that then cannot open it is told through
    // tellDesktopFailure. The caller has checked the address; this one refuses.
    virtual bool openWebAddress(const QUrl& url);
};

// The shell in use: the installed one, else one that refuses every request.
IDesktopShell& desktopShell();
// Installs a shell (nullptr restores the built-in one); the caller keeps it
// alive while installed. Set it during start-up, before other threads use it.
void setDesktopShell(IDesktopShell* shell);

// A request the desktop took but could not carry out (the program it was
// handed to ended with a failure: no application for the file or address,
// no file manager) is told here, in words for the user, on the GUI thread.
// The windows install the teller; without one it is only logged.
using DesktopFailureTeller = std::function<void(const QString& text)>;
void setDesktopFailureTeller(DesktopFailureTeller teller);
void tellDesktopFailure(const QString& text);

// With select: showInExplorer(path, true); without: openFileUrl(path, false).
bool openFile(const QString& path, bool select);
// Opens the file, or with folder the folder holding it, with its default
// application. A program or a launcher (an executable file, a ".desktop"
// file) is never run: its folder is opened instead.
bool openFileUrl(const QString& path, bool folder);
// With select: the file shown selected in its folder; without: path opened.
bool showInExplorer(const QString& path, bool select);

// An http or https address with a host.
bool isWebAddress(const QUrl& url);

// Opens an http(s) address that carries a secret (a session ticket) in the
// default browser without putting the address on a command line, where
// every process on the machine can read it: the address goes into a small
// page that sends the browser on, written readable by the user only into a
// new private folder (createTempDir), and only the page's path is handed to
// the desktop. The folder is removed two minutes later (the browser has
// read the page by then), or with the temporary folder at the next start.
// False when the address is no http(s) one, or the page could not be
// written or opened.
bool openSecretWebAddress(const QUrl& url);
