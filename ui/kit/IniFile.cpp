/*
 * Copies an INI file once into nested hashes of case-folded section and key names, which the
 * lookups search with names folded the same way.
 */
#include "ui/kit/IniFile.h"

#include <QFile>
#include <QSettings>

bool CIniFile::load(const QString& path)
{
    // Emptied before the check, so a failed load never leaves the previous file's values behind.
    m_sections.clear();
    m_loaded = false;
    if (path.isEmpty() || !QFile::exists(path)) {
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    // The codec has to be set before the first read.
    settings.setIniCodec("GBK");
    for (const QString& key : settings.allKeys()) {
        // Keys outside any section come back without a "/"; QSettings calls
        // that section "General".
        const int slash = key.indexOf(QLatin1Char('/'));
        // Only the first slash divides: "a/b/c" is key "b/c" in section "a".
        const QString section = slash < 0 ? QStringLiteral("General") : key.left(slash);
        const QString name = slash < 0 ? key : key.mid(slash + 1);
        m_sections[fold(section)].insert(fold(name), settings.value(key));
    }
    m_loaded = true;
    return true;
}

bool CIniFile::contains(const QString& section, const QString& key) const
{
    const auto it = m_sections.constFind(fold(section));
    return it != m_sections.constEnd() && it->contains(fold(key));
}

QVariant CIniFile::value(const QString& section, const QString& key) const
{
    const auto it = m_sections.constFind(fold(section));
    if (it == m_sections.constEnd()) {
        return {};
    }
    return it->value(fold(key));
}
