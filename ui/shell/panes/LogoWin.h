#pragma once

#include "ui/kit/Frame.h"

// The empty-state placeholder of the panes' detail areas and of other
// windows: a plain frame with the product logo centred, 100 x 100.
class CLogoWin : public CFrame
{
    Q_OBJECT

public:
    explicit CLogoWin(QWidget* parent = nullptr, bool withTitleBar = false);

    void loadSkin() override;
};
