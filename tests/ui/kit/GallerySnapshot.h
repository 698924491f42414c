#pragma once

// Writes kit widgets as drawn into PNG files under the build folder
// (gallery/), for a person to look at.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/AccessibleNames.h"
#include "tests/support/LabelFonts.h"

namespace {

QString galleryPath(const QString& name)
{
    QDir dir(QStringLiteral(VELTA_BINARY_DIR));
    dir.mkpath(QStringLiteral("gallery"));
    return dir.filePath(QStringLiteral("gallery/") + name);
}

// Saves the widget as drawn and checks the picture holds more than one
// colour and its labels measure their texts in the font they draw with.
void snapshot(QWidget* widget, const QString& name)
{
    // Rows and parts made when first shown settle over a few turns.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    ASSERT_TRUE(image.save(galleryPath(name))) << name.toStdString();
    const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3) {
        for (int x = 0; x < image.width() && !varied; x += 3) {
            varied = image.pixel(x, y) != first;
        }
    }
    EXPECT_TRUE(varied) << name.toStdString() << " drew nothing";
    EXPECT_EQ(labelsMeasuredInAnotherFont(widget), "") << name.toStdString();
    EXPECT_EQ(unnamedControls(widget), "") << name.toStdString();
}

} // namespace
