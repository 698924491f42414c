/*
 * Checks how an account's settings file is read, written and shared between threads. CUserConfig
 * loads a path together with the account's files folder, hands out copies of the record and saves
 * changes made through update(). Most tests write raw JSON, load it into a new CUserConfig and
 * look at the copy, which shows how absent, null and mistyped values differ. The last test drives
 * CSettingsWriter directly: take() gives a text its place in the order, and write() may follow
 * later.
 */
#include "foundation/UserConfig.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <thread>

namespace {

const std::wstring kFilesDir = L"/data/Users/u1/files/";

// Gives each test its own temporary folder, so no settings file carries over from one test to the
// next. The file does not exist until a test writes or saves it.
class UserConfigTest : public ::testing::Test
{
protected:
    std::wstring path() const { return m_dir.filePath(QStringLiteral("config.txt")).toStdWString(); }

    void writeFile(const QByteArray& content)
    {
        // Truncating matters where one test loads several texts in turn: a shorter one must not
        // keep the tail of the one before.
        QFile file(qs(path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QByteArray readFile() const
    {
        QFile file(qs(path()));
        // A file that cannot be opened reads as empty, which then fails the caller's comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Uses a new CUserConfig per call, so a value seen afterwards comes from this content or from
    // the defaults, not from an earlier load. The result is a copy and stays usable after the
    // config is gone.
    CUserSettings loadFrom(const QByteArray& content)
    {
        writeFile(content);
        CUserConfig config;
        config.load(path(), kFilesDir);
        return config.settings();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(UserConfigTest, FlagsMissingNullOrOfAnotherType)
{
    // Three cases that are easy to mix up: an object with no members leaves the defaults, one with
    // other members turns an absent flag off, and an explicit null keeps the flag as it was.
    const CUserSettings empty = loadFrom("{}");
    EXPECT_TRUE(empty.soundReminder) << "an empty object changes nothing";
    EXPECT_TRUE(empty.sendMsgHotKey);

    const CUserSettings missing = loadFrom(R"({"splitScreen":true})");
    EXPECT_FALSE(missing.soundReminder) << "a missing flag reads as false";
    EXPECT_FALSE(missing.sendMsgHotKey);
    EXPECT_TRUE(missing.splitScreen);

    const CUserSettings null = loadFrom(R"({"soundReminder":null,"sendMsgHotKey":null})");
    EXPECT_TRUE(null.soundReminder) << "null keeps the value";
    EXPECT_TRUE(null.sendMsgHotKey);

    // Nothing is converted: neither "yes" nor the number 1 counts as true.
    const CUserSettings wrongType = loadFrom(R"({"soundReminder":"yes","existNewFriend":1})");
    EXPECT_FALSE(wrongType.soundReminder) << "a non-boolean reads as false";
    EXPECT_FALSE(wrongType.existNewFriend);
}

TEST_F(UserConfigTest, TextsNumbersAndHotKeys)
{
    const CUserSettings a = loadFrom(R"({"fileSavePath":"","screensHotKey":5,"InputBoxHeight":"12",
                                          "DBVersion":null,"friendsMd5":7})");
    EXPECT_EQ(qs(a.fileSavePath), qs(kFilesDir)) << "an empty path keeps the account's files folder";
    EXPECT_EQ(a.screensHotKey.key, 65) << "a hot key that is no object keeps Ctrl+Shift+A";
    // Qt's Ctrl (0x04000000) and Shift (0x02000000) bits together.
    EXPECT_EQ(a.screensHotKey.modifierKey, 0x06000000);
    // The file holds the text "12", which is not read as a number.
    EXPECT_EQ(a.InputBoxHeight, 0);
    EXPECT_EQ(qs(a.DBVersion), "");
    EXPECT_EQ(qs(a.friendsMd5), "") << "a number is no text";

    // The first hot key lacks its modifier on purpose. A hot key that is an object is taken from
    // the file as a whole, so the default Ctrl+Shift is not mixed in.
    const CUserSettings b = loadFrom(R"({"fileSavePath":"/home/u/Downloads/","screensHotKey":{"key":66},
                                          "openMainPanelHotKey":{"key":87,"modifierKey":134217728},
                                          "InputBoxHeight":120,"DBVersion":"3.0.7.1","IgnoreVersion":"3.1",
                                          "friendsMd5":"f","groupsMd5":"g","defaultFileSaves":"/tmp/"})");
    EXPECT_EQ(qs(b.fileSavePath), "/home/u/Downloads/");
    EXPECT_EQ(b.screensHotKey.key, 66);
    EXPECT_EQ(b.screensHotKey.modifierKey, 0) << "a missing field of a hot-key object is 0";
    EXPECT_EQ(b.openMainPanelHotKey.key, 87);
    // The same value as 134217728 in the text above.
    EXPECT_EQ(b.openMainPanelHotKey.modifierKey, 0x08000000);
    EXPECT_EQ(b.InputBoxHeight, 120);
    EXPECT_EQ(qs(b.DBVersion), "3.0.7.1");
    EXPECT_EQ(qs(b.IgnoreVersion), "3.1");
    EXPECT_EQ(qs(b.friendsMd5), "f");
    EXPECT_EQ(qs(b.groupsMd5), "g");
    EXPECT_EQ(qs(b.defaultFileSaves), "/tmp/");

    // Broken text, valid JSON that is no object, and an empty file all leave the defaults in
    // place.
    for (const QByteArray& unusable : {QByteArray("not json"), QByteArray("[]"), QByteArray()}) {
        const CUserSettings d = loadFrom(unusable);
        EXPECT_TRUE(d.soundReminder);
        EXPECT_EQ(qs(d.fileSavePath), qs(kFilesDir));
    }
}

TEST_F(UserConfigTest, SaveWritesEveryKeyCompactAndSorted)
{
    CUserConfig config;
    // No file exists yet. Loading still sets the defaults and the path that save() needs.
    config.load(path(), kFilesDir);
    ASSERT_TRUE(config.save());
    const QByteArray written = readFile();
    EXPECT_TRUE(written.endsWith("}\n"));
    EXPECT_FALSE(written.contains("DBVersion")) << "no DBVersion while it is empty";
    // Compared byte for byte, so a new or renamed setting has to be added here. Keys sort by
    // character code, which puts capitals before small letters.
    EXPECT_EQ(written,
              R"({"IgnoreVersion":"","InputBoxHeight":0,"ScreensHideWindows":false,"defaultFileSaves":"",)"
              R"("existNewFriend":false,"fileSavePath":"/data/Users/u1/files/","friendsMd5":"","groupsMd5":"",)"
              R"("openMainPanelHotKey":{"key":81,"modifierKey":100663296},)"
              R"("screensHotKey":{"key":65,"modifierKey":100663296},"sendMsgHotKey":true,)"
              R"("soundReminder":true,"splitScreen":false})"
              "\n");

    // Changes the record and writes the file in one call; its result is that of the write.
    ASSERT_TRUE(config.update([](CUserSettings& s) {
        s.DBVersion = L"3.0.7.1";
        s.soundReminder = false;
        s.friendsMd5 = L"\u4e2d";
    }));
    // A second object is used so that the values can only come from the disk.
    CUserConfig again;
    again.load(path(), kFilesDir);
    const CUserSettings read = again.settings();
    EXPECT_EQ(qs(read.DBVersion), "3.0.7.1");
    EXPECT_FALSE(read.soundReminder);
    EXPECT_EQ(qs(read.friendsMd5), QString::fromUtf8("中"));
}

TEST_F(UserConfigTest, AnotherAccountStartsFromTheDefaults)
{
    writeFile(R"({"soundReminder":false,"splitScreen":true,"friendsMd5":"f1","InputBoxHeight":90})");
    CUserConfig config;
    config.load(path(), kFilesDir);
    // Makes sure the first account's values really were loaded; otherwise the checks below would
    // pass without proving anything.
    ASSERT_FALSE(config.settings().soundReminder);

    QTemporaryDir other;
    // The second account has no file, so whatever is not reset by load() would still show the
    // first account's values.
    config.load(other.filePath(QStringLiteral("config.txt")).toStdWString(), L"/data/Users/u2/files/");
    const CUserSettings second = config.settings();
    EXPECT_TRUE(second.soundReminder);
    EXPECT_FALSE(second.splitScreen);
    EXPECT_EQ(qs(second.friendsMd5), "");
    EXPECT_EQ(second.InputBoxHeight, 0);
    EXPECT_EQ(qs(second.fileSavePath), "/data/Users/u2/files/");
}

TEST_F(UserConfigTest, AFailedWriteIsReported)
{
    // Nothing was loaded, so there is no path to write to.
    CUserConfig notOpen;
    EXPECT_FALSE(notOpen.save()) << "no account open";

    CUserConfig config;
    // A folder cannot be opened for writing as a file, which makes the write fail without
    // depending on access rights.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("config.txt"))); // a folder where the file should be
    config.load(path(), kFilesDir);
    EXPECT_FALSE(config.update([](CUserSettings& s) { s.InputBoxHeight = 77; }));
    EXPECT_EQ(config.settings().InputBoxHeight, 77) << "the value stays in memory";
}

TEST_F(UserConfigTest, WorkersAndReadersShareTheRecord)
{
    CUserConfig config;
    config.load(path(), kFilesDir);
    // Each round takes the lock and writes the file while the main thread keeps copying the
    // record.
    std::thread worker([&] {
        for (int i = 1; i <= 200; ++i)
            config.update([i](CUserSettings& s) {
                // Both fields get the same number within one update(), so a copy in which they
                // differ was taken halfway through a change.
                s.friendsMd5 = std::to_wstring(i);
                s.groupsMd5 = std::to_wstring(i);
            });
    });
    for (int i = 0; i < 200; ++i) {
        const CUserSettings seen = config.settings();
        ASSERT_EQ(seen.friendsMd5, seen.groupsMd5) << "a copy is never half-changed";
    }
    // The worker must be done before the file is read again, or 200 might not be written yet.
    worker.join();
    CUserConfig reread;
    reread.load(path(), kFilesDir);
    EXPECT_EQ(qs(reread.settings().friendsMd5), "200");
}

// A settings text is written after the settings lock is let go, so two
// threads' writes may cross: a text taken before one already on the disk is
// not written over it, and counts as kept (the newer text holds its change).
TEST_F(UserConfigTest, CrossingWritesLeaveTheNewestText)
{
    CSettingsWriter writer;
    // The order is fixed here by take(), not by the moment of writing.
    const SettingsText older = writer.take(path(), L"{\"older\":1}");
    const SettingsText newer = writer.take(path(), L"{\"newer\":1}");
    EXPECT_TRUE(writer.write(newer));
    // True although nothing is written: the caller's change is not lost, so this is no failure.
    EXPECT_TRUE(writer.write(older));
    EXPECT_EQ(readFile().trimmed(), QByteArray("{\"newer\":1}"));

    // Another file's text is written whatever its place in the order.
    const QString otherPath = m_dir.filePath(QStringLiteral("other.txt"));
    // Taken before "last" but written after it. If one order covered all files, this text would be
    // dropped as outdated.
    const SettingsText elsewhere = writer.take(otherPath.toStdWString(), L"{}");
    const SettingsText last = writer.take(path(), L"{\"last\":1}");
    EXPECT_TRUE(writer.write(last));
    EXPECT_TRUE(writer.write(elsewhere));
    EXPECT_TRUE(QFile::exists(otherPath));
    EXPECT_EQ(readFile().trimmed(), QByteArray("{\"last\":1}"));

    // Each file keeps its own order: a late older text of this file, after
    // another file's newer one, is still not written over its newest.
    const SettingsText stale = writer.take(path(), L"{\"stale\":1}");
    // Writing "other" between "fresh" and "stale" catches a writer that remembers only the last
    // file it wrote: it would have forgotten "fresh" and let "stale" replace it.
    const SettingsText fresh = writer.take(path(), L"{\"fresh\":1}");
    const SettingsText other = writer.take(otherPath.toStdWString(), L"{\"other\":1}");
    EXPECT_TRUE(writer.write(fresh));
    EXPECT_TRUE(writer.write(other));
    EXPECT_TRUE(writer.write(stale));
    EXPECT_EQ(readFile().trimmed(), QByteArray("{\"fresh\":1}"));
}
