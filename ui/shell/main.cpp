// The client's entry point: builds the business core, runs the application
// shell and stops every worker before the process ends. Until the shell's
// windows exist it reports its version and ends.
#include "network/controller/Sower.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

namespace {

bool hasArgument(int argc, char** argv, const char* wanted)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    }
    return false;
}

void printVersion()
{
    QTextStream(stdout) << "velta " << VELTA_VERSION << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before anything touches the data folders or a display.
    if (hasArgument(argc, argv, "--version")) {
        printVersion();
        return 0;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTA_VERSION));

    CSower* controller = sower();
    controller->init();
    printVersion();

    // No worker may outlive main: the duplicate-login lock is given up and
    // every thread of the core is stopped before the process ends.
    controller->clearLoginGuard();
    controller->shutdown();
    return 0;
}
