/*
 * Builds the update settings from defaults overlaid with an ini file's values, and brings the two
 * certificate pins into the form in which they are compared.
 */
#include "extras/UpdateSettings.h"

#include "foundation/ClientConfig.h"
#include "foundation/DeviceIdentity.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace {

// "AB:cd 01" becomes "abcd01". Only blanks and colons are dropped; other characters stay, so a
// mistyped pin is not silently shortened.
QString hexOnly(const QString& text)
{
    QString out = text.toLower();
    out.remove(QRegularExpression(QStringLiteral("[\\s:]")));
    return out;
}

} // namespace

CUpdateSettings CUpdateSettings::load(const QString& iniPath)
{
    CUpdateSettings settings;
    settings.deviceType = QString::fromWCharArray(kWireDeviceType);
    settings.caFile = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");

    QString path = iniPath;
    if (path.isEmpty()) {
        initFoundationResources();
        path = QString::fromLatin1(kBuiltInConfigPath);
    }
    // A missing file is no error: the defaults stand and both pins stay empty.
    if (!QFile::exists(path))
        return settings;
    QSettings ini(path, QSettings::IniFormat);
    // Has to be set before the first value is read.
    ini.setIniCodec("UTF-8");
    ini.beginGroup(QStringLiteral("update"));
    // A blank value counts as absent, so it cannot erase a default.
    const auto take = [&ini](const char* key, QString& field) {
        const QString value = ini.value(QLatin1String(key)).toString().trimmed();
        if (!value.isEmpty())
            field = value;
    };
    take("deviceType", settings.deviceType);
    take("signerSerial", settings.signerSerial);
    take("signerSha256", settings.signerSha256);
    take("caFile", settings.caFile);
    return settings;
}

QString CUpdateSettings::normalisedSerial() const
{
    return hexOnly(signerSerial);
}

QString CUpdateSettings::normalisedSha256() const
{
    return hexOnly(signerSha256);
}
