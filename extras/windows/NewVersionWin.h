#pragma once

#include "extras/windows/BaseNewVersionWin.h"

#include <QString>

// The new-version window: the version the update check found, its notes,
// and ignore (remember the version as skipped), next time (close; the main
// window offers a version once a run) and install. A Windows package cannot
// be installed on this system: install checks the package's signer again
// and shows the checked file selected in the file manager; a package that
// fails is never handed on.
class CNewVersionWin : public CBaseNewVersionWin
{
    Q_OBJECT

public:
    // Reads the update check's result once, through the window controls.
    explicit CNewVersionWin(QWidget* parent = nullptr);

    // The accessible name the window is found by.
    static constexpr const char* kWindowName = "CNewVersionWin";

    // Whether the delayed prompt after an update notice is shown for this
    // version: not for the version the user chose to ignore.
    static bool promptsFor(const QString& version, const QString& ignoredVersion);

    QString installerPath() const { return m_installerPath; }
    QString version() const { return m_version; }

public slots:
    void onbtnIgnore() override;
    void onbtnNext() override;
    void onbtnUpdata() override;

private:
    QString m_installerPath;
    QString m_version;
};
