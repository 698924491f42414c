#pragma once

#include <QString>
#include <string>

// The client's directory tree on disk. Every directory text ends with "/".
//
//   <root>/               per-user application-local data folder (mode 0700)
//     Users/<account>/    one folder per logged-in account, with audio/ video/
//                         img/ img_thumbnail/ files/ photo/ db/ZU.db update/
//     log/  temp/  config.txt  sc.db
//
// The machine-wide part is fixed at construction, the account part by
// setAccount. The account folder's name is the account id when that is a
// plain id and a safe name derived from it otherwise, so an id from the
// server can never lead out of Users/.
class CLocalPaths
{
public:
    // rootDir empty: QStandardPaths' application-local data location. Creates
    // the root, Users/, temp/ and log/.
    explicit CLocalPaths(const QString& rootDir = QString());

    // Fills the account paths and creates the account folders. False (paths
    // unchanged) for an empty account; false (paths set) when a folder could
    // not be created; both are logged.
    bool setAccount(std::wstring account);
    // The account's database file as setAccount would place it; nothing is
    // made or changed. Empty for an empty account.
    std::wstring accountDbPathOf(const std::wstring& account) const;

    std::wstring rootDir;
    std::wstring usersDir;
    std::wstring accountDir;
    std::wstring audioDir;
    std::wstring videoDir;
    std::wstring imageDir;
    std::wstring thumbnailDir;
    std::wstring filesDir;
    std::wstring logDir;
    std::wstring tempDir;
    std::wstring photoDir;
    std::wstring dbDir;
    std::wstring updateDir;
    std::wstring accountDbPath;
    std::wstring serverConfigCachePath;
};
