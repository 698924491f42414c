#pragma once

#include "ui/contacts/BaseAddressShowBox.h"

class CCommonTree;

// The "通讯录" pane's skeleton: its tree of departments and people and the skin section "CBaseAddressTreeShowBox".
class CBaseAddressTreeShowBox : public CBaseAddressShowBox
{
    Q_OBJECT

public:
    explicit CBaseAddressTreeShowBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    CCommonTree* tree() const { return m_tree; }
    void styleItem(CCommonListItem* item) override;

protected:
    void loadPaneSkin() override;
};
