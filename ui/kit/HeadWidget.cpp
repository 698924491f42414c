/*
 * Adds no behaviour of its own; the parent goes to CHeadButton.
 */
#include "ui/kit/HeadWidget.h"

CHeadWidget::CHeadWidget(QWidget* parent) : CHeadButton(parent) {}
