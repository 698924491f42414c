#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>

// Writes a 140-pixel avatar mask into dir: opaque around a transparent
// circle, as the skin's own mask is. Returns its path, or an empty string
// when it could not be written.
inline QString writeCircleMask(const QTemporaryDir& dir)
{
    QImage mask(140, 140, QImage::Format_ARGB32);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::transparent);
    painter.drawEllipse(QRectF(0, 0, 140, 140));
    painter.end();
    const QString path = dir.filePath("mask.png");
    return mask.save(path) ? path : QString();
}
