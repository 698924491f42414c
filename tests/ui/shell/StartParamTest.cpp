// Start parameters from the command line and from a later start's text, and
// where the running instance routes such a text.
#include "ui/shell/StartParam.h"
#include "ui/shell/StartRouting.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {

// Each row gives the arguments and what StartParam must make of them. fromArgs puts a program name
// in front and builds an argv, and the table test compares text, command, argument and piece
// count. The argument is the second piece of the text, so it can be set even when the command is
// StartNone.
struct ArgvRow
{
    std::vector<std::string> args; // after the program's name
    QString text;
    int command;
    QString argument;
    int parts; // pieces of parts(); 1 for an empty text
};

// An argv over the strings' own bytes, as a process gets it.
StartParam fromStorage(std::vector<std::string>& storage)
{
    // Unlike a process's argv, this one has no null pointer after the last entry, so the
    // constructor may go by the count only.
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    return StartParam(static_cast<int>(argv.size()), argv.data());
}

// Works on a copy, so the const table rows stay as written. The copy ends with this call, so the
// returned StartParam must hold its own text and not point into argv.
StartParam fromArgs(const std::vector<std::string>& args)
{
    // Takes the place of argv[0], which must not turn up in the text.
    std::vector<std::string> storage{"velta"};
    storage.insert(storage.end(), args.begin(), args.end());
    return fromStorage(storage);
}

} // namespace

TEST(StartParamTest, CommandLineTable)
{
    // The arguments are joined with the separator and not escaped, so a password "p$#$w" after
    // "singleAuth" and "alice" counts as two pieces, four in all. A trailing empty argument still
    // gets its separator and counts as a piece. Command names match by exact case: "Auth" is
    // StartNone, yet "/share" is still its argument.
    const std::vector<ArgvRow> rows = {
        {{}, "", StartNone, "", 1},
        {{"logout"}, "logout", StartLogout, "", 1},
        {{"Logout"}, "Logout", StartNone, "", 1},
        {{"auth"}, "auth", StartAuth, "", 1},
        {{"Auth", "/share"}, "Auth$#$/share", StartNone, "/share", 2},
        {{"auth", "/share/x"}, "auth$#$/share/x", StartAuth, "/share/x", 2},
        // An empty first argument leaves no separator in front of the next.
        {{"", "x"}, "x", StartNone, "", 1},
        {{"CloudDiskSearch", "/d"}, "CloudDiskSearch$#$/d", StartCloudDiskSearch, "/d", 2},
        {{"singleAuth", "alice", "p$#$w"}, "singleAuth$#$alice$#$p$#$w", StartSingleAuth, "alice", 4},
        {{"singleAuth", "李雷", ""}, "singleAuth$#$李雷$#$", StartSingleAuth, "李雷", 3},
    };
    for (const ArgvRow& row : rows) {
        const StartParam param = fromArgs(row.args);
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(param.text(), row.text);
        EXPECT_EQ(param.command(), row.command);
        EXPECT_EQ(param.hasCommand(), row.command != StartNone);
        EXPECT_EQ(param.argument(), row.argument);
        EXPECT_EQ(param.parts().size(), row.parts);
    }
}

TEST(StartParamTest, SingleAuthPasswordIsBlankedInTheArguments)
{
    std::vector<std::string> storage{"velta", "singleAuth", "alice", "pw-1", "$#$more"};
    const StartParam param = fromStorage(storage);
    // The text was taken before the blanking, so it still holds the password for the login.
    EXPECT_EQ(param.text(), "singleAuth$#$alice$#$pw-1$#$$#$more");
    EXPECT_EQ(storage[2], "alice");
    // Blanking overwrites the bytes in place and leaves the string's length alone, so the expected
    // value is four zero bytes, not an empty string.
    EXPECT_EQ(storage[3], std::string(4, '\0'));
    // Everything after the name is blanked, not just the first password argument.
    EXPECT_EQ(storage[4], std::string(7, '\0'));

    // Other commands keep their arguments.
    std::vector<std::string> other{"velta", "auth", "/share", "x"};
    EXPECT_EQ(fromStorage(other).text(), "auth$#$/share$#$x");
    EXPECT_EQ(other[3], "x");
}

TEST(StartParamTest, TextOfALaterStart)
{
    EXPECT_EQ(StartParam(QStringLiteral("showActive")).command(), StartNone);
    const StartParam single(QStringLiteral("singleAuth$#$bob$#$$#$"));
    EXPECT_EQ(single.command(), StartSingleAuth);
    // Empty pieces are kept: the two separators after "bob" yield two empty strings.
    EXPECT_EQ(single.parts(), QStringList({"singleAuth", "bob", "", ""}));
    StartParam cleared(QStringLiteral("logout"));
    cleared.clear();
    EXPECT_TRUE(cleared.text().isEmpty());
    EXPECT_FALSE(cleared.hasCommand());
    EXPECT_EQ(StartParam::separator(), "$#$");
}

TEST(StartParamTest, LogLineNeverCarriesTheText)
{
    const StartParam single(QStringLiteral("singleAuth$#$bob$#$Secret-Pw"));
    EXPECT_EQ(single.describe(), "singleAuth, 3 piece(s)");
    const StartParam token(QStringLiteral("${tok-123456}"));
    // A text that is no known command may be a secret itself, so it must not be quoted in the log
    // line.
    EXPECT_FALSE(token.describe().contains("tok-123456"));
    // Also no command, yet named in full, so describe() has to tell this text from an unknown one.
    EXPECT_EQ(StartParam(QStringLiteral("showActive")).describe(), "showActive");
}

TEST(StartRoutingTest, LaterStartTable)
{
    struct Row
    {
        TopWindowKind top;
        int command;
        StartRoute route;
    };
    // The command matters only where the top window can act on it: logout merely raises the main
    // or login window, and with no window even a real command is ignored.
    const std::vector<Row> rows = {
        {TopWindowKind::None, StartAuth, StartRoute::Ignore},
        {TopWindowKind::None, StartNone, StartRoute::Ignore},
        {TopWindowKind::Main, StartAuth, StartRoute::MainWindowCommand},
        {TopWindowKind::Main, StartSingleAuth, StartRoute::MainWindowCommand},
        {TopWindowKind::Main, StartCloudDiskSearch, StartRoute::MainWindowCommand},
        {TopWindowKind::Main, StartLogout, StartRoute::RaiseOnly},
        {TopWindowKind::Main, StartNone, StartRoute::RaiseOnly},
        {TopWindowKind::Login, StartSingleAuth, StartRoute::LoginCommandRaise},
        {TopWindowKind::Login, StartAuth, StartRoute::LoginCommandRaise},
        {TopWindowKind::Login, StartLogout, StartRoute::RaiseOnly},
        {TopWindowKind::Other, StartCloudDiskSearch, StartRoute::RaiseOnly},
    };
    for (const Row& row : rows)
        EXPECT_EQ(routeStartText(row.top, row.command), row.route)
            << static_cast<int>(row.top) << " " << row.command;
}

TEST(StartRoutingTest, MainWindowHidesOnlyForACommandThatOpensAWindowOfItsOwn)
{
    struct Row
    {
        int command;
        bool shareDiskOn;
        bool hides;
    };
    // The share disk flag decides only for StartSingleAuth; the first two rows hide the window
    // with the flag off, and the last two keep it with the flag on.
    const std::vector<Row> rows = {
        {StartAuth, false, true},
        {StartCloudDiskSearch, false, true},
        {StartSingleAuth, true, true},
        // Without the cloud disk's location nothing would be on screen.
        {StartSingleAuth, false, false},
        {StartLogout, true, false},
        {StartNone, true, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(hidesMainWindow(row.command, row.shareDiskOn), row.hides) << row.command << " " << row.shareDiskOn;
}
