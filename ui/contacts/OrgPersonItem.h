#pragma once

#include "ui/kit/ComplexHeadItem.h"

// A person row of the organisation tree: name, "在线" or "离线", and an
// avatar that is grey while the person is offline. The grey state is kept
// until the row's widgets exist. A row in view is drawn from that state by
// its tree and gets widgets of its own only where it comes alive (the
// pointer over it, a click), so paging through a department of thousands
// builds no row.
class COrgPersonItem : public CComplexHeadItem
{
    Q_OBJECT

public:
    explicit COrgPersonItem(QWidget* parent = nullptr);

    void setOnline(bool online);
    bool isOnline() const { return m_online; }
    bool isHeadGray() const { return !m_online; }

    CCommonListItem* createStamp() const override;
    void dressStamp(CCommonListItem* stamp) override;
    CCommonListItem* unbuiltCopy() const override;

protected:
    void buildContent() override;
    bool drawsFromState() const override;
    bool hasConversationParts() const override { return false; }

private:
    void applyGray();

    bool m_online = false;
};
