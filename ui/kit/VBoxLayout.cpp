/*
 * Builds on CBoxLayout and names the inner layout it already holds.
 */
#include "ui/kit/VBoxLayout.h"

#include <QBoxLayout>

CVBoxLayout::CVBoxLayout(QWidget* parent) : CBoxLayout(2, parent)
{
    boxLayout()->setObjectName(QStringLiteral("VBoxLayout"));
}
