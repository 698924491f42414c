/*
 * Loads a face table from XML and owns the resulting faces. load() gathers them in a local list
 * while it reads and hands them over only after the whole file has parsed.
 */
#include "ui/chat/FaceSet.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

CFaceSet::~CFaceSet()
{
    qDeleteAll(m_faces);
}

void CFaceSet::load(const QString& path)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QString dir = QFileInfo(path).path();
    // Read as a stream (Qt Core's reader): the faces of a file that turns out
    // broken further on are dropped, as the whole file is.
    QList<CFace*> faces;
    QXmlStreamReader xml(&file);
    // Counts the open elements: the document element is 1, its "faces" child 2 and each "face" 3.
    // Equal names at other depths are ignored.
    int depth = 0;
    bool tableSeen = false;
    bool inTable = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 2 && !tableSeen && xml.qualifiedName() == QLatin1String("faces")) {
                tableSeen = true;
                inTable = true;
            } else if (depth == 3 && inTable && xml.qualifiedName() == QLatin1String("face")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                auto* face = new CFace;
                // A missing or non-numeric id becomes 0, not the -1 of a blank face.
                face->id = attributes.value(QLatin1String("id")).toInt();
                face->key = attributes.value(QLatin1String("key")).toString();
                // File names in the table are relative to its folder: "a.png" in "/x/faces.xml"
                // becomes "/x/a.png".
                face->file = dir + QLatin1Char('/') + attributes.value(QLatin1String("file")).toString();
                face->noChoice = attributes.value(QLatin1String("noChoice")) == QLatin1String("1");
                faces.append(face);
            }
        } else if (xml.isEndElement()) {
            // Tested before the count drops, while depth still includes the element being closed.
            if (depth == 2)
                inTable = false;
            --depth;
        }
    }
    if (xml.hasError()) {
        qDeleteAll(faces);
        return;
    }
    m_dir = dir;
    // Appends, so loading a second file into the same set keeps the earlier faces.
    m_faces.append(faces);
}
