#pragma once

#include "foundation/DesktopShell.h"

#include <QStringList>

// Desktop-neutral: xdg-open for opening; the freedesktop FileManager1
// interface for showing a selection, falling back to opening the folder when
// no file manager answers on the session bus. Programs are started with
// argument lists, never through a shell command line.
class CXdgDesktopShell final : public IDesktopShell
{
public:
    bool openLocalPath(const QString& absolutePath) override;
    bool showInFileManager(const QString& absolutePath) override;
    bool openWebAddress(const QUrl& url) override;
};

// Starts the program with the arguments and leaves it running. False at once
// when the program is not installed; when it runs and ends with a failure
// (xdg-open or gio found no application, say), failureText is told through
// tellDesktopFailure. GUI thread.
bool launchOrTell(const QString& program, const QStringList& arguments, const QString& failureText);
