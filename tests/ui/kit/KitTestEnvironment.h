#pragma once

#include "ui/kit/SkinManager.h"
#include "ui/kit/UiKit.h"

#include <gtest/gtest.h>
#include <memory>

// Every kit test runs with the kit started as the application starts it: the
// skin resources, the font substitution and the built-in skin file.
class KitTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initUiKit();
        skins = std::make_unique<CSkinManager>(QStringLiteral("://Image/skin.ini"));
    }
    void TearDown() override { skins.reset(); }

    std::unique_ptr<CSkinManager> skins;
};

inline ::testing::Environment* const g_kitEnvironment = ::testing::AddGlobalTestEnvironment(new KitTestEnvironment);
