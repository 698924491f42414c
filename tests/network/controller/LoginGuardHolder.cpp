// Plays a client that is logged in: takes the duplicate-login lock of the
// key in the folder, says "HELD" and waits until it is killed.
//
//   velta_login_guard_holder <folder> <key>

#include "network/controller/LoginGuard.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <key>\n", argv[0]);
        return 2;
    }
    CLoginGuard guard(QString::fromLocal8Bit(argv[1]));
    guard.setKey(QString::fromUtf8(argv[2]));
    if (!guard.acquire()) {
        std::puts("TAKEN");
        return 1;
    }
    std::puts("HELD");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}
