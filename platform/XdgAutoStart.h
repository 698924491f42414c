#pragma once

#include "foundation/AutoStart.h"

#include <QString>

// Start with the session: an XDG autostart entry, "<name>.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart), that desktop sessions run
// at log-in. Its icon is the theme icon of the entry's name, the one the
// program's menu entry installs.
class CXdgAutoStart : public IAutoStart
{
public:
    // entryName: base name of the .desktop file (made safe for a file name);
    // displayName: the entry's Name; executable: the program to start;
    // autoStartDir: the folder, or empty for the user's autostart folder.
    CXdgAutoStart(const QString& entryName, const QString& displayName,
                  const QString& executable, const QString& autoStartDir = QString());

    // The entry of the running program: its application name and file path.
    static CXdgAutoStart forThisProgram(const QString& displayName,
                                        const QString& autoStartDir = QString());

    // True when the entry exists, names a command and is neither hidden nor
    // disabled.
    bool isEnabled() const override;

    // Writes (atomically) or removes the entry. True when the entry is now in
    // the asked state; false, and logged, when it could not be changed.
    bool setEnabled(bool on) const override;

    QString desktopFilePath() const;

private:
    QString m_entryName;
    QString m_displayName;
    QString m_executable;
    QString m_dir;
};
