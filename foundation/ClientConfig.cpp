/*
 * Builds the client configuration in two layers: the constructor sets fixed defaults, then load()
 * overwrites the fields for which the INI file holds a non-empty text. Every value is read through
 * iniText(), so commas survive. A missing file ends load() early with the fields as they were.
 */
#include "foundation/ClientConfig.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerConfigResource()
{
    Q_INIT_RESOURCE(config);
}

const char* const kBuiltInConfigPath = ":/config.ini";
const wchar_t* const kDefaultServerHost = L"127.0.0.1";

void initFoundationResources()
{
    static std::once_flag once;
    std::call_once(once, registerConfigResource);
}

namespace {

// The text of an INI value. QSettings turns an unquoted value with commas into
// a list; such a value is still meant as one text.
QString iniText(const QSettings& ini, const QString& key)
{
    const QVariant value = ini.value(key);
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// An empty value counts as a missing key, so an INI file cannot blank out a default.
void assignIfNotEmpty(const QSettings& ini, const char* key, std::wstring& field)
{
    const QString text = iniText(ini, QLatin1String(key));
    if (!text.isEmpty())
        field = text.toStdWString();
}

} // namespace

CClientConfig::CClientConfig(const QString& iniPath)
    : host(kDefaultServerHost)
    , appName(L"Velta")
    , corpName(L" ")
    , copyright(L" ")
    , webUrl(L" ")
{
    load(iniPath);
}

void CClientConfig::load(const QString& iniPath)
{
    // Must precede the existence check: an unregistered ":/" path does not exist, and load() would
    // return with the defaults.
    initFoundationResources();
    if (!QFileInfo::exists(iniPath))
        return;
    QSettings ini(iniPath, QSettings::IniFormat);
    // Set before the first value is read; otherwise Qt 5 decodes non-ASCII text as Latin-1.
    ini.setIniCodec("UTF-8");

    assignIfNotEmpty(ini, "setting/project", project);
    assignIfNotEmpty(ini, "setting/host", host);
    const QString portText = iniText(ini, QStringLiteral("setting/port"));
    // No text keeps the current port; "8443" gives 8443, while "80a" gives 0.
    if (!portText.isEmpty()) {
        bool ok = false;
        const int value = portText.toInt(&ok, 10);
        port = ok ? value : 0;
    }
    assignIfNotEmpty(ini, "setting/appName", appName);
    assignIfNotEmpty(ini, "setting/corpName", corpName);
    assignIfNotEmpty(ini, "setting/copyright", copyright);
    assignIfNotEmpty(ini, "setting/registerUrl", registerUrl);
    assignIfNotEmpty(ini, "setting/forgetPasswordUrl", forgetPasswordUrl);
    assignIfNotEmpty(ini, "setting/editPasswordUrl", editPasswordUrl);
    assignIfNotEmpty(ini, "setting/webUrl", webUrl);
}
