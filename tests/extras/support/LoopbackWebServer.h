#pragma once

// A small HTTP/1.0 server on 127.0.0.1 for the web view's tests: pages,
// downloads, a download cut short and one held until the test lets it go.
// Runs on the test's own thread (the engine fetches from another process).

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class LoopbackWebServer : public QTcpServer
{
public:
    struct Route
    {
        QByteArray type = "text/html; charset=utf-8";
        QByteArray body;
        bool attachment = false;
        // Bytes sent before the connection is dropped (-1: all).
        int cutAfter = -1;
        // Sends the first bytes, then holds the rest until release().
        bool hold = false;
    };

    LoopbackWebServer() { listen(QHostAddress::LocalHost, 0); }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    void route(const QByteArray& path, const Route& r) { m_routes.insert(path, r); }
    // The file name an attachment's header offers (default: the path's).
    void offerName(const QByteArray& path, const QByteArray& name) { m_names.insert(path, name); }
    int hits(const QByteArray& path) const { return m_hits.value(path); }
    void release()
    {
        for (const QPointer<QTcpSocket>& socket : m_held) {
            if (socket)
                socket->disconnectFromHost();
        }
        m_held.clear();
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void onRead(QTcpSocket* socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        QByteArray path = request.split(' ').value(1);
        path = path.split('?').value(0);
        ++m_hits[path];
        if (!m_routes.contains(path)) {
            socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const Route r = m_routes.value(path);
        QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: " + r.type + "\r\nContent-Length: "
            + QByteArray::number(r.body.size()) + "\r\nCache-Control: no-store\r\n";
        if (r.attachment)
            head += "Content-Disposition: attachment; filename=\"" + m_names.value(path, path.mid(1)) + "\"\r\n";
        socket->write(head + "\r\n");
        if (r.hold) {
            socket->write(r.body.left(r.body.size() / 4));
            m_held << socket;
            return;
        }
        socket->write(r.cutAfter >= 0 ? r.body.left(r.cutAfter) : r.body);
        socket->disconnectFromHost();
    }

    QHash<QByteArray, Route> m_routes;
    QHash<QByteArray, QByteArray> m_names;
    QHash<QByteArray, int> m_hits;
    QList<QPointer<QTcpSocket>> m_held;
};
