#include "ui/chat/FaceSet.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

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
    QDomDocument doc;
    if (!doc.setContent(&file, false) || doc.isNull())
        return;
    const QFileInfo info(path);
    if (info.exists())
        m_dir = info.path();
    const QDomElement table = doc.documentElement().firstChildElement(QStringLiteral("faces"));
    for (QDomNode node = table.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("face"))
            continue;
        auto* face = new CFace;
        face->id = element.attribute(QStringLiteral("id")).toInt();
        face->key = element.attribute(QStringLiteral("key"));
        face->file = m_dir + QLatin1Char('/') + element.attribute(QStringLiteral("file"));
        face->noChoice = element.attribute(QStringLiteral("noChoice")) == QLatin1String("1");
        m_faces.append(face);
    }
}
