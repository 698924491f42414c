// Planted calls for the connection context check: it must flag the six
// marked "flagged" and none of the rest.
#include <QTimer>

void planted(QObject* sender, QObject* context, QTimer* timer, QTcpSocket& socket)
{
    // flagged: a lambda with no context
    QObject::connect(sender, &QObject::destroyed, [] { done(); });
    // flagged: over several lines, with a capture
    connect(timer,
            &QTimer::timeout,
            [timer]() {
                timer->stop();
            });
    // flagged: a named function object, and an overloaded signal
    const auto drop = [context] { context->deleteLater(); };
    connect(sender, qOverload<int>(&Sender::changed), drop);
    // flagged: an overload whose template arguments hold a comma
    connect(sender, QOverload<int, bool>::of(&Sender::moved), drop);
    // flagged: a single-shot timer without a context, with and without a timer type
    QTimer::singleShot(0, [sender] { sender->deleteLater(); });
    QTimer::singleShot(10, Qt::PreciseTimer, drop);

    // Not flagged: each has a receiver or a context.
    connect(sender, &QObject::destroyed, context, [] { done(); });
    QObject::connect(sender, &QObject::destroyed, context, drop, Qt::QueuedConnection);
    connect(sender, SIGNAL(destroyed()), SLOT(deleteLater()));
    connect(sender, SIGNAL(destroyed()), context, SLOT(deleteLater()));
    QTimer::singleShot(0, context, [] { done(); });
    QTimer::singleShot(0, context, SLOT(deleteLater()));
    QTimer::singleShot(10, Qt::PreciseTimer, context, drop);
    connect(sender, QOverload<int, bool>::of(&Sender::moved), context, drop);
    if (a < b && c > d) {
        connect(sender, &QObject::destroyed, context, drop);
    }
    // Not flagged: another class's connect, a comment and a string.
    socket.connect(host, 80);
    // connect(sender, &QObject::destroyed, [] { done(); });
    /* QTimer::singleShot(0, [] { done(); }); */
    const char* text = "connect(sender, &QObject::destroyed, [] { done(); })";
}
