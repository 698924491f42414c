#pragma once

#include "ui/kit/CommonList.h"

// The recent-conversation list: a dragged row shows a translucent copy of
// itself, so it can be dropped outside the main window as a split window.
class CConversationList : public CCommonList
{
    Q_OBJECT

public:
    explicit CConversationList(QWidget* parent = nullptr) : CCommonList(parent) {}

    QWidget* createDragItem() override;
};
