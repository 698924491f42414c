// Plays the separate browser program for the tests: opens a top-level
// window with the given title, waits until the display shows it, announces
// it on the given browser channel, prints "ANNOUNCED", and stays until it
// is ended.
//
//   velta_browser_stand_in <channel socket> [title]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocalSocket>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <channel socket> [title]\n", argv[0]);
        return 2;
    }
    const QString channel = QString::fromLocal8Bit(argv[1]);
    const QString title = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("ZUBrowser");

    QWidget window;
    window.setWindowTitle(title);
    window.resize(480, 320);
    window.setStyleSheet(QStringLiteral("background:#2f6fd0;color:white;font-size:22px;"));
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLabel(QStringLiteral("独立浏览器窗口"), &window), 0, Qt::AlignCenter);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::sync();

    QLocalSocket socket;
    socket.connectToServer(channel);
    if (!socket.waitForConnected(30000)) {
        std::fprintf(stderr, "cannot reach %s\n", argv[1]);
        return 1;
    }
    const QJsonObject announcement{{"browserTitile", title}, {"action", "BroserStarted"},
        {"appName", QStringLiteral("浏览器")}, {"mainWinTitle", QString()}};
    socket.write(QJsonDocument(announcement).toJson(QJsonDocument::Compact));
    socket.waitForBytesWritten(30000);
    socket.disconnectFromServer();
    std::printf("ANNOUNCED %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return app.exec();
}
