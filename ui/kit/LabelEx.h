#pragma once

#include "ui/kit/Label.h"
#include "ui/kit/Skin.h"

// A label with a chosen selection mode and the settings pages' text style.
//   0: no context menu; 1: text selectable by mouse and keyboard;
//   2: text selectable by mouse, links by mouse and keyboard.
class CLabelEx : public CLabel, public CSkin
{
    Q_OBJECT

public:
    explicit CLabelEx(int mode);

    void loadSkin() override;
};
