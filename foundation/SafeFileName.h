#pragma once

#include <QString>

// The one way a name or id that came from a peer (the server, another user,
// a file) becomes part of a local path.

// Upper bound of a name produced here, in UTF-8 bytes. Leaves room under the
// file system's 255-byte limit for a " (n)" or temporary-file suffix.
constexpr int kSafeFileNameMaxBytes = 200;

// A plain file name made from a peer's name: only its base name (anything
// up to the last '/' or '\\' is dropped), control characters removed,
// characters other systems forbid in names (: * ? " < > |) replaced by '_',
// surrounding blanks trimmed, never "", "." or "..", and at most
// kSafeFileNameMaxBytes bytes (the extension is kept when the name is cut).
QString safeFileName(const QString& peerName);

// A file or folder name for an id. Ids made only of letters, digits and
// ". _ - @" (not starting with '.', not too long) are kept as they are, so
// the usual ids give readable names; any other id maps to a readable prefix,
// '~' and a digest of the id. The same id always gives the same name, and
// two different ids never share one.
QString safeFileId(const QString& id);

// dir joined with safeFileName(fileName); when a file of that name exists
// (a dangling symlink counts), "name (1).ext", "name (2).ext" … up to the
// first free one. Empty only when no free name is found.
QString uniqueFilePath(const QString& dir, const QString& fileName);

// Like uniqueFilePath, but also creates the file, empty, so that no one else
// can take the name between choosing it and writing it. Returns its path, or
// "" when no file could be created.
QString createUniqueFile(const QString& dir, const QString& fileName);

// Creates an empty file at path only when nothing is there yet (a dangling
// link counts as something): 1 made, 0 the name is taken, -1 it cannot be
// made (a missing folder, no rights). A name chosen for a download is
// claimed this way, so that a second download cannot pick it too.
int createNewFile(const QString& path);
