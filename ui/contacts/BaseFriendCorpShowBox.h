#pragma once

#include "ui/contacts/BaseAddressShowBox.h"

class CCommonTree;

// The "友好企业" pane's skeleton: its tree of partner companies and their people and the skin section "CBaseFriendCorpShowBox".
class CBaseFriendCorpShowBox : public CBaseAddressShowBox
{
    Q_OBJECT

public:
    explicit CBaseFriendCorpShowBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    CCommonTree* tree() const { return m_tree; }
    void styleItem(CCommonListItem* item) override;

protected:
    void loadPaneSkin() override;
};
