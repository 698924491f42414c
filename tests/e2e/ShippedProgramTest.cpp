// The program a user runs holds nothing of the end-to-end tests' script
// driver: neither the program nor any library of this build it loads, nor
// the plug-ins beside it, carries the driver's class or the variable that
// switches it on. The tests' own copy of the program carries both, which
// shows the search finds them where they are.
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QList<QByteArray> kDriverMarks = {QByteArrayLiteral("VELTA_TEST_SCRIPT"), QByteArrayLiteral("CTestScriptDriver")};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The libraries of this build the program loads at start (as the loader
// resolves them) and the plug-ins beside it, which it loads later.
QStringList loadedFromBuild(const QString& program)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    EXPECT_TRUE(ldd.waitForFinished(velta_test::waitLimitMs(60000)));
    const QString buildRoot = QDir(QStringLiteral(VELTA_BINARY_DIR)).canonicalPath();
    QStringList files;
    static const QRegularExpression resolved(QStringLiteral("=>\\s+(\\S+)\\s+\\(0x"));
    for (const QString& line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = resolved.match(line);
        if (!match.hasMatch())
            continue;
        const QString path = QFileInfo(match.captured(1)).canonicalFilePath();
        if (path.startsWith(buildRoot + QLatin1Char('/')))
            files << path;
    }
    const QDir beside = QFileInfo(program).absoluteDir();
    for (const QString& name : beside.entryList({QStringLiteral("lib*.so")}, QDir::Files))
        files << beside.absoluteFilePath(name);
    files.removeDuplicates();
    return files;
}

TEST(ShippedProgramTest, NeitherTheProgramNorWhatItLoadsHoldsTheScriptDriver)
{
    const QString program = QStringLiteral(VELTA_EXECUTABLE);
    QStringList files = loadedFromBuild(program);
    // The search covers the window library the driver would sit in.
    if (VELTA_SHARED_BUILD) {
        ASSERT_EQ(files.filter(QRegularExpression(QStringLiteral("/libshell\\.so$"))).size(), 1)
            << files.join('\n').toStdString();
    }
    files.prepend(program);
    for (const QString& file : files) {
        const QByteArray bytes = contents(file);
        ASSERT_FALSE(bytes.isEmpty()) << file.toStdString();
        for (const QByteArray& mark : kDriverMarks)
            EXPECT_EQ(bytes.indexOf(mark), -1) << file.toStdString() << " holds " << mark.constData();
    }
}

// A plug-in takes what the program already holds from the program itself:
// each one, bound at once (as if the loader had loaded it with the program),
// finds every symbol it needs in the shipped program and in the tests' copy.
TEST(ShippedProgramTest, EveryPluginFindsWhatItTakesFromTheProgram)
{
    // Built from static libraries (the sanitizer build), the program links
    // the plug-ins' code itself and there is none beside it.
    if (!VELTA_PLUGINS_BESIDE)
        GTEST_SKIP() << "static libraries: the plug-ins are linked into the program";
    const QDir beside = QFileInfo(QStringLiteral(VELTA_EXECUTABLE)).absoluteDir();
    const QStringList plugins = beside.entryList({QStringLiteral("libvelta_*.so")}, QDir::Files);
    ASSERT_FALSE(plugins.isEmpty()) << beside.path().toStdString();
    for (const QString& program : {QStringLiteral(VELTA_EXECUTABLE), QStringLiteral(VELTA_DRIVEN_EXECUTABLE)}) {
        for (const QString& plugin : plugins) {
            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LD_BIND_NOW"), QStringLiteral("1"));
            env.insert(QStringLiteral("LD_PRELOAD"), beside.absoluteFilePath(plugin));
            run.setProcessEnvironment(env);
            run.start(program, {QStringLiteral("--version")});
            ASSERT_TRUE(run.waitForFinished(velta_test::waitLimitMs(120000))) << plugin.toStdString();
            EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(run.exitCode(), 0) << program.toStdString() << " with " << plugin.toStdString() << ": "
                                         << run.readAllStandardError().toStdString();
            EXPECT_TRUE(run.readAllStandardOutput().startsWith("velta ")) << plugin.toStdString();
        }
    }
}

TEST(ShippedProgramTest, TheTestsCopyOfTheProgramHoldsIt)
{
    const QByteArray bytes = contents(QStringLiteral(VELTA_DRIVEN_EXECUTABLE));
    ASSERT_FALSE(bytes.isEmpty());
    for (const QByteArray& mark : kDriverMarks)
        EXPECT_NE(bytes.indexOf(mark), -1) << mark.constData();
}

} // namespace
