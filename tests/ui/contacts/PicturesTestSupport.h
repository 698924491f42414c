#pragma once

// What the picture window tests share: the kit started as the application
// starts it, pictures drawn on the fly into a scratch folder, and wheel and
// mouse events sent straight to a widget.

#include "tests/ui/kit/KitTestEnvironment.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <gtest/gtest.h>

// A picture with a colour gradient and a dark marker in its top-left
// quarter, so orientation and cropping show in the pixels.
inline QImage testPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 160));
        }
    }
    QPainter painter(&image);
    painter.fillRect(QRect(w / 8, h / 8, std::max(1, w / 6), std::max(1, h / 6)), QColor(20, 20, 20));
    return image;
}

// Writes a test picture into the folder and answers its path. Only ".jpg"
// names get JPEG; every other name (".gif" too, which Qt cannot write) PNG.
inline QString writePicture(const QTemporaryDir& dir, const QString& name, int w, int h)
{
    const QString path = dir.filePath(name);
    const char* format = name.toLower().endsWith(QLatin1String(".jpg")) ? "JPG" : "PNG";
    EXPECT_TRUE(testPicture(w, h).save(path, format)) << path.toStdString();
    return path;
}

inline void sendWheel(QWidget* widget, int delta)
{
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

inline void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
