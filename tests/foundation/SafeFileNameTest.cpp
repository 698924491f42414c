#include "foundation/SafeFileName.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Takes a name on disk so that the next lookup collides with it. A failed ASSERT leaves only this
// helper, not the calling test.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(SafeFileName, HostileNames)
{
    // Folders are cut at either kind of slash, so "dir/" has nothing left and becomes "unnamed".
    // Control characters vanish, while characters such as ":" and "*" each turn into "_".
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
        {QStringLiteral("报告 1.pdf"), QStringLiteral("报告 1.pdf")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("..\\..\\Windows\\win.ini"), QStringLiteral("win.ini")},
        {QStringLiteral("/abs/path/x.txt"), QStringLiteral("x.txt")},
        {QStringLiteral(".."), QStringLiteral("unnamed")},
        {QStringLiteral("."), QStringLiteral("unnamed")},
        {QStringLiteral(""), QStringLiteral("unnamed")},
        {QStringLiteral("dir/"), QStringLiteral("unnamed")},
        {QStringLiteral("  \t "), QStringLiteral("unnamed")},
        {QStringLiteral("a\nb\r\x01" "c\x7f.txt"), QStringLiteral("abc.txt")},
        {QStringLiteral("a:b*c?d\"e<f>g|h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QStringLiteral("name.txt..."), QStringLiteral("name.txt")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
        {QStringLiteral("x\u2028y"), QStringLiteral("xy")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeFileName(c.in), c.out) << c.in.toStdString();
}

TEST(SafeFileName, LongNamesAreBoundedAndKeepTheirExtension)
{
    // The name has 305 characters but 900 + 5 = 905 bytes in UTF-8, and the limit counts bytes.
    const QString longName = QString(300, QChar(0x4E2D)) + QStringLiteral(".docx"); // 中 is 3 bytes
    const QString safe = safeFileName(longName);
    EXPECT_LE(safe.toUtf8().size(), kSafeFileNameMaxBytes);
    EXPECT_TRUE(safe.endsWith(QStringLiteral(".docx")));
    EXPECT_EQ(safeFileName(safe), safe);

    // A character outside the BMP is never split in half.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100);
    const QString cut = safeFileName(emoji);
    EXPECT_LE(cut.toUtf8().size(), kSafeFileNameMaxBytes);
    // Half of a surrogate pair would not survive the trip through UTF-8, so equality shows the cut
    // fell between whole characters.
    EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut);
    EXPECT_FALSE(cut.isEmpty());
}

TEST(SafeFileId, PlainIdsKeptOthersMappedDeterministically)
{
    EXPECT_EQ(safeFileId(QStringLiteral("u_10086")), QStringLiteral("u_10086"));
    EXPECT_EQ(safeFileId(QStringLiteral("zhang.san@corp-1")), QStringLiteral("zhang.san@corp-1"));

    const QString hostile[] = {
        QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("."), QString(),
        QStringLiteral("中文"), QStringLiteral("a\\b"), QString(500, 'a'), QStringLiteral(".hidden"),
    };
    // A readable part without dots, then "~" and 32 hex digits. With neither dot nor slash
    // allowed, a mapped name cannot be a path.
    const QRegularExpression safeShape(QStringLiteral("^[A-Za-z0-9_-]*~[0-9a-f]{32}$"));
    QSet<QString> names;
    for (const QString& id : hostile) {
        const QString name = safeFileId(id);
        EXPECT_TRUE(safeShape.match(name).hasMatch()) << name.toStdString();
        EXPECT_EQ(safeFileId(id), name);
        names.insert(name);
    }
    // The set drops repeats, so a full count means no two of these ids share a name.
    EXPECT_EQ(names.size(), int(sizeof(hostile) / sizeof(hostile[0])));
    // A mapped name given back as an id maps again instead of colliding.
    const QString mapped = safeFileId(QStringLiteral("a/b"));
    // Were it kept as it is, the id "a/b" and an id spelled like its mapped name would share one
    // file.
    EXPECT_NE(safeFileId(mapped), mapped);
}

TEST(UniqueFilePath, CountsUpOnCollision)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    EXPECT_EQ(uniqueFilePath(dir, QStringLiteral("report.pdf")), dir + "/report.pdf");
    touch(dir + "/report.pdf");
    EXPECT_EQ(uniqueFilePath(dir, QStringLiteral("report.pdf")), dir + "/report (1).pdf");
    touch(dir + "/report (1).pdf");
    // QFile::exists() follows links and answers false here, so that check alone would hand out
    // this path.
    ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/report (2).pdf")); // a dangling link is taken too
    EXPECT_EQ(uniqueFilePath(dir, QStringLiteral("report.pdf")), dir + "/report (3).pdf");
    touch(dir + "/README");
    EXPECT_EQ(uniqueFilePath(dir, QStringLiteral("README")), dir + "/README (1)");
    // Peer names are sanitised on the way.
    EXPECT_EQ(uniqueFilePath(dir, QStringLiteral("../../x.txt")), dir + "/x.txt");

    // The counter needs room too: 254 bytes plus " (1)" would be 258, so the stem has to give way,
    // not the extension.
    const QString longName = QString(250, 'n') + ".bin";
    const QString first = uniqueFilePath(dir, longName);
    touch(first);
    const QString second = uniqueFilePath(dir, longName);
    EXPECT_NE(first, second);
    EXPECT_LE(QFileInfo(second).fileName().toUtf8().size(), kSafeFileNameMaxBytes);
    EXPECT_TRUE(second.endsWith(" (1).bin"));
}

TEST(CreateUniqueFile, TakesTheNameAtOnce)
{
    QTemporaryDir tmp;
    // The file already exists when the call returns, so the second call moves on to "a (1).txt"
    // without a touch() in between.
    const QString first = createUniqueFile(tmp.path(), QStringLiteral("a.txt"));
    const QString second = createUniqueFile(tmp.path(), QStringLiteral("a.txt"));
    EXPECT_EQ(first, tmp.path() + "/a.txt");
    EXPECT_EQ(second, tmp.path() + "/a (1).txt");
    EXPECT_TRUE(QFileInfo(second).isFile());
    EXPECT_EQ(QFileInfo(second).size(), 0);
    // A file that cannot be created is reported as an empty path.
    EXPECT_EQ(createUniqueFile(tmp.path() + "/missing", QStringLiteral("a.txt")), QString());
}
