#pragma once

#include "ui/kit/Frame.h"

// The main window's first base: a plain frame with nothing of its own. Its
// skin section "CBaseZUMainWin" is not in the shipped skin file, so its loader
// reads nothing; the window's look comes from CBaseVZUMainWin.
class CBaseZUMainWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseZUMainWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
        : CFrame(parent, flags)
    {
    }

protected:
    void loadSkin() {}
};
