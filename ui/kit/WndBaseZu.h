#pragma once

#include "ui/kit/Frame.h"

// The base of the login windows; a frame with nothing added.
class CWndBaseZu : public CFrame
{
    Q_OBJECT

public:
    explicit CWndBaseZu(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
        : CFrame(parent, flags)
    {
    }
};
