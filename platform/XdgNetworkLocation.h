#pragma once

#include "platform/NetworkLocation.h"

#include <QStringList>

#include <functional>
#include <mutex>

// Network locations on a freedesktop desktop. Each location is a folder,
// private to the user (0700), named after the location inside
// $XDG_DATA_HOME/<application>/network-locations and holding "target.desktop",
// a link entry to the share's address; the file manager's side bar lists it
// through a line "<address> <name>" in the GTK bookmarks
// ($XDG_CONFIG_HOME/gtk-3.0/bookmarks). Opening hands the address to gio,
// which mounts the share, where gio is present, else the folder to xdg-open.
// Programs are started with an argument list, never through a shell.
class CXdgNetworkLocation : public INetworkLocation
{
public:
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    using ProgramFinder = std::function<QString(const QString& program)>;

    struct Options
    {
        // Empty: the defaults named above, read when used (they follow HOME
        // and the XDG variables).
        QString baseDir;
        QString bookmarksFile;
        // Empty: launchOrTell (XdgDesktopShell.h) and QStandardPaths::findExecutable.
        Launcher launch;
        ProgramFinder findProgram;
    };

    CXdgNetworkLocation();
    explicit CXdgNetworkLocation(Options options);

    bool create(const QString& name, const QString& target, const QString& iconPath) override;
    bool remove(const QString& name) override;
    QString shortcutPath(const QString& name) const override;
    bool open(const QString& name) override;
    // Through gio (which mounts the share first); without gio nothing can
    // reach inside the share, and that is refused. A program, script or
    // launcher is not opened: the folder holding it is.
    bool openInside(const QString& name, const QString& relativePath, bool folder) override;

    QString baseDir() const;
    QString bookmarksFile() const;
    // The address the location's link points at; empty when there is none.
    QString targetOf(const QString& name) const;

private:
    bool writeLink(const QString& folder, const QString& name, const QString& url, const QString& iconPath) const;
    // Rewrites the bookmarks without the lines labelled name and, when url is
    // not empty, with "<url> <name>" added at the end.
    bool updateBookmarks(const QString& name, const QString& url) const;

    Options m_options;
    mutable std::mutex m_mutex;
};
