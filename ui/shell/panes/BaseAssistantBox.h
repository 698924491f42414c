#pragma once

#include "ui/shell/panes/BaseContentBox.h"

// The work-assistant pane base: the pane base with nothing added.
class CBaseAssistantBox : public CBaseContentBox
{
    Q_OBJECT

public:
    explicit CBaseAssistantBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
        : CBaseContentBox(parent, flags)
    {
    }
};
