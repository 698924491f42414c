#pragma once

#include "ui/kit/HeadButton.h"

// The avatar button of rows, cards and windows.
class CHeadWidget : public CHeadButton
{
    Q_OBJECT

public:
    explicit CHeadWidget(QWidget* parent = nullptr);
};
