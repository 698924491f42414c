/*
 * Hands the base a horizontal layout before calling initLayout().
 */
#include "ui/kit/HRadioGroupBar.h"

#include <QBoxLayout>

CHRadioGroupBar::CHRadioGroupBar(QWidget* parent) : CRadioGroupBar(new QHBoxLayout, parent)
{
    initLayout();
}
