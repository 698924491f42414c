#pragma once

#include "ui/kit/BoxLayout.h"

// A column; its inner layout is named "VBoxLayout".
class CVBoxLayout : public CBoxLayout
{
    Q_OBJECT

public:
    explicit CVBoxLayout(QWidget* parent = nullptr);
};
