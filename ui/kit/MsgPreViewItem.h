#pragma once

#include "ui/kit/ListHeadItem.h"
#include "ui/kit/Skin.h"

class CLabelEx;
class CNewMsgTipBox;

// The 60 px row of the new-message preview window: avatar, name, a second
// line and the unread badge near the right end.
class CMsgPreViewItem : public CListHeadItem, public CSkin
{
    Q_OBJECT

public:
    explicit CMsgPreViewItem(QWidget* parent = nullptr);

    void setSubText(const QString& text) override;
    QString subText() override;
    void setUnreadCount(int count);
    void initItem() override;
    void init() override;
    void loadSkin() override;
    CNewMsgTipBox* badge();
    CLabelEx* subLabel();

protected:
    void buildContent() override;
    void resizeEvent(QResizeEvent* event) override;
    bool hasNameLabel() const override { return true; }

private:
    // The badge ends 5 px before the row's right edge, whatever its width.
    void placeBadge();

    CLabelEx* m_subLabel = nullptr;
    CNewMsgTipBox* m_badge = nullptr;
    QString m_subText;
    int m_unread = 0;
};
