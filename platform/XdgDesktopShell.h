#pragma once

#include "foundation/DesktopShell.h"

// Desktop-neutral: xdg-open for opening; the freedesktop FileManager1
// interface for showing a selection, falling back to opening the folder when
// no file manager answers on the session bus. Programs are started with
// argument lists, never through a shell command line.
class CXdgDesktopShell final : public IDesktopShell
{
public:
    bool openLocalPath(const QString& absolutePath) override;
    bool showInFileManager(const QString& absolutePath) override;
};
