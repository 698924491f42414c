/*
 * Fetches a sign-on token by one blocking D-Bus call to the configured service. The configured
 * names are checked against D-Bus syntax first, then the session bus is checked, and only then is
 * getToken called. Each failure ends in an empty string, so a caller cannot tell the causes apart
 * from the result; most of them are told only in the log.
 */
#include "platform/DesktopToken.h"

#include "foundation/Log.h"
#include "platform/SessionBus.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QRegularExpression>

#include <utility>

namespace {

// Two forms pass, both with at least one dot: a unique name such as ":1.42", whose parts may start
// with a digit, and a well-known name, whose parts may not, so "org.1x" fails.
bool isBusName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(:[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+|[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+)$"));
    return name.size() <= 255 && pattern.match(name).hasMatch();
}

bool isInterfaceName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$"));
    return name.size() <= 255 && pattern.match(name).hasMatch();
}

bool isObjectPath(const QString& path)
{
    static const QRegularExpression pattern(QStringLiteral("^(/|(/[A-Za-z0-9_]+)+)$"));
    return pattern.match(path).hasMatch();
}

} // namespace

IDesktopTokenSource::~IDesktopTokenSource() = default;

CDBusDesktopTokenSource::CDBusDesktopTokenSource(CDesktopTokenService service)
    : m_service(std::move(service))
{
}

std::wstring CDBusDesktopTokenSource::fetchToken()
{
    // A default-constructed service has empty names, which match none of the patterns, so an unset
    // configuration ends here before the bus is touched.
    if (!isBusName(m_service.service) || !isObjectPath(m_service.path) || !isInterfaceName(m_service.interface)) {
        writeLogQ(QStringLiteral("desktopToken"), QStringLiteral("未配置桌面令牌服务"));
        return std::wstring();
    }
    if (!sessionBusConfigured()) {
        writeLogQ(QStringLiteral("desktopToken"), QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)"));
        return std::wstring();
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        writeLogQ(QStringLiteral("desktopToken"), bus.lastError().message());
        return std::wstring();
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_service.service, m_service.path, m_service.interface,
        QStringLiteral("getToken"));
    // Holds the calling thread until the reply, an error or the time-out; a time-out comes back as
    // an error message and takes the branch below.
    const QDBusMessage reply = bus.call(call, QDBus::Block, m_service.timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        writeLogQ(QStringLiteral("desktopToken"), reply.errorName() + QLatin1Char(' ') + reply.errorMessage());
        return std::wstring();
    }
    const QList<QVariant> arguments = reply.arguments();
    if (arguments.isEmpty() || arguments.first().userType() != QMetaType::QString)
        return std::wstring();
    return arguments.first().toString().toStdWString();
}
