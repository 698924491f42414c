#pragma once

#include "ui/kit/ListHeadItem.h"
#include "ui/kit/Skin.h"

class CLabelEx;
class CNewMsgTipBox;
class CPushButton;
class CRedDot;

// The 60 px row of the recent-conversation list: avatar, name with the time
// of the last message, the last message as rich text, mute and pin icons,
// and an unread badge (or a red dot for a muted conversation) on the
// avatar's corner.
class CComplexHeadItem : public CListHeadItem, public CSkin
{
    Q_OBJECT

public:
    explicit CComplexHeadItem(QWidget* parent = nullptr);
    // The floating copy of a row that is dragged out of the list.
    explicit CComplexHeadItem(CComplexHeadItem* other);

    // The setters called while one lives tell the list once, as it goes: a
    // row drawn from its state is drawn again once, not once per setter.
    // A setter given what the row already shows tells nothing.
    class Changes
    {
    public:
        explicit Changes(CComplexHeadItem* row) : m_row(row) { ++m_row->m_holdChanges; }
        ~Changes();
        Changes(const Changes&) = delete;
        Changes& operator=(const Changes&) = delete;

    private:
        CComplexHeadItem* m_row;
    };

    void setText(const QString& text) override;
    // The last-message line is rich text (emoticons); the caller escapes
    // what came from peers. A row without conversation parts shows it as
    // plain text.
    void setSubText(const QString& text) override;
    QString subText() override;
    void setTimeText(const QString& text);
    QString timeText();
    void setTimeVisible(bool visible);
    void setTopVisible(bool visible);
    bool isTopShown() const { return m_topVisible; }
    void setNoDisturb(bool on);
    void setUnreadCount(int count);
    int unreadCount() const { return m_unread; }
    void initItem() override;
    void copyFrom(CCommonListItem* other) override;
    void init() override;
    void loadSkin() override;

    CLabelEx* subLabel();
    CLabelEx* timeLabel();
    CPushButton* noDisturbIcon();
    CPushButton* topIcon();
    CNewMsgTipBox* badge();
    CRedDot* redDot();

    CCommonListItem* createStamp() const override;
    void dressStamp(CCommonListItem* stamp) override;

protected:
    void buildContent() override;
    bool drawsFromState() const override;
    bool hasNameLabel() const override { return true; }
    // Whether the row has the conversation's parts: the time, the mute and
    // pin marks, the unread badge and the red dot. A row class that never
    // shows them (a person of the organisation) builds none: every widget
    // of a row is laid out and styled when the row is built, and a row of
    // fewer widgets holds less. Their setters keep their values all the
    // same, and their getters give null.
    virtual bool hasConversationParts() const { return true; }
    void showSubText(CLabelEx* label, const QString& text) const;
    // Rows lower than the 60 px of the conversation list (a smaller avatar)
    // take the vertical margins of the row's two boxes in: top and bottom
    // of the outer column, top and bottom of the avatar row.
    void setVerticalMargins(int outer, int inner);

private:
    // Tells the list the row's look changed, or notes it while changes are held.
    void changed();

    int m_holdChanges = 0;
    bool m_changedHeld = false;
    QWidget* m_outerBox = nullptr;
    QWidget* m_mainRowBox = nullptr;
    CLabelEx* m_subLabel = nullptr;
    CLabelEx* m_timeLabel = nullptr;
    CPushButton* m_noDisturbIcon = nullptr;
    CPushButton* m_topIcon = nullptr;
    CNewMsgTipBox* m_badge = nullptr;
    CRedDot* m_redDot = nullptr;
    // Kept until the content exists.
    QString m_subText;
    QString m_timeText;
    bool m_timeVisible = true;
    bool m_topVisible = false;
    int m_unread = 0;
};
