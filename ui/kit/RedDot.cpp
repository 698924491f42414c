#include "ui/kit/RedDot.h"

#include "ui/kit/StyleManager.h"

CRedDot::CRedDot(QWidget* parent) : CWidget(parent)
{
    setFixedSize(6, 6);
    CStyleManager look(this);
    look.setRadius(3);
    look.setBackgroundColor(QColor(0xf4, 0x3e, 0x3e));
}
