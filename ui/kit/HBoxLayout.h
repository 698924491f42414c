#pragma once

#include "ui/kit/BoxLayout.h"

// A row; its inner layout is named "HBoxLayout".
class CHBoxLayout : public CBoxLayout
{
    Q_OBJECT

public:
    explicit CHBoxLayout(QWidget* parent = nullptr);
};
