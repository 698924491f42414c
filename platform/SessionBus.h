#pragma once

// Without a session bus address the D-Bus library launches a bus of its own
// for the first connection (dbus-launch with a bus daemon, and on that bus a
// keyring daemon when the Secret Service is asked for), and those helpers
// outlive the client. Called at start, before anything connects: an unset
// address becomes the session's own bus socket ($XDG_RUNTIME_DIR/bus, where
// the library would look next) or, without one, an address where no bus can
// ever listen, so connections fail at once. Programs the client starts
// inherit the address and launch no bus either.
void preventSessionBusLaunch();

// Whether this session has a bus to talk to: an address is set and it is not
// the one preventSessionBusLaunch gives when there is none.
bool sessionBusConfigured();
