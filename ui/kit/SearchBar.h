#pragma once

#include "ui/kit/EditBox.h"

// The rounded grey search field of the panes: search icon, placeholder
// "搜索", no underline; it gives up the focus after being cleared.
class CSearchBar : public CEditBox
{
    Q_OBJECT

public:
    explicit CSearchBar(QWidget* parent = nullptr);
};
