/*
 * Enters each skin loader in the manager's registry and removes it again, if a manager exists.
 */
#include "ui/kit/Skin.h"

#include "ui/kit/SkinManager.h"

CSkin::CSkin()
{
    if (CSkinManager* manager = CSkinManager::instance()) {
        manager->registerSkin(this);
    }
}

CSkin::~CSkin()
{
    if (CSkinManager* manager = CSkinManager::instance()) {
        manager->unregisterSkin(this);
    }
}
