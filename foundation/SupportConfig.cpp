#include "foundation/SupportConfig.h"

#include <QFileInfo>
#include <QSettings>
#include <QVariant>

CSupportConfig::CSupportConfig(const QString& iniPath)
{
    load(iniPath);
}

void CSupportConfig::load(const QString& iniPath)
{
    initFoundationResources();
    if (QFileInfo::exists(iniPath)) {
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        // QVariant's text-to-bool: false for "", "0" and "false" in any case.
        windowsShare = ini.value(QStringLiteral("support/windowsShare")).toBool();
        singelExample = ini.value(QStringLiteral("support/singelExample")).toBool();
        p2p = ini.value(QStringLiteral("support/p2p")).toString() != QLatin1String("0");
        banMainWin = ini.value(QStringLiteral("support/banMainWin")).toBool();
        banGroupHead = ini.value(QStringLiteral("support/banGroupHead")).toBool();
    }
    // The peer-to-peer path of file transfers is never taken, whatever a build says.
    p2p = false;
}
