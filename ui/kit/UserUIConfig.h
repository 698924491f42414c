#pragma once

#include <QString>

// The main window's last normal size, kept per user in "UserUIConfig.ini".
class CUserUIConfig
{
public:
    static constexpr int kDefaultWidth = 930;
    static constexpr int kDefaultHeight = 600;

    // Stores the user's data directory and loads the file from it.
    void setDir(const QString& dir);
    // False without a directory; a missing file reads as no size.
    bool load();
    // Writes the size when a file has been loaded, then reads it back.
    bool save();

    int width() const { return m_width > 0 ? m_width : kDefaultWidth; }
    int height() const { return m_height > 0 ? m_height : kDefaultHeight; }
    void setWidth(int width) { m_width = width; }
    void setHeight(int height) { m_height = height; }
    QString filePath() const;

private:
    bool m_loaded = false;
    int m_width = 0;
    int m_height = 0;
    QString m_dir;
};
