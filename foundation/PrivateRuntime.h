#pragma once

#include <QString>

// The user's private runtime folder, where the program's local sockets and
// lock files live: $XDG_RUNTIME_DIR when it is a folder of this user that
// nobody else may enter. Otherwise (unset, another user's, open to others)
// the folder "run" under dataRoot, made when missing and kept at mode 0700;
// never a name in a shared folder that another user could make first.
// Empty when neither can be had: a link, a file or another user's folder in
// the place of dataRoot or of "run" is refused, not followed or taken over.
QString privateRuntimeDir(const QString& dataRoot);

// Makes $XDG_RUNTIME_DIR name the private runtime folder when it does not
// name a private folder already, before the toolkit starts: the toolkit and
// the programs the client starts would otherwise make a folder of a
// predictable name in the shared temporary folder. Left as it is when no
// private folder can be had.
void usePrivateRuntimeDir(const QString& dataRoot);

// Whether the peer of a connected local socket runs as this user (the
// kernel's credentials of the peer, SO_PEERCRED). False when they cannot be
// read.
bool localPeerIsThisUser(qintptr socketDescriptor);
