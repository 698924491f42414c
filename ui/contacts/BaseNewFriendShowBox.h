#pragma once

#include "ui/contacts/BaseAddressShowBox.h"

class CNewFriendList;

// The "新的好友" pane's skeleton: its list of friend requests and the skin section "CBaseNewFriendShowBox".
class CBaseNewFriendShowBox : public CBaseAddressShowBox
{
    Q_OBJECT

public:
    explicit CBaseNewFriendShowBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    CNewFriendList* list() const { return m_list; }
    void styleItem(CCommonListItem* item) override;

public slots:
    virtual void onAccpetClicked(const QString& id);

protected:
    void loadPaneSkin() override;

    CNewFriendList* m_list = nullptr;
};
