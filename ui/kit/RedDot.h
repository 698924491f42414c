#pragma once

#include "ui/kit/Widget.h"

// The 6-pixel red dot that marks unread items without a number.
class CRedDot : public CWidget
{
    Q_OBJECT

public:
    explicit CRedDot(QWidget* parent = nullptr);
};
