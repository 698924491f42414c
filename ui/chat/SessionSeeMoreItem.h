#pragma once

#include "ui/chat/SessionItem.h"

class CGifControl;
class CLabel;

// What the see-more row shows.
enum SeeMoreState : int {
    SeeMoreLink = 0,
    SeeMoreNothing = 1,
    SeeMoreLoading = 2,
};

// Row 0 of every message view: the "查看更多消息" link or the loading spinner.
class CSessionSeeMoreItem : public CSessionItem
{
    Q_OBJECT

public:
    explicit CSessionSeeMoreItem(QWidget* parent = nullptr, int state = SeeMoreNothing);
    void setState(int state);
    int state() const { return m_state; }
    void setView(CSessionView* view) override;
    // Its fixed height in every state.
    QSize sizeHint() const override;
    CLabel* link() const { return m_link; }
    CGifControl* spinner() const { return m_spinner; }

private:
    CLabel* m_link = nullptr;
    CGifControl* m_spinner = nullptr;
    int m_state = SeeMoreNothing;
};
