#pragma once

#include <QObject>
#include <QString>

class CLocalChannelConnection;
class CLocalChannelServer;

// The channel on which a browser program announces itself: a local socket
// that only this user can reach. Each connection carries one UTF-8 JSON
// object (the keys of BrowserAppInfo) and ends it by closing.
class CBrowserChannel : public QObject
{
    Q_OBJECT

public:
    // Largest announcement taken; a longer one is dropped.
    static constexpr int kMaxBytes = 64 * 1024;

    explicit CBrowserChannel(QObject* parent = nullptr);
    ~CBrowserChannel() override;

    // The user's socket for this program: "<program>-browser" in the user's
    // private runtime folder (privateRuntimeDir); empty when there is none.
    static QString defaultName();

    // Starts listening at the absolute path name; a socket left behind by a
    // client that no longer runs is replaced, one that answers is not.
    // Connections of other users are refused. False when it cannot listen.
    bool listen(const QString& name);
    QString fullName() const;

signals:
    void announced(const QByteArray& text);

private:
    void onNewConnection(CLocalChannelConnection* socket);
    void finish(CLocalChannelConnection* socket);

    CLocalChannelServer* m_server = nullptr;
};
