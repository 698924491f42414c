/*
 * Turns names and ids into single path components and finds free places for them on disk.
 * safeFileName cleans a name and bounds it in UTF-8 bytes; uniqueFilePath cleans through it and
 * then counts upward until nothing has the path. createUniqueFile repeats that choice until
 * createNewFile wins the name. safeFileId works apart from these, by digest. No state is kept
 * between calls, so the file system alone settles who gets a name.
 */
#include "foundation/SafeFileName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Counted in UTF-16 units, which equal bytes here because isPlainId accepts only ASCII.
constexpr int kMaxPlainIdLength = 120;
constexpr int kMaxUniqueAttempts = 100000;

QString fallbackName()
{
    return QStringLiteral("unnamed");
}

bool isControl(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
}

// The slash and backslash are absent because safeFileName has already cut the name after the last
// of them.
bool isForbiddenElsewhere(QChar c)
{
    switch (c.unicode()) {
    case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return false;
    }
}

// Cuts text to at most maxBytes UTF-8 bytes without splitting a character.
QString cutToUtf8Bytes(const QString& text, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        int units = 1;
        int size;
        const ushort u = text.at(i).unicode();
        // A surrogate pair is taken or left as a whole: two units, four bytes. With maxBytes 5, a
        // one-byte letter, a two-byte letter and an emoji stop after 3 bytes, since 3 + 4 exceeds
        // 5.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            units = 2;
            size = 4;
        } else if (u < 0x80) {
            size = 1;
        } else if (u < 0x800) {
            size = 2;
        } else {
            size = 3;
        }
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += units;
    }
    return text.left(i);
}

int utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

// Splits "name.ext" at the last dot; a leading dot is part of the name.
void splitExtension(const QString& fileName, QString* base, QString* ext)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0). Otherwise ext keeps its dot, so base + ext is
    // again the whole name: "a.tar.gz" gives "a.tar" and ".gz".
    if (dot <= 0) {
        *base = fileName;
        ext->clear();
    } else {
        *base = fileName.left(dot);
        *ext = fileName.mid(dot);
    }
}

QString boundLength(const QString& name)
{
    if (utf8Size(name) <= kSafeFileNameMaxBytes)
        return name;
    QString base;
    QString ext;
    splitExtension(name, &base, &ext);
    // A very long "extension" is not one worth keeping.
    if (utf8Size(ext) > 32)
        return cutToUtf8Bytes(name, kSafeFileNameMaxBytes).trimmed();
    // For a long base with ".pdf" the base gets 200 - 4 = 196 bytes. The 32-byte limit above keeps
    // this budget at 168 or more.
    return cutToUtf8Bytes(base, kSafeFileNameMaxBytes - utf8Size(ext)).trimmed() + ext;
}

bool isPlainId(const QString& id)
{
    // Refusing a leading dot also keeps "." and ".." from passing as plain ids.
    if (id.isEmpty() || id.size() > kMaxPlainIdLength || id.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '.' || u == '_' || u == '-' || u == '@';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

QString safeFileName(const QString& peerName)
{
    QString name = peerName;
    // Both separators count on every platform, so "C:\dir\a.txt" gives "a.txt". A name ending in
    // one becomes empty and gets the fallback.
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);

    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        if (isControl(c))
            continue;
        clean.append(isForbiddenElsewhere(c) ? QChar(QLatin1Char('_')) : c);
    }
    clean = clean.trimmed();
    // Trailing dots vanish on some file systems and make "x." and "x" collide there.
    while (clean.endsWith(QLatin1Char('.')) && clean.size() > 2)
        clean.chop(1);
    clean = boundLength(clean);
    // Tested last, because the steps above can leave nothing usable: "..." is chopped to ".." and
    // ends here.
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return fallbackName();
    return clean;
}

QString safeFileId(const QString& id)
{
    if (isPlainId(id))
        return id;
    // '~' never occurs in a plain id, so a mapped name cannot equal a kept one.
    QString prefix;
    for (const QChar c : id) {
        if (prefix.size() >= 32)
            break;
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-')
            prefix.append(c);
    }
    // Hashes the whole id, not the prefix, so ids with equal prefixes still differ. The result has
    // at most 32 + 1 + 32 = 65 characters.
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return prefix + QLatin1Char('~') + QString::fromLatin1(digest);
}

int createNewFile(const QString& path)
{
    // O_EXCL makes the check and the creation one step and does not follow a link in the last
    // place. The umask narrows 0666.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return 1;
    }
    // Only a taken name is worth another try; createUniqueFile gives up on -1.
    return errno == EEXIST ? 0 : -1;
}

QString createUniqueFile(const QString& dir, const QString& fileName)
{
    // Choosing and creating race with other writers; creating with O_EXCL
    // settles it, and a lost race just moves on to the next number.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Looks at the folder afresh, so a name just lost is now seen as taken.
        const QString path = uniqueFilePath(dir, fileName);
        if (path.isEmpty())
            return QString();
        const int created = createNewFile(path);
        if (created == 1)
            return path;
        if (created < 0)
            return QString();
    }
    return QString();
}

QString uniqueFilePath(const QString& dir, const QString& fileName)
{
    const QString name = safeFileName(fileName);
    const QDir folder(dir);
    const auto taken = [](const QString& path) {
        const QFileInfo info(path);
        // exists() follows links and is false for a dangling one, hence the second test.
        return info.exists() || info.isSymLink();
    };
    QString path = folder.filePath(name);
    if (!taken(path))
        return path;

    QString base;
    QString ext;
    splitExtension(name, &base, &ext);
    for (int n = 1; n <= kMaxUniqueAttempts; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The suffix may push a name at the bound past it; shorten the base instead.
        const QString bounded = cutToUtf8Bytes(base, kSafeFileNameMaxBytes - utf8Size(ext) - utf8Size(suffix));
        // A 200-byte name ending in ".pdf" has a 196-byte base; " (1)" takes 4 bytes, so the base
        // is cut to 192 and the total stays 200.
        path = folder.filePath(bounded + suffix + ext);
        if (!taken(path))
            return path;
    }
    return QString();
}
