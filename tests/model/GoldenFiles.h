/*
 * Lists the JSON fixtures of one test data folder in name order, and turns a fixture's name into a
 * word of letters, digits and underscores.
 */
#pragma once

#include <QDir>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// One golden fixture file of tests/data/json.
struct GoldenFile {
    QString name;
    QJsonObject content;
};

inline std::vector<GoldenFile> goldenFiles(const QString& folder)
{
    std::vector<GoldenFile> files;
    QDir dir(QStringLiteral(VELTA_TEST_DATA_DIR "/json/") + folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        files.push_back({name, QJsonObject()});
    return files;
}

inline std::string goldenName(const GoldenFile& file)
{
    QString name = file.name;
    // The listing admits only names with the .json ending, so five characters go: user-list.json
    // gives user_list.
    name.chop(5);
    for (QChar& c : name) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    }
    return name.toStdString();
}
