#include "foundation/LocalPaths.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/SafeFileName.h"
#include "foundation/SafePath.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString kPathsLogTag = QStringLiteral("local paths");
const wchar_t kDbFile[] = L"ZU.db";

// The account's folder under Users/: its id when that is a plain id, else a
// safe name made from it.
std::wstring accountDirOf(const std::wstring& usersDir, const std::wstring& account)
{
    return usersDir + safeFileId(QString::fromStdWString(account)).toStdWString() + L"/";
}

QString withSlash(QString dir)
{
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.endsWith(QLatin1Char('/')))
        dir.append(QLatin1Char('/'));
    return dir;
}

// Folders below the data root are private and never reached through a
// link planted inside the root.
bool makeDir(const std::wstring& root, const std::wstring& dir)
{
    QString error;
    if (SafePath::makeDir(QString::fromStdWString(root), QString::fromStdWString(dir), &error))
        return true;
    writeErrorLogQ(kPathsLogTag, QStringLiteral("cannot create the folder: ") + error);
    return false;
}

} // namespace

CLocalPaths::CLocalPaths(const QString& root)
{
    QString base = root;
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString dir = withSlash(QDir::cleanPath(base));
    rootDir = dir.toStdWString();
    usersDir = rootDir + L"Users/";
    logDir = rootDir + L"log/";
    tempDir = rootDir + L"temp/";
    serverConfigCachePath = rootDir + L"sc.db";

    if (QDir().mkpath(dir)) {
        // Settings, history and logs of the user: nobody else reads them.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Every writer below it follows no link from here on.
        SafePath::setDataRoot(dir);
    } else {
        writeErrorLogQ(kPathsLogTag, QStringLiteral("cannot create %1").arg(dir));
    }
    makeDir(rootDir, usersDir);
    makeDir(rootDir, tempDir);
    makeDir(rootDir, logDir);
    qDebug().noquote() << "data root:" << dir;
}

std::wstring CLocalPaths::accountDbPathOf(const std::wstring& account) const
{
    if (account.empty())
        return std::wstring();
    return accountDirOf(usersDir, account) + L"db/" + kDbFile;
}

bool CLocalPaths::setAccount(std::wstring account)
{
    if (account.empty()) {
        writeErrorLogQ(kPathsLogTag, QStringLiteral("no account id given"));
        return false;
    }
    accountDir = accountDirOf(usersDir, account);
    audioDir = accountDir + L"audio/";
    videoDir = accountDir + L"video/";
    imageDir = accountDir + L"img/";
    thumbnailDir = accountDir + L"img_thumbnail/";
    filesDir = accountDir + L"files/";
    photoDir = accountDir + L"photo/";
    dbDir = accountDir + L"db/";
    updateDir = accountDir + L"update/";
    accountDbPath = dbDir + kDbFile;

    bool ok = true;
    for (const std::wstring* dir : {&accountDir, &audioDir, &videoDir, &imageDir, &thumbnailDir,
                                    &filesDir, &photoDir, &dbDir, &updateDir})
        ok = makeDir(rootDir, *dir) && ok;
    return ok;
}
