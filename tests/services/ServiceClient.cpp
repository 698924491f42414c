// A client process for the kill test: the whole core on the given data root,
// logged in to the given peers, running until it is killed.
//   velta_service_client <root> <https port> <CA file>

#include "network/controller/BusFacade.h"
#include "network/controller/BusLogin.h"
#include "network/controller/Sower.h"
#include "network/http/HttpSettings.h"
#include "tests/support/InMemorySecretStore.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    CHttpSettings::setCaFile(QString::fromLocal8Bit(argv[3]));
    CSowerOptions options;
    options.environment.rootDir = root;
    options.environment.secretStore = std::make_shared<InMemorySecretStore>();
    options.environment.autoStartDir = QDir(root).filePath("autostart");
    CSower* core = new CSower; // never destroyed: the process is killed
    if (!core->init(options))
        return 3;
    core->setServer(L"127.0.0.1", QString::fromLocal8Bit(argv[2]).toInt());
    core->facade()->login->guard().setDirectory(root);
    core->login(L"alice", L"pw-Secret-5", false);
    std::puts("started");
    std::fflush(stdout);
    return app.exec();
}
