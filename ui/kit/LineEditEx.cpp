/*
 * Adds a slot that brings a title field's cursor back to the start.
 */
#include "ui/kit/LineEditEx.h"

CLineEditEx::CLineEditEx() : CLineEdit(nullptr) {}

void CLineEditEx::onEditTitle()
{
    setCursorPosition(0);
}
