#pragma once

#include "ui/shell/panes/BaseContentBox.h"

class CConversationList;

// The recent-conversation pane base: the pane base whose main list is a
// CConversationList, with a slot for the change of the current row.
class CBaseConversationBox : public CBaseContentBox
{
    Q_OBJECT

public:
    explicit CBaseConversationBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
        Placement placement = Placement::Unsaid);

    CConversationList* conversationList() const { return m_list; }

public slots:
    virtual void onCurrentItemChanged(const QString& current, const QString& previous);

private:
    CConversationList* m_list = nullptr;
};
