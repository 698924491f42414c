#include "ui/shell/panes/BaseConversationBox.h"

#include "ui/kit/VBoxLayout.h"
#include "ui/shell/panes/ConversationList.h"

CBaseConversationBox::CBaseConversationBox(QWidget* parent, Qt::WindowFlags flags, Placement placement)
    : CBaseContentBox(parent, flags, placement)
{
    // Made inside the list area: moved there finished, its whole tree would
    // be polished again.
    m_list = new CConversationList(listArea());
    replaceMainList(m_list);
    connect(m_list, &CCommonList::currentItemChanged, this, &CBaseConversationBox::onCurrentItemChanged);
    detailArea()->setContentsMargins(0, 0, 1, 1);
}

void CBaseConversationBox::onCurrentItemChanged(const QString&, const QString&)
{
}
