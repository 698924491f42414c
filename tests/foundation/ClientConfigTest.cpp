/*
 * Checks how the two configuration classes read their settings from the built-in resource, a
 * missing file and small INI files. The file-based tests write one config.ini into a temporary
 * folder, construct the object from its path and compare the public fields. Between them they
 * separate three situations that give different values: no key, an empty value and an unusable
 * value.
 */
#include "foundation/ClientConfig.h"
#include "foundation/SupportConfig.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes an INI file into the folder and returns its path.
QString writeIni(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QFile file(path);
    // A failed open is recorded as a test failure, but the path is still returned. Truncating
    // means a second call for the same folder replaces the first content.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

} // namespace

TEST(ClientConfig, TheBuiltInResourcePointsAtTheLocalMachine)
{
    const CClientConfig config;
    EXPECT_EQ(qs(config.project), "");
    EXPECT_EQ(qs(config.host), "127.0.0.1");
    EXPECT_EQ(config.port, 443);
    EXPECT_EQ(qs(config.appName), "Velta");
    EXPECT_EQ(qs(config.corpName), "Brelix");
    // Trimmed because a missing text can be a single space, which would pass a plain check for
    // emptiness.
    EXPECT_FALSE(qs(config.copyright).trimmed().isEmpty());
    EXPECT_TRUE(qs(config.registerUrl).startsWith("https://"));
    EXPECT_TRUE(qs(config.forgetPasswordUrl).startsWith("https://"));
    EXPECT_TRUE(qs(config.webUrl).startsWith("https://"));
    // The ${ticket} and ${mac} placeholders must come through unchanged; reading the configuration
    // does not fill them in.
    EXPECT_EQ(qs(config.editPasswordUrl),
              "ticket-signin.html#/company-panel/update-password.html/${ticket}/${mac}");

    const CSupportConfig support;
    EXPECT_FALSE(support.p2p);
    EXPECT_FALSE(support.windowsShare);
    EXPECT_FALSE(support.singelExample);
    EXPECT_FALSE(support.banMainWin);
    EXPECT_FALSE(support.banGroupHead);
    EXPECT_FALSE(support.remoteControl);
}

TEST(ClientConfig, MissingFileKeepsTheDefaults)
{
    const CClientConfig config(QStringLiteral("/nonexistent/config.ini"));
    EXPECT_EQ(qs(config.host), "127.0.0.1");
    EXPECT_EQ(config.port, 443);
    EXPECT_EQ(qs(config.appName), "Velta");
    EXPECT_EQ(qs(config.corpName), " ");
    EXPECT_EQ(qs(config.copyright), " ");
    EXPECT_EQ(qs(config.webUrl), " ");
    EXPECT_EQ(qs(config.registerUrl), "");
    EXPECT_EQ(qs(config.editPasswordUrl), "");

    const CSupportConfig support(QStringLiteral("/nonexistent/config.ini"));
    EXPECT_FALSE(support.p2p) << "peer-to-peer stays off even without a file";
}

// An empty port keeps 443, but one that cannot be read gives 0, not the default. The hexadecimal
// case shows this well: 0x1BB equals 443, yet the result is 0 because only decimal is accepted. A
// comma in an unquoted name must not split it into a list.
TEST(ClientConfig, SettingKeys)
{
    const struct {
        const char* ini;
        int port;
        const char* corpName;
        const char* host;
    } cases[] = {
        {"[setting]\nport=\n", 443, " ", "127.0.0.1"},          // present but empty keeps 443
        {"[setting]\nport=abc\n", 0, " ", "127.0.0.1"},         // not a number gives 0
        {"[setting]\nport=8443\n", 8443, " ", "127.0.0.1"},
        {"[setting]\nport=0x1BB\n", 0, " ", "127.0.0.1"},       // decimal only
        {"[setting]\ncorpName=\nhost=\n", 443, " ", "127.0.0.1"}, // empty texts keep the defaults
        {"[setting]\ncorpName=Acme\nhost=im.example.org\n", 443, "Acme", "im.example.org"},
        {"[setting]\ncorpName=\"Acme, Inc.\"\n", 443, "Acme, Inc.", "127.0.0.1"},
        {"[setting]\ncorpName=Acme,Inc.\n", 443, "Acme,Inc.", "127.0.0.1"}, // unquoted, still one text
        {"[setting]\ncorpName=\"示例公司\"\n", 443, "示例公司", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no setting is left over from the one before; it must last
        // until the configuration has been read.
        QTemporaryDir dir;
        const CClientConfig config(writeIni(dir, c.ini));
        EXPECT_EQ(config.port, c.port) << c.ini;
        // Decoded explicitly as UTF-8 because one of the expected names is not ASCII.
        EXPECT_EQ(qs(config.corpName), QString::fromUtf8(c.corpName)) << c.ini;
        EXPECT_EQ(qs(config.host), c.host) << c.ini;
    }
}

// Among the values tried, an empty text, 0 and false in either case switch off, while 1, true and
// yes switch on.
TEST(ClientConfig, SupportSwitches)
{
    const struct {
        const char* value;
        bool on;
    } cases[] = {
        {"1", true}, {"true", true}, {"yes", true}, {"0", false},
        {"false", false}, {"FALSE", false}, {"", false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // The same value goes to five keys at once. p2p must stay off even for 1, and
        // remoteControl is not written, so it shows its default.
        const QByteArray ini = QByteArray("[support]\nwindowsShare=") + c.value + "\nsingelExample=" + c.value
                               + "\nbanMainWin=" + c.value + "\nbanGroupHead=" + c.value + "\np2p=" + c.value + "\n";
        const CSupportConfig support(writeIni(dir, ini));
        EXPECT_EQ(support.windowsShare, c.on) << c.value;
        EXPECT_EQ(support.singelExample, c.on) << c.value;
        EXPECT_EQ(support.banMainWin, c.on) << c.value;
        EXPECT_EQ(support.banGroupHead, c.on) << c.value;
        EXPECT_FALSE(support.p2p) << "p2p is forced off; file said " << c.value;
        EXPECT_FALSE(support.remoteControl);
    }
}
