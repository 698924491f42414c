/*
 * Hands the base a new QVBoxLayout, then calls initLayout().
 */
#include "ui/kit/VRadioGroupBar.h"

#include <QBoxLayout>

CVRadioGroupBar::CVRadioGroupBar(QWidget* parent) : CRadioGroupBar(new QVBoxLayout, parent)
{
    initLayout();
}
