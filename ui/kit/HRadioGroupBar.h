#pragma once

#include "ui/kit/RadioGroupBar.h"

// The horizontal radio group bar, such as the main window's navigation.
class CHRadioGroupBar : public CRadioGroupBar
{
    Q_OBJECT

public:
    explicit CHRadioGroupBar(QWidget* parent = nullptr);
};
