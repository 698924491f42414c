/*
 * Builds the drag widget from the pressed row.
 */
#include "ui/shell/panes/ConversationList.h"

#include "ui/kit/ComplexHeadItem.h"

QWidget* CConversationList::createDragItem()
{
    auto* pressed = qobject_cast<CComplexHeadItem*>(pressedItem());
    // The cast also gives null for a row of another class.
    if (!pressed)
        return nullptr;
    auto* copy = new CComplexHeadItem(pressed);
    copy->setWindowOpacity(0.7);
    copy->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    copy->setFixedWidth(220);
    return copy;
}
