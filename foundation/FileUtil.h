#pragma once

#include <QString>
#include <string>

// File-system helpers. Paths arrive as wide strings from the business layer
// and as QString from windows; "\" is taken as "/" where a rule says so.

bool fileExistsW(const std::wstring& path);
bool pathExistsW(const std::wstring& path);
bool fileExists(const QString& path);

// Plain copy; fails when the target exists or the source is missing.
bool copyFileW(const std::wstring& source, const std::wstring& target);
// "\" in the target becomes "/"; the same path is success; a missing source
// fails; with overwrite an existing target is removed first; then copied.
bool copyFile(const QString& source, const QString& target, bool overwrite);
// Rename or move; fails when the new name exists.
bool renameFile(const std::wstring& oldPath, const std::wstring& newPath);
bool removeFile(const std::wstring& path);
// Empties the directory and keeps it. Symlinks inside are removed as links,
// never followed. Entries we may not both read and write are skipped. False
// when the directory is missing or something could not be removed.
bool removeDir(const QString& path);

// Text after the last "." of the file name, without the dot.
std::wstring fileSuffix(const std::wstring& path);
// The name after the last "/" (or "\") with something on both sides of it,
// cut before its first "." unless keepSuffix; "" for a bare name without any
// separator (callers pass full paths).
std::wstring fileNameOfPath(const std::wstring& path, bool keepSuffix);
std::string fileNameOfPathUtf8(const std::string& path, bool keepSuffix);
// Size in bytes; 0 when the file cannot be opened for reading.
qint64 fileSize(const std::wstring& path);
qint64 fileSizeUtf8(const std::string& path);
// "1023字节", "1K", "1.5K", "1.05K", "1M", "1G": two decimals at most, cut
// without rounding, ".00" dropped.
QString readableFileSize(qint64 bytes);
// jpg, jpeg, bmp, png (the wide form); also gif (the QString form). Any case.
bool isImageFileW(const std::wstring& path);
bool isImageFile(const QString& path);

// The whole file as bytes (resource paths work); false when it cannot be read.
// The image loaders of the GUI layer decode by content from here.
bool readFileBytes(const QString& path, QByteArray& bytes);

// The whole file as bytes when it holds no more than limit: false when it
// cannot be read or holds more (then tooLarge is set). A file that tells a
// larger size is refused unread; a device or a pipe, which tell none, and a
// file that grows are read a block at a time and refused one block past
// the limit.
bool readFileWithin(const QString& path, qint64 limit, QByteArray& bytes, bool* tooLarge = nullptr);

// The largest settings or list file readTextFile takes; the program's own
// are a few KiB.
constexpr qint64 kMaxTextFileBytes = 16LL * 1024 * 1024;

// The whole file as text: UTF-8, or the encoding a byte-order mark names;
// CR LF read as LF. Resource paths (":/…") work. False when it cannot be read
// or holds more than kMaxTextFileBytes (logged).
bool readTextFile(const std::wstring& path, std::wstring& text);
// Replaces the file with the text and a line end, in UTF-8, atomically: a
// crash leaves the old file or the new one, never a half-written file. The
// file is readable by its owner only (0600), whatever the umask. Written
// through SafePath: no link below the data root is followed.
bool writeTextFile(const std::wstring& path, const std::wstring& text);

// Makes the file empty when it is missing, else keeps it, and sets it to
// 0600. False when it is a symbolic link or no regular file (nothing is
// made behind a link). With create false a missing file is fine (true).
bool makePrivateFile(const QString& path, bool create = true);

// The temporary folder, ending in "/": the override when one is set (the
// data root's "temp/"), else the system temporary folder.
QString tempDirPath();
void setTempDirPath(const std::wstring& path);
// The override alone; "" until the start-up sets it.
QString tempDirPathOverride();
// A new private (0700) folder with a random UUID name inside tempDirPath(),
// its path ending in "/"; "" when it cannot be made.
QString createTempDir();
