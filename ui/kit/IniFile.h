#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// Read-only view of an INI file whose sections and keys are found without
// regard to case, as they were on Windows. The values themselves are parsed
// by QSettings, so quoting, ";" comments and "," lists read as they always did.
class CIniFile
{
public:
    CIniFile() = default;

    // Reads the whole file; false when it does not exist.
    bool load(const QString& path);
    bool isLoaded() const { return m_loaded; }

    bool contains(const QString& section, const QString& key) const;
    // The value, or an invalid variant when the key is absent.
    QVariant value(const QString& section, const QString& key) const;

private:
    static QString fold(const QString& text) { return text.toCaseFolded(); }

    bool m_loaded = false;
    QHash<QString, QHash<QString, QVariant>> m_sections;
};
