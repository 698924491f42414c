#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The command word of a program start: the first argument after the
// program's name. Any other word, and any difference in letter case, is None.
enum StartCommand : int
{
    StartNone = 0,
    StartAuth = 1,            // then the path of a cloud-disk share
    StartSingleAuth = 2,      // then user name and password
    StartCloudDiskSearch = 3, // then the folder to search in
    StartLogout = 4,          // the start follows a logout
};

// The arguments of a program start, joined with "$#$", and the code of the
// first one. Copied by value: the start-up loop, the login window, the
// application object and the main window each keep their own.
class StartParam
{
public:
    StartParam();
    // The process arguments after the program's name (local 8-bit text).
    // The password of a "singleAuth" start is then blanked in argv, so it is
    // no longer readable from outside the process.
    StartParam(int argc, char** argv);
    // A joined text, as a later start of the program sends it.
    explicit StartParam(const QString& text);

    void clear();
    QString text() const { return m_text; }
    // The text split at "$#$", empty pieces kept.
    QStringList parts() const;
    // The second piece, or "" when there is none.
    QString argument() const;
    int command() const { return m_command; }
    bool hasCommand() const { return m_command != StartNone; }
    static QString separator();

    // A log line that names the command and the number of pieces and never
    // repeats the text itself: it may carry a password or a login token.
    QString describe() const;

private:
    void initCommandTable();
    int commandOf(const QString& word, int defaultCode = StartNone) const;
    void parseArguments(int argc, char** argv);
    static void eraseArguments(int argc, char** argv, int first);

    QString m_text;
    int m_command = StartNone;
    QMap<QString, int> m_commandTable;
};
