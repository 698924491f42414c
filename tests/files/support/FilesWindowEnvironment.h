#pragma once

// File windows under test: the kit started as the application starts it,
// the file windows' pictures, a UI bus and a transfer bus to post to, and
// PNG snapshots under the build folder (gallery/).

#include "files/windows/FilesUi.h"
#include "network/UIObserverManager.h"
#include "network/http/TransferObserverManager.h"
#include "ui/kit/SkinManager.h"
#include "tests/support/AccessibleNames.h"
#include "tests/support/LabelFonts.h"
#include "ui/kit/UiKit.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

class FilesWindowEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initUiKit();
        initFilesResources();
        skins = std::make_unique<CSkinManager>(QStringLiteral("://Image/skin.ini"));
        uiBus = std::make_unique<CUIObserverManager>();
        transferBus = std::make_unique<CTransferObserverManager>();
    }
    void TearDown() override
    {
        transferBus.reset();
        uiBus.reset();
        skins.reset();
    }

    std::unique_ptr<CSkinManager> skins;
    std::unique_ptr<CUIObserverManager> uiBus;
    std::unique_ptr<CTransferObserverManager> transferBus;
};

inline FilesWindowEnvironment* const g_filesEnvironment = static_cast<FilesWindowEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new FilesWindowEnvironment));

// Saves the widget as drawn into gallery/<name> and checks it drew something
// and its labels measure their texts in the font they draw with.
inline void snapshot(QWidget* widget, const QString& name)
{
    QApplication::processEvents();
    QDir dir(QStringLiteral(VELTA_BINARY_DIR));
    dir.mkpath(QStringLiteral("gallery"));
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("gallery/") + name))) << name.toStdString();
    const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3) {
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != first;
    }
    EXPECT_TRUE(varied) << name.toStdString() << " drew nothing";
    EXPECT_EQ(labelsMeasuredInAnotherFont(widget), "") << name.toStdString();
    EXPECT_EQ(unnamedControls(widget), "") << name.toStdString();
}
