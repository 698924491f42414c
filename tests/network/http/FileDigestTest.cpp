// The file server's digest, checked against the peer's own implementation of
// the rule (carriage returns skipped, files above 32 MiB sampled).

#include "network/http/FileDigest.h"
#include "tests/network/http/support/FilePeer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr qint64 kLimit = 32LL * 1024 * 1024;

// Writes size bytes of a pattern with a carriage return every 100 bytes.
bool writePattern(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The pattern restarts with each 1 MiB block. As 1048576 % 100 is 76, the last carriage return
    // of a block and the first of the next are 76 bytes apart, not 100.
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = i % 100 == 0 ? '\r' : static_cast<char>('a' + i % 23);
    for (qint64 written = 0; written < size;) {
        // The last block is cut to what remains: kLimit + 1 bytes take 32 whole blocks and then a
        // single byte, which is a carriage return.
        const qint64 n = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), n) != n)
            return false;
        written += n;
    }
    return true;
}

class FileDigest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(FileDigest, MatchesTheReferenceAroundTheSamplingLimit)
{
    struct Case
    {
        const char* name;
        qint64 size;
    };
    const std::vector<Case> cases = {
        {"empty", 0},
        {"small", 5000},
        {"exactly 32 MiB, hashed whole", kLimit},
        {"one byte more, sampled", kLimit + 1},
        {"40,000,000 bytes, 1221 samples", 40000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Named after its size, so no two cases share a file.
        const QString file = path(QString::number(c.size));
        ASSERT_TRUE(writePattern(file, c.size));
        const QString digest = md5File(file);
        EXPECT_EQ(digest, FilePeer::referenceDigest(file));
        EXPECT_EQ(digest.size(), 32);
        EXPECT_EQ(digest, digest.toUpper());
        // Each file goes once it is checked, so the directory never holds two of the large ones
        // together.
        QFile::remove(file);
    }
}

TEST_F(FileDigest, SkipsCarriageReturns)
{
    QFile crlf(path("crlf.txt"));
    ASSERT_TRUE(crlf.open(QIODevice::WriteOnly));
    crlf.write("line one\r\nline two\r\n");
    // Closing flushes the buffered text; md5File opens the path by itself and could otherwise see
    // a shorter file.
    crlf.close();
    QFile lf(path("lf.txt"));
    ASSERT_TRUE(lf.open(QIODevice::WriteOnly));
    lf.write("line one\nline two\n");
    lf.close();
    EXPECT_EQ(md5File(path("crlf.txt")), md5File(path("lf.txt")));
    // Two digests could agree and both be wrong, so one is also compared with the plain MD5 of the
    // text, in upper-case hex.
    EXPECT_EQ(md5File(path("lf.txt")),
        QString::fromLatin1(QCryptographicHash::hash("line one\nline two\n", QCryptographicHash::Md5).toHex().toUpper()));
}

TEST_F(FileDigest, EmptyAndMissingFiles)
{
    QFile empty(path("empty"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // An empty file has a real digest, the MD5 of no bytes, while a missing one gives an empty
    // string, so callers can tell the two apart.
    EXPECT_EQ(md5File(path("empty")), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(md5File(path("absent")), QString());
    EXPECT_EQ(md5FileW(path("absent").toStdWString()), std::wstring());
}

} // namespace
