#include "ui/kit/UserUIConfig.h"

#include "foundation/Log.h"
#include "ui/kit/IniFile.h"

#include <QDir>
#include <QSettings>

QString CUserUIConfig::filePath() const
{
    return m_dir.isEmpty() ? QString() : QDir(m_dir).filePath(QStringLiteral("UserUIConfig.ini"));
}

void CUserUIConfig::setDir(const QString& dir)
{
    m_dir = dir;
    load();
}

bool CUserUIConfig::load()
{
    if (m_dir.isEmpty()) {
        return false;
    }
    CIniFile file;
    file.load(filePath());
    m_width = file.value(QStringLiteral("WinSize"), QStringLiteral("width")).toInt();
    m_height = file.value(QStringLiteral("WinSize"), QStringLiteral("height")).toInt();
    m_loaded = true;
    return true;
}

bool CUserUIConfig::save()
{
    if (!m_loaded) {
        return false;
    }
    bool ok = false;
    {
        // QSettings writes through a temporary file and renames it.
        QSettings settings(filePath(), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        // The file is read without regard to case, so a key spelt another
        // way ("[winsize] WIDTH=") would live on beside ours and could win.
        const QString widthKey = QStringLiteral("winsize/width");
        const QString heightKey = QStringLiteral("winsize/height");
        for (const QString& key : settings.allKeys()) {
            const QString folded = key.toCaseFolded();
            if (folded == widthKey || folded == heightKey) {
                settings.remove(key);
            }
        }
        settings.setValue(QStringLiteral("WinSize/width"), m_width);
        settings.setValue(QStringLiteral("WinSize/height"), m_height);
        settings.sync();
        ok = settings.status() == QSettings::NoError;
    }
    if (!ok) {
        writeErrorLogQ(QStringLiteral("UserUIConfig"), QStringLiteral("cannot write ") + filePath());
    }
    load();
    return ok;
}
