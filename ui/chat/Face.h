#pragma once

#include <QString>

// One emoticon of the face table.
class CFace
{
public:
    CFace() = default;

    int id = -1;
    // The text code with its brackets, e.g. "[微笑]".
    QString key;
    // Full path of the picture.
    QString file;
    // Recognised in text and HTML, but not offered by the picker.
    bool noChoice = false;
};
