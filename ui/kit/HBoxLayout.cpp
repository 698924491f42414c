/*
 * Passes 1 to the base, then names its inner layout.
 */
#include "ui/kit/HBoxLayout.h"

#include <QBoxLayout>

CHBoxLayout::CHBoxLayout(QWidget* parent) : CBoxLayout(1, parent)
{
    boxLayout()->setObjectName(QStringLiteral("HBoxLayout"));
}
