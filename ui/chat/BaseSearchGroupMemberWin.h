#pragma once

#include "ui/kit/Frame.h"

class CCommonList;
class CCommonListItem;

// The widget half of the mention picker: a frameless, 160-pixel-wide list of
// group members that cannot be dragged or resized.
class CBaseSearchGroupMemberWin : public CFrame
{
    Q_OBJECT

public:
    static constexpr int Width = 160;
    static constexpr int RowHeight = 40;
    static constexpr int MaxRows = 5;

    explicit CBaseSearchGroupMemberWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void loadSkin() override;
    CCommonList* memberList() const { return m_memberList; }
    void initItem(CCommonListItem* item);

public slots:
    virtual void onClickItem(const QString& id);
    virtual void onClickItem(CCommonListItem* item);

private:
    CCommonList* m_memberList = nullptr;
};
