#pragma once

#include <QString>

// A network share shown to the user as a place of its own in the desktop's
// file manager, under a display name. The cloud disk creates one after its
// sign-in; the main window opens it and removes it at logout. The platform
// layer supplies the desktop's realisation (CXdgNetworkLocation); tests
// install a fake through setNetworkLocation.
class INetworkLocation
{
public:
    virtual ~INetworkLocation() = default;

    // Creates the location name pointing at target (an "smb://host/share"
    // address), or replaces the one of that name. iconPath may be empty.
    // True only when the location now exists and points at target; on
    // failure nothing of it is left behind.
    virtual bool create(const QString& name, const QString& target, const QString& iconPath) = 0;

    // Removes the location of exactly this name, and no other. True when it
    // is gone (also when there was none).
    virtual bool remove(const QString& name) = 0;

    // The local folder that stands for the location; it exists only while
    // the location does. Empty for a name that cannot be a location.
    virtual QString shortcutPath(const QString& name) const = 0;

    // Hands the location to the desktop to show. False when it does not
    // exist or nothing could be started.
    virtual bool open(const QString& name) = 0;

    // Hands a file or folder inside the location to the desktop: relativePath
    // ("/" separated, below the share's root) is opened, or with folder the
    // folder holding it. Refused (false) when the path would leave the share
    // or the location does not exist.
    virtual bool openInside(const QString& name, const QString& relativePath, bool folder)
    {
        Q_UNUSED(name);
        Q_UNUSED(relativePath);
        Q_UNUSED(folder);
        return false;
    }
};

// relativePath cleaned ("a//b/./c" -> "a/b/c", no leading or trailing '/');
// empty for the root; a null string when a ".." step or a control character
// would take it outside the root.
QString pathInsideShare(const QString& relativePath);

// A display name usable as a location: not empty, no '/' or '\\', not "." or "..",
// no control characters, not only blanks, at most 200 UTF-8 bytes.
bool isValidLocationName(const QString& name);

// The location in use: the installed one, else the desktop's own.
INetworkLocation& networkLocation();
// Installs a location (nullptr restores the desktop's own); the caller keeps
// it alive while installed. Set it during start-up or in a test's set-up,
// before other threads use it.
void setNetworkLocation(INetworkLocation* location);
