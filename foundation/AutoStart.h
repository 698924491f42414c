#pragma once

#include <QString>

// Whether the client starts with the desktop session. The platform layer
// supplies the real one (an XDG autostart entry); without one the client
// cannot start with the session and says so.
class IAutoStart
{
public:
    virtual ~IAutoStart() = default;

    virtual bool isEnabled() const = 0;
    // True when the entry is now in the asked state; false, and logged, when
    // it could not be changed.
    virtual bool setEnabled(bool on) const = 0;
};
