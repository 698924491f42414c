#pragma once

#include "ui/kit/LineEdit.h"
#include "ui/kit/Skin.h"

// A line edit for title fields.
class CLineEditEx : public CLineEdit, public CSkin
{
    Q_OBJECT

public:
    CLineEditEx();

    void setText(const QString& text) { QLineEdit::setText(text); }
    void loadSkin() override {}

public slots:
    // Shows a long title from its first character.
    void onEditTitle();
};
