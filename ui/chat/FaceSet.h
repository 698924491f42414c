#pragma once

#include "ui/chat/Face.h"

#include <QList>
#include <QString>

// One loaded face table, in table order. Owns its faces.
class CFaceSet
{
public:
    CFaceSet() = default;
    ~CFaceSet();
    CFaceSet(const CFaceSet&) = delete;
    CFaceSet& operator=(const CFaceSet&) = delete;

    // Reads a faces.xml: the first "faces" element under the document element
    // holds one "face" element per face. A missing or broken file leaves the
    // set empty.
    void load(const QString& path);

    const QList<CFace*>& faces() const { return m_faces; }
    // The folder of the table file; empty when the file did not exist.
    const QString& dir() const { return m_dir; }

private:
    QList<CFace*> m_faces;
    QString m_dir;
};
