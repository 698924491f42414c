// Plays one start of the client for the single-instance test. The role comes
// from VELTA_HELPER_ROLE, so the arguments stay those of a real start:
//   first  - the first instance: prints the listen result, then every message
//            a later start hands over ("message:<text>"), and ends after the
//            first message or 20 s;
//   second - a later start with the single-instance switch on: prints whether
//            an instance runs, hands its start over, prints how that went
//            ("handoff:" delivered, notanswered, noinstance or tookover) and
//            ends with 0.
#include "ui/shell/ZUApplication.h"

#include <QTimer>

#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray role = qgetenv("VELTA_HELPER_ROLE");
    CZUApplication app(argc, argv);
    say(QStringLiteral("running:") + (app.isRunning() ? "1" : "0"));
    say(QStringLiteral("listen:") + app.listenResult());
    if (role == "second") {
        const char* handOver = "noinstance";
        switch (app.handOffToRunningInstance()) {
        case CSingleApplication::HandOver::Delivered:
            handOver = "delivered";
            break;
        case CSingleApplication::HandOver::NotAnswered:
            handOver = "notanswered";
            break;
        case CSingleApplication::HandOver::TookOver:
            handOver = "tookover";
            break;
        case CSingleApplication::HandOver::NoInstance:
            break;
        }
        say(QStringLiteral("handoff:") + QLatin1String(handOver));
        say(QStringLiteral("listening:") + (app.isRunning() ? "0" : "1"));
        return 0;
    }
    QObject::connect(&app, &CSingleApplication::messageAvailable, &app, [](const QString& text) {
        say(QStringLiteral("message:") + text);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    say(QStringLiteral("ready"));
    return app.exec();
}
