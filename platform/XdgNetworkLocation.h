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
// ($XDG_CONFIG_HOME/gtk-3.0/bookmarks).
//
// The share's address carries the cloud disk's access token, and every local
// user can read the arguments and the environment of a process: the address
// never goes on a command line. Opening hands it to the desktop's file
// manager over the session bus (the FileManager1 interface), which mounts
// the share; without one, the location's private folder, whose name holds
// no secret, is opened with xdg-open. Programs are started with an argument
// list, never through a shell.
class CXdgNetworkLocation : public INetworkLocation
{
public:
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    // Calls a method of the file manager ("ShowFolders", "ShowItems") with
    // the addresses; false when no file manager takes the call.
    using FileManagerCall = std::function<bool(const QString& method, const QStringList& addresses)>;

    struct Options
    {
        // Empty: the defaults named above, read when used (they follow HOME
        // and the XDG variables).
        QString baseDir;
        QString bookmarksFile;
        // Empty: launchOrTell (XdgDesktopShell.h) and the session bus's file manager.
        Launcher launch;
        FileManagerCall fileManager;
    };

    CXdgNetworkLocation();
    explicit CXdgNetworkLocation(Options options);

    bool create(const QString& name, const QString& target, const QString& iconPath) override;
    bool remove(const QString& name) override;
    QString shortcutPath(const QString& name) const override;
    bool open(const QString& name) override;
    // Through the file manager: a folder is shown, a file is shown selected
    // in its folder (to be opened from there); without a file manager nothing
    // can reach inside the share, and that is refused. A program, script or
    // launcher is not selected: the folder holding it is shown.
    bool openInside(const QString& name, const QString& relativePath, bool folder) override;

    QString baseDir() const;
    QString bookmarksFile() const;
    // The address the location's link points at; empty when there is none.
    // A location being made is read once made.
    QString targetOf(const QString& name) const;

private:
    bool writeLink(const QString& folder, const QString& name, const QString& url, const QString& iconPath) const;
    // Rewrites the bookmarks without the lines labelled name and, when url is
    // not empty, with "<url> <name>" added at the end.
    bool updateBookmarks(const QString& name, const QString& url) const;

    Options m_options;
    mutable std::mutex m_mutex;
};
