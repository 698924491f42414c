#pragma once

#include "foundation/DesktopShell.h"

#include <QStringList>
#include <QUrl>

// Stands for the desktop while it lives: records what it was asked to open
// (web addresses in webAddresses, files and folders in calls) and says each
// was taken unless told otherwise.
class CRecordingDesktopShell final : public IDesktopShell
{
public:
    CRecordingDesktopShell() { setDesktopShell(this); }
    ~CRecordingDesktopShell() override { setDesktopShell(nullptr); }
    CRecordingDesktopShell(const CRecordingDesktopShell&) = delete;
    CRecordingDesktopShell& operator=(const CRecordingDesktopShell&) = delete;

    bool openLocalPath(const QString& path) override
    {
        calls << QStringLiteral("open ") + path;
        return taken;
    }
    bool showInFileManager(const QString& path) override
    {
        calls << QStringLiteral("show ") + path;
        return taken;
    }
    bool openWebAddress(const QUrl& url) override
    {
        webAddresses << url.toString();
        return taken;
    }

    QStringList calls;
    QStringList webAddresses;
    bool taken = true;
};
