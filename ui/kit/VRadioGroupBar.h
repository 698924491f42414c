#pragma once

#include "ui/kit/RadioGroupBar.h"

// The vertical radio group bar: buttons stacked top to bottom.
class CVRadioGroupBar : public CRadioGroupBar
{
    Q_OBJECT

public:
    explicit CVRadioGroupBar(QWidget* parent = nullptr);
};
