// The login window's decisions: input validation and the port rule, keys,
// the token markers, the first-show automatic login, and the temporary
// folder of a first or a later instance.
#include "ui/shell/LoginRules.h"
#include "ui/shell/TempFolderPolicy.h"

#include "foundation/FileUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// These two messages are spelled out here, so a change of their wording in the rule fails the
// table. kBadPort is converted from the shared UTF-8 constant and follows it.
const QString kEmptyAccount = QStringLiteral("用户名、密码不能为空......");
const QString kEmptyServer = QStringLiteral("服务器、端口不能为空......");
const QString kBadPort = QString::fromUtf8(kBadPortText);

} // namespace

// Each row gives the four texts of the window and the message they must bring; an empty message
// means the input is accepted. When several rules fail at once only one message comes back, so the
// order of the checks is part of what the table fixes.
TEST(LoginRulesTest, ValidationTable)
{
    struct Row
    {
        QString user, password, address, port, message;
    };
    const std::vector<Row> rows = {
        {"alice", "pw", "10.0.0.1", "8080", ""},
        {"", "pw", "10.0.0.1", "8080", kEmptyAccount},
        {"alice", "", "10.0.0.1", "8080", kEmptyAccount},
        {"alice", "pw", "", "8080", kEmptyServer},
        {"alice", "pw", "10.0.0.1", "", kEmptyServer},
        // Both fail: the server message is the one shown.
        {"", "pw", "10.0.0.1", "", kEmptyServer},
        // Blanks are not empty.
        {" ", " ", " ", "80", ""},
        {"alice", "pw", "h", "80a", kBadPort},
        {"alice", "pw", "h", "0", kBadPort},
        {"alice", "pw", "h", "65536", kBadPort},
        {"alice", "pw", "h", "65535", ""},
        {"alice", "pw", "h", "-1", kBadPort},
    };
    for (const Row& row : rows)
        EXPECT_EQ(loginInputProblem(row.user, row.password, row.address, row.port), row.message)
            << row.user.toStdString() << "|" << row.port.toStdString();
}

TEST(LoginRulesTest, PortRuleAcceptsOnlyOneTo65535)
{
    // Seven is the result of no text below, so a parser that wrote to its output before refusing
    // would show.
    int port = 7;
    // The refused texts include some that a lenient number parser takes: a plus sign, a
    // hexadecimal 0x50 (which would be 80) and full-width digits, which Unicode also counts as
    // digits.
    for (const char* bad : {"", "abc", "0", "65536", "99999", "+80", "8 0", "0x50", "80.0", "１２"}) {
        EXPECT_FALSE(parsePort(QString::fromUtf8(bad), port)) << bad;
        EXPECT_EQ(port, 7) << "a refused text leaves the value alone";
    }
    // Blanks around the number are dropped, while the blank inside "8 0" above makes the text
    // invalid.
    ASSERT_TRUE(parsePort(" 443 ", port));
    EXPECT_EQ(port, 443);
    ASSERT_TRUE(parsePort("1", port));
    EXPECT_EQ(port, 1);
    // Leading zeros do not switch to octal or count against the length: 00080 is 80.
    ASSERT_TRUE(parsePort("00080", port));
    EXPECT_EQ(port, 80);
}

// Return and Enter act alike. In a server box they mean going back whatever the config flag says,
// as the Enter row with config false shows; elsewhere they press the login button. For Escape the
// flag decides between going back and closing.
TEST(LoginRulesTest, KeyTable)
{
    struct Row
    {
        int key;
        bool config;
        bool inServerBox;
        LoginKeyAction action;
    };
    const std::vector<Row> rows = {
        {Qt::Key_Escape, false, false, LoginKeyAction::Close},
        {Qt::Key_Escape, true, false, LoginKeyAction::ReturnLogin},
        {Qt::Key_Return, true, true, LoginKeyAction::ReturnLogin},
        {Qt::Key_Enter, false, true, LoginKeyAction::ReturnLogin},
        {Qt::Key_Return, false, false, LoginKeyAction::ClickLogin},
        {Qt::Key_Enter, true, false, LoginKeyAction::ClickLogin},
        {Qt::Key_A, false, false, LoginKeyAction::Ignore},
        {Qt::Key_Tab, true, true, LoginKeyAction::Ignore},
    };
    for (const Row& row : rows)
        EXPECT_EQ(loginKeyAction(row.key, row.config, row.inServerBox), row.action) << row.key;
}

TEST(LoginRulesTest, TokenMarkers)
{
    // The markers come off only as a pair. A text with just the opening or just the closing one is
    // returned whole, and a pair with nothing between gives an empty token.
    EXPECT_EQ(unwrapToken("${abc}"), "abc");
    EXPECT_EQ(unwrapToken("${abc"), "${abc");
    EXPECT_EQ(unwrapToken("abc}"), "abc}");
    EXPECT_EQ(unwrapToken("${}"), "");
    EXPECT_EQ(unwrapToken("plain"), "plain");
}

// Checks the choice between the automatic login roads apart from any window. The click flag is
// true in a single row: a remembered account that is automatic, has a password and does not follow
// a logout.
TEST(LoginRulesTest, FirstShowTable)
{
    struct Row
    {
        const char* name;
        AutoLoginFacts facts;
        AutoLoginRoad road;
        bool click;
    };
    // Builds the facts of a row from positional values, in the order key, identities, logout,
    // project, remembered, automatic, password. The newest name is derived: "alice" when an
    // account is remembered, otherwise empty.
    auto facts = [](bool key, int ids, bool logout, const char* project, bool remembered, bool autoFlag,
                     const char* password) {
        AutoLoginFacts f;
        f.keyLogin = key;
        f.identities = ids;
        f.logoutMode = logout;
        f.project = QString::fromLatin1(project);
        f.hasRemembered = remembered;
        f.newestAuto = autoFlag;
        f.newestName = remembered ? QStringLiteral("alice") : QString();
        f.newestPassword = QString::fromLatin1(password);
        return f;
    };
    // The key rows show the identity count at work: one identity logs in, none or three choose no
    // road, although an automatic account with a password is there. After a logout the key is
    // passed over and the remembered account is taken, without a click.
    const std::vector<Row> rows = {
        {"nothing remembered", facts(false, 0, false, "", false, false, ""), AutoLoginRoad::None, false},
        {"auto with password", facts(false, 0, false, "", true, true, "pw"), AutoLoginRoad::RememberedAccount, true},
        {"auto, empty password", facts(false, 0, false, "", true, true, ""), AutoLoginRoad::RememberedAccount,
            false},
        {"not auto", facts(false, 0, false, "", true, false, "pw"), AutoLoginRoad::RememberedAccount, false},
        {"after logout only fills", facts(false, 0, true, "", true, true, "pw"), AutoLoginRoad::RememberedAccount,
            false},
        {"key with one identity", facts(true, 1, false, "Solvane", true, true, "pw"), AutoLoginRoad::IdentityLogin,
            false},
        {"key with none", facts(true, 0, false, "Solvane", true, true, "pw"), AutoLoginRoad::None, false},
        {"key with three: picker later", facts(true, 3, false, "Solvane", true, true, "pw"), AutoLoginRoad::None,
            false},
        {"key after logout: remembered", facts(true, 1, true, "Solvane", true, false, ""),
            AutoLoginRoad::RememberedAccount, false},
        {"token project", facts(false, 0, false, "QV", true, true, "pw"), AutoLoginRoad::TokenLogin, false},
        {"token project after logout", facts(false, 0, true, "QV", false, false, ""), AutoLoginRoad::None, false},
    };
    for (const Row& row : rows) {
        const AutoLoginChoice choice = chooseAutoLogin(row.facts);
        EXPECT_EQ(choice.road, row.road) << row.name;
        EXPECT_EQ(choice.clickLogin, row.click) << row.name;
    }
}

TEST(TempFolderTest, OnlyAFirstInstanceClearsIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString temp = root.filePath("temp/");
    ASSERT_TRUE(QDir().mkpath(temp + "paste"));
    // The file left in the subfolder is the probe for both calls: the first must keep it and the
    // second must remove it, so their order cannot be swapped.
    QFile stale(temp + "paste/shot.png");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    // A later start while the first runs: the running client's files stay.
    EXPECT_TRUE(prepareTempFolder(temp, true));
    EXPECT_TRUE(QFile::exists(temp + "paste/shot.png"));
    EXPECT_EQ(tempDirPathOverride(), temp);

    // A first instance: what earlier runs left is gone.
    EXPECT_TRUE(prepareTempFolder(temp, false));
    EXPECT_FALSE(QFile::exists(temp + "paste/shot.png"));
    EXPECT_EQ(tempDirPathOverride(), temp);
    // The override is kept outside this test and still names a folder that goes with root, so it
    // is replaced before the test ends.
    setTempDirPath(std::wstring());
}
