#pragma once

// The extension windows' tests start the kit as the application does, with
// the built-in skin and the brand texts the shell puts into it.

#include "ui/kit/SkinManager.h"
#include "tests/support/AccessibleNames.h"
#include "tests/support/LabelFonts.h"
#include "ui/kit/UiKit.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

class ExtrasWindowsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initUiKit();
        skins = std::make_unique<CSkinManager>(QStringLiteral("://Image/skin.ini"));
        skins->setProjectName(QStringLiteral("Velta"));
        skins->setCompanyName(QStringLiteral("Brelix"));
        skins->setCopyRight(QStringLiteral("Copyright © 2015-2026 Brelix。保留所有权利。"));
    }
    void TearDown() override { skins.reset(); }

    std::unique_ptr<CSkinManager> skins;
};

inline ::testing::Environment* const g_extrasEnvironment =
    ::testing::AddGlobalTestEnvironment(new ExtrasWindowsEnvironment);

// build/gallery/<name>: the widget as drawn, for a person to look at.
inline QString saveGallery(QWidget* widget, const QString& name)
{
    QApplication::processEvents();
    QDir dir(QStringLiteral(VELTA_BINARY_DIR));
    dir.mkpath(QStringLiteral("gallery"));
    const QString path = dir.filePath(QStringLiteral("gallery/") + name);
    widget->grab().toImage().save(path);
    // Its labels measure their texts in the font they draw with.
    EXPECT_EQ(labelsMeasuredInAnotherFont(widget), "") << name.toStdString();
    EXPECT_EQ(unnamedControls(widget), "") << name.toStdString();
    return path;
}
