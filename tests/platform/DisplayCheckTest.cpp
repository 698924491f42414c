// The display probe before the application object: every case answers,
// also an X server that takes the connection and then says nothing.
#include "platform/DisplayCheck.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Runs displayProblem() over rows that pair a DISPLAY value with a command line, and checks the
// text it gives back. SetUp keeps the two environment variables the rows depend on and TearDown
// puts them back, so a row may change DISPLAY freely. The silent server is a listening socket that
// the fixture holds open until TearDown, because the rows naming it need it through the whole
// loop.
class DisplayCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedDisplay = qgetenv("DISPLAY");
        savedPlatform = qgetenv("QT_QPA_PLATFORM");
        // Qt also takes its platform from this variable, so an inherited value must not compete
        // with the rows' own -platform arguments.
        qunsetenv("QT_QPA_PLATFORM");
    }
    void TearDown() override
    {
        restore("DISPLAY", savedDisplay);
        restore("QT_QPA_PLATFORM", savedPlatform);
        if (listener >= 0)
            ::close(listener);
    }
    static void restore(const char* name, const QByteArray& value)
    {
        // qgetenv gives a null array for an unset variable but an empty, non-null one for a
        // variable set to nothing, so both states come back as they were.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // A loopback X display number whose port (6000 + number) takes
    // connections into its queue and never answers them; -1 when none is free.
    int silentDisplay()
    {
        for (int number = 40; number < 100; ++number) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // The kernel completes connections to a listening socket by itself, so a client gets
            // through although nothing calls accept(). A taken port fails here and the next is
            // tried: with 6040 in use, display 41 gets 6041.
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0) {
                listener = fd;
                return number;
            }
            ::close(fd);
        }
        return -1;
    }

    static std::string problemWith(std::vector<std::string> args)
    {
        // The pointers lead into args, a copy that lives until the call returns. The closing null
        // is not counted: three arguments give a count of 3 and four entries.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        return displayProblem(static_cast<int>(args.size()), argv.data(), 300);
    }

    QByteArray savedDisplay;
    QByteArray savedPlatform;
    int listener = -1;
};

TEST_F(DisplayCheckTest, EveryMissingDisplayIsNamedAndTheProbeReturns)
{
    const int silent = silentDisplay();
    ASSERT_GE(silent, 0);
    const QByteArray silentName = "127.0.0.1:" + QByteArray::number(silent);
    struct Row
    {
        QByteArray display; // null: unset
        std::vector<std::string> args;
        std::string expected; // part of the problem; empty: no problem
    };
    const std::vector<Row> rows = {
        {QByteArray(), {"velta"}, "DISPLAY is not set"},
        {silentName, {"velta"}, "does not answer"},
        {QByteArray(), {"velta", "-platform", "offscreen"}, ""},
        {silentName, {"velta", "-platform=offscreen"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.display.toStdString() + " " + row.args.back());
        restore("DISPLAY", row.display);
        const std::string problem = problemWith(row.args);
        if (row.expected.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(row.expected), std::string::npos) << problem;
            EXPECT_NE(problem.find("xvfb-run -a"), std::string::npos) << problem;
        }
    }
}

} // namespace
