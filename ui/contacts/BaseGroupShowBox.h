#pragma once

#include "ui/contacts/BaseAddressShowBox.h"

class CCommonList;

// The "群组" pane's skeleton: its list of groups and the skin section "CBaseGroupShowBox".
class CBaseGroupShowBox : public CBaseAddressShowBox
{
    Q_OBJECT

public:
    explicit CBaseGroupShowBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    CCommonList* list() const { return m_list; }
    void styleItem(CCommonListItem* item) override;

protected:
    void loadPaneSkin() override;

    CCommonList* m_list = nullptr;
};
