/*
 * Exercises the file helpers against real files in temporary folders: emptying a tree, splitting
 * names, formatting sizes, copying, bounded reading of text, private temporary folders and the
 * file handle. Each test that touches the disk builds its own folder, which goes away at the end
 * of its scope. The small helpers write and read raw bytes through QFile, so results are checked
 * without the code under test. The temporary folder override is process-wide and is undone by the
 * test that sets it.
 */
#include "foundation/FileHandle.h"
#include "foundation/FileUtil.h"
#include "tests/support/ProcessMemory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

// A failed ASSERT leaves only this helper, not the test that called it. The QFile destructor
// flushes and closes the file on return.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so an empty result does not prove that the file
// exists.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::wstring w(const QString& text)
{
    return text.toStdWString();
}

} // namespace

TEST(RemoveDir, EmptiesTheTreeAndKeepsTheFolder)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath("root");
    ASSERT_TRUE(QDir().mkpath(root + "/nested/deeper"));
    writeBytes(root + "/a.txt", "a");
    writeBytes(root + "/.hidden", "h");
    writeBytes(root + "/nested/b.txt", "b");
    writeBytes(root + "/nested/deeper/c.txt", "c");

    EXPECT_TRUE(removeDir(root + "/"));
    EXPECT_TRUE(QDir(root).exists());
    // The Hidden flag is needed here: without it a surviving .hidden file would not be listed and
    // the check would pass wrongly.
    EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(removeDir(root)); // empty: still success
    EXPECT_FALSE(removeDir(tmp.filePath("missing")));
}

TEST(RemoveDir, NeverFollowsSymlinks)
{
    QTemporaryDir tmp;
    const QString outside = tmp.filePath("outside");
    const QString root = tmp.filePath("root");
    ASSERT_TRUE(QDir().mkpath(outside + "/sub"));
    ASSERT_TRUE(QDir().mkpath(root + "/inner"));
    writeBytes(outside + "/keep.txt", "keep");
    writeBytes(outside + "/sub/keep2.txt", "keep");
    // Three kinds of link go into the tree: to a folder, to a file and to nothing. Each must be
    // removed as a link; following the first would delete keep.txt and sub/keep2.txt outside the
    // root.
    ASSERT_TRUE(QFile::link(outside, root + "/link-to-dir"));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", root + "/inner/link-to-file"));
    ASSERT_TRUE(QFile::link(tmp.filePath("nowhere"), root + "/dangling"));

    EXPECT_TRUE(removeDir(root));
    // QDir leaves broken links out of a listing unless System is given, so without that flag a
    // surviving "dangling" would go unnoticed.
    EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(readBytes(outside + "/keep.txt"), "keep");
    EXPECT_EQ(readBytes(outside + "/sub/keep2.txt"), "keep");

    // A link given as the folder itself is refused, with or without a trailing slash.
    ASSERT_TRUE(QFile::link(outside, tmp.filePath("alias")));
    EXPECT_FALSE(removeDir(tmp.filePath("alias")));
    // A trailing slash makes the system resolve the link, so a link check on the path exactly as
    // given would see a plain folder.
    EXPECT_FALSE(removeDir(tmp.filePath("alias") + "/"));
    EXPECT_TRUE(QFile::exists(outside + "/keep.txt"));
}

TEST(RemoveDir, SkipsReadOnlyEntriesAndReportsTheFolderThatKeepsThem)
{
    // POSIX lets a file be deleted by whoever may write to its folder, whatever the file's own
    // mode. The files below stay only because their own write permission is respected, and root
    // passes such a check.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anything";
    QTemporaryDir tmp;
    const QString root = tmp.filePath("root");
    ASSERT_TRUE(QDir().mkpath(root + "/sub"));
    writeBytes(root + "/ro.txt", "ro");
    writeBytes(root + "/sub/ro2.txt", "ro");
    writeBytes(root + "/rw.txt", "rw");
    ::chmod(QFile::encodeName(root + "/ro.txt").constData(), 0444);
    ::chmod(QFile::encodeName(root + "/sub/ro2.txt").constData(), 0444);

    // The read-only file is skipped, not a failure; the sub-folder that keeps
    // one cannot be removed, which is.
    EXPECT_FALSE(removeDir(root));
    EXPECT_TRUE(QFile::exists(root + "/ro.txt"));
    EXPECT_TRUE(QFile::exists(root + "/sub/ro2.txt"));
    // A false result does not mean that nothing happened: the writable file is gone all the same.
    EXPECT_FALSE(QFile::exists(root + "/rw.txt"));
}

TEST(FileNameOfPath, Table)
{
    struct Case {
        const wchar_t* path;
        bool keep;
        const wchar_t* name;
    };
    // With keep false the name is cut at its first dot, so "report.final.pdf" gives "report" and
    // "a.tar.gz" gives "a". A name is found only between a separator and the end: "bare.txt" has
    // no separator, "/only" has it at the very start and "dir/" has nothing after it, so all three
    // give an empty name.
    const Case cases[] = {
        {L"C:\\dir\\report.final.pdf", false, L"report"},
        {L"C:\\dir\\report.final.pdf", true, L"report.final.pdf"},
        {L"/home/u/a.tar.gz", false, L"a"},
        {L"bare.txt", true, L""},
        {L"/only", true, L""},
        {L"dir/", true, L""},
        {L"d/中文.doc", true, L"中文.doc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileNameOfPath(c.path, c.keep), c.name) << QString::fromWCharArray(c.path).toStdString();
    EXPECT_EQ(fileNameOfPathUtf8("/x/\xE4\xB8\xAD.png", false), "\xE4\xB8\xAD");
}

TEST(FileNames, SuffixAndImageTests)
{
    // The suffix starts after the last dot and keeps its case. In the next check the only dot
    // belongs to a folder, so there is no suffix.
    EXPECT_EQ(fileSuffix(L"/a/b.tar.GZ"), L"GZ");
    EXPECT_EQ(fileSuffix(L"C:\\a.d\\noext"), L"");
    EXPECT_TRUE(isImageFileW(L"/x/p.JPEG"));
    // The two image tests differ on GIF: the wide-string one refuses it, the QString one accepts
    // it. Both ignore case.
    EXPECT_FALSE(isImageFileW(L"/x/p.gif"));
    EXPECT_TRUE(isImageFile(QStringLiteral("/x/p.GIF")));
    EXPECT_FALSE(isImageFile(QStringLiteral("/x/p.pdf")));
}

TEST(ReadableFileSize, Table)
{
    // Two decimals at most, trailing zeros dropped: 1080 / 1024 = 1.0547 gives "1.05K". 2047 /
    // 1024 = 1.9990 gives "1.99K", not "2K", yet 1048575 / 1024 = 1023.9990 gives "1024K". The
    // unit follows the byte count, so "1M" starts at exactly 1048576.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0字节"}, {-5, "-5字节"}, {1023, "1023字节"}, {1024, "1K"}, {1025, "1K"}, {1080, "1.05K"},
        {1536, "1.5K"}, {2047, "1.99K"}, {1048575, "1024K"}, {1048576, "1M"}, {1073741823, "1024M"},
        {1073741824, "1G"}, {1610612736, "1.5G"}, {5368709120LL, "5G"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readableFileSize(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(CopyAndRename, OverwriteRulesAndSeparators)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("src.txt");
    const QString dst = tmp.filePath("dst.txt");
    writeBytes(src, "new");
    writeBytes(dst, "old");

    EXPECT_FALSE(copyFile(src, dst, false));
    EXPECT_EQ(readBytes(dst), "old");
    // On POSIX a backslash is an ordinary character in a name. If it were not converted, the copy
    // would land in another file and dst would still hold "old".
    EXPECT_TRUE(copyFile(src, QString(dst).replace('/', '\\'), true));
    EXPECT_EQ(readBytes(dst), "new");
    // Copying a file onto itself counts as success even when overwriting is not allowed.
    EXPECT_TRUE(copyFile(src, src, false));
    EXPECT_FALSE(copyFile(tmp.filePath("missing"), tmp.filePath("x"), true));

    // The wide-string copy takes no overwrite flag and refuses an existing target, as renameFile
    // does.
    EXPECT_FALSE(copyFileW(w(src), w(dst)));
    EXPECT_TRUE(copyFileW(w(src), w(tmp.filePath("copy.txt"))));
    EXPECT_FALSE(renameFile(w(src), w(dst)));
    EXPECT_TRUE(renameFile(w(src), w(tmp.filePath("moved.txt"))));
    EXPECT_FALSE(fileExistsW(w(src)));
    EXPECT_TRUE(pathExistsW(w(tmp.filePath("moved.txt"))));
    // A folder passes too: this asks whether the path exists, not whether it is a regular file.
    EXPECT_TRUE(fileExists(tmp.path()));
    EXPECT_TRUE(removeFile(w(tmp.filePath("moved.txt"))));
    EXPECT_FALSE(removeFile(w(tmp.filePath("moved.txt"))));
}

TEST(FileSize, ReadableFilesOnly)
{
    QTemporaryDir tmp;
    writeBytes(tmp.filePath("f"), QByteArray(1234, 'x'));
    EXPECT_EQ(fileSize(w(tmp.filePath("f"))), 1234);
    EXPECT_EQ(fileSizeUtf8(tmp.filePath("f").toStdString()), 1234);
    // A missing file gives 0, the same as an empty one, so callers cannot tell them apart by size.
    EXPECT_EQ(fileSize(w(tmp.filePath("missing"))), 0);
}

TEST(TextFiles, Utf8WithBomToleratedAndAtomicWrite)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("config.txt");
    ASSERT_TRUE(writeTextFile(w(path), L"{\"n\":\"张三\"}"));
    // The writer adds the final line end; the text passed in had none. Reading keeps it.
    EXPECT_EQ(readBytes(path), QByteArray("{\"n\":\"\xE5\xBC\xA0\xE4\xB8\x89\"}\n"));

    std::wstring text;
    ASSERT_TRUE(readTextFile(w(path), text));
    EXPECT_EQ(text, L"{\"n\":\"张三\"}\n");

    // The literal is split because "a" is a hex digit and would otherwise be taken into the \xBF
    // escape. Reading must drop the byte order mark and turn each CR LF into LF.
    writeBytes(path, "\xEF\xBB\xBF" "a\r\nb\xE4\xB8\xAD\r\n");
    ASSERT_TRUE(readTextFile(w(path), text));
    EXPECT_EQ(text, L"a\nb中\n");

    std::wstring untouched = L"keep";
    EXPECT_FALSE(readTextFile(w(tmp.filePath("missing")), untouched));
    EXPECT_EQ(untouched, L"keep");
    EXPECT_FALSE(writeTextFile(w(tmp.filePath("no/such/dir/f")), L"x"));
}

// A settings or list file is read whole up to its limit: one that says it
// is larger is refused unread, one that never ends (a link to a device)
// one block past the limit; the text handed in stays as it was. One at the
// limit still reads.
TEST(TextFiles, AFileLargerThanTheLimitIsRefusedUnread)
{
    QTemporaryDir tmp;
    const QString atLimit = tmp.filePath("at-limit.json");
    writeBytes(atLimit, QByteArray(static_cast<int>(kMaxTextFileBytes), 'a'));
    std::wstring text;
    ASSERT_TRUE(readTextFile(w(atLimit), text));
    EXPECT_EQ(text.size(), static_cast<size_t>(kMaxTextFileBytes));
    // Gives the large buffer back before memory peaks are measured below.
    text.clear();
    text.shrink_to_fit();

    const QString huge = tmp.filePath("huge.json");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxTextFileBytes * 64 + 1)); // sparse: no disk taken
    }
    QStringList paths{huge};
    if (QFile::exists(QStringLiteral("/dev/zero"))) {
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), tmp.filePath("endless.json")));
        paths << tmp.filePath("endless.json");
    }
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // The peak is restarted for each path, so the difference taken at the end is the growth
        // caused by these two reads.
        const long before = velta_test::restartPeakKiB();
        std::wstring untouched = L"keep";
        EXPECT_FALSE(readTextFile(w(path), untouched));
        EXPECT_EQ(untouched, L"keep");
        QByteArray bytes;
        bool tooLarge = false;
        EXPECT_FALSE(readFileWithin(path, 1024, bytes, &tooLarge));
        EXPECT_TRUE(tooLarge);
        // Refusal leaves no partial data, although the device did deliver bytes.
        EXPECT_TRUE(bytes.isEmpty());
        // The file is not read at all; the device up to the limit, once.
        EXPECT_LT(velta_test::peakKiB() - before, path == huge ? 4 * 1024 : 3 * kMaxTextFileBytes / 1024);
    }
}

// A pipe tells no size: what it brings is read whole up to the limit, and
// one byte more is refused.
TEST(TextFiles, APipeIsReadUpToTheLimit)
{
    QTemporaryDir tmp;
    const QString pipe = tmp.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    constexpr qint64 limit = 600 * 1024; // more than one block
    // Nothing, a little, exactly the limit (614400 bytes) and one byte over it.
    for (const qint64 size : {qint64(0), qint64(5), limit, limit + 1}) {
        SCOPED_TRACE(size);
        QByteArray sent(static_cast<int>(size), 'p');
        // Every 997th byte gets a letter that depends on its position, such as "a" at 0 and "j" at
        // 997 (997 % 26 = 9), so blocks lost or swapped while reading would show in the
        // comparison.
        for (int i = 0; i < sent.size(); i += 997)
            sent[i] = char('a' + i % 26);
        // Opening a pipe waits for its other end.
        std::thread writer([&] {
            QFile out(pipe);
            if (out.open(QIODevice::WriteOnly))
                out.write(sent);
        });
        QByteArray bytes;
        bool tooLarge = false;
        const bool read = readFileWithin(pipe, limit, bytes, &tooLarge);
        // The thread uses pipe and sent by reference, so it must end before this round's sent goes
        // out of scope.
        writer.join();
        EXPECT_EQ(read, size <= limit);
        EXPECT_EQ(tooLarge, size > limit);
        EXPECT_EQ(bytes, size <= limit ? sent : QByteArray());
    }
}

TEST(TempDir, OverrideAndPrivateNewFolders)
{
    QTemporaryDir tmp;
    setTempDirPath(w(tmp.path()));
    EXPECT_EQ(tempDirPath(), tmp.path() + "/");

    const QString a = createTempDir();
    const QString b = createTempDir();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(tmp.path() + "/"));
    EXPECT_TRUE(a.endsWith('/'));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
    // The mask keeps the nine permission bits: full access for the owner, none for group and
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Puts the system's temporary folder back, since the override would otherwise reach later
    // tests.
    setTempDirPath(L"");
    EXPECT_EQ(tempDirPath(), QDir::tempPath() + "/");
}

TEST(FileHandle, SixtyFourBitPositionsAndReopen)
{
    QTemporaryDir tmp;
    const std::string path = tmp.filePath("big.bin").toStdString();
    CFileHandle handle;
    // With no file open there is no position, which is reported as -1.
    EXPECT_EQ(handle.tell(), -1);
    ASSERT_NE(handle.open(path, "wb"), nullptr);
    // Past 4 GiB without writing 4 GiB: a sparse file.
    const long long far = 5LL * 1024 * 1024 * 1024;
    // 5 GiB is 5368709120, more than 32 bits can hold, so a position cut to 32 bits would fail the
    // check on tell() below.
    ASSERT_EQ(handle.seek(far, SEEK_SET), 0);
    EXPECT_EQ(handle.write("xyz", 1, 3), 3u);
    EXPECT_EQ(handle.tell(), far + 3);

    // Opening again closes what was held (the data reaches the file).
    ASSERT_NE(handle.open(path, "rb"), nullptr);
    ASSERT_EQ(handle.seek(-3, SEEK_END), 0);
    // Four zeroed bytes for a read of three leave the terminator that the string comparison needs.
    char buf[4] = {};
    EXPECT_EQ(handle.read(buf, 1, 3), 3u);
    EXPECT_STREQ(buf, "xyz");
    handle.close();
    // A second close must be harmless.
    handle.close();
    EXPECT_FALSE(handle.isOpen());
    EXPECT_EQ(handle.open(tmp.filePath("no/such").toStdString(), "rb"), nullptr);
}
