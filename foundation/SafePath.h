#pragma once

#include <QByteArray>
#include <QString>

// Writing under the data root without following a symbolic link planted
// inside it. Every writer of the root's folders and files goes through here:
// folders are made one level at a time from a base folder (each new one
// 0700, each existing one checked to be a folder and not a link), files are
// opened with O_NOFOLLOW relative to the folder so found (0600, regular
// files only), and a file is replaced by writing a temporary file beside it
// and renaming it over the old one. A link anywhere below the base, dangling
// or not, is refused with a clear error and nothing is made or written
// behind it.
//
// The base is the data root for paths below it (the root itself may be
// reached through links above it: that is the user's choice). For a path
// elsewhere it is the nearest existing folder above the path, so at least
// the parts made here and the path's last part are never followed.
namespace SafePath {

// The data root of the process (set once the local folders are laid out).
void setDataRoot(const QString& root);
QString dataRoot();
// The folder from which no link is followed for path (see above).
QString baseFor(const QString& path);

// Opens the folder dir below base (dir may be base itself), making the
// missing levels when create is set. A descriptor (O_DIRECTORY, close it)
// or -1 with error set.
int openDir(const QString& base, const QString& dir, bool create, QString* error = nullptr);
// Makes dir and every missing folder between base and it (0700); folders
// that exist are set to 0700 too.
bool makeDir(const QString& base, const QString& dir, QString* error = nullptr);
// Opens a regular file below base for writing (flags: O_APPEND or O_TRUNC
// and the like; O_WRONLY, O_CREAT, O_NOFOLLOW and O_CLOEXEC are added),
// making its folder first. Mode 0600. A descriptor or -1 with error set.
int openFile(const QString& base, const QString& path, int flags, QString* error = nullptr);
// Replaces the file's contents with bytes atomically (a crash leaves the
// old file or the new one). The new file is 0600; a link in the file's
// place is refused (neither followed nor replaced). The folder must exist.
bool replaceFile(const QString& base, const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Moves the file source (anywhere on the same file system) to target below
// base, replacing a file that is there; a link there is refused. The
// target's folder must exist.
bool moveInto(const QString& base, const QString& source, const QString& target, QString* error = nullptr);

// The same, with base = baseFor(path).
inline bool makeDir(const QString& dir, QString* error = nullptr)
{
    return makeDir(baseFor(dir), dir, error);
}
inline int openFile(const QString& path, int flags, QString* error = nullptr)
{
    return openFile(baseFor(path), path, flags, error);
}
inline bool replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr)
{
    return replaceFile(baseFor(path), path, bytes, error);
}
inline bool moveInto(const QString& source, const QString& target, QString* error = nullptr)
{
    return moveInto(baseFor(target), source, target, error);
}

} // namespace SafePath
