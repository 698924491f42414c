/*
 * Declares a list row that keeps its state in plain fields and holds its optional parts as
 * pointers that start null. The row is driven from two sides: through the overrides of
 * CListHeadItem, and by the skin manager through loadSkin(), because the CSkin base registers the
 * row for as long as it lives. What the user does leaves the row as signals that carry a state, an
 * id or the item itself.
 */
#pragma once

#include "ui/kit/ListHeadItem.h"
#include "ui/kit/Skin.h"

#include <QPointer>

class CCheckBox;
class CHBoxLayout;
class CLabelEx;
class CNewMsgTipBox;
class CPushButton;
class CRedDot;
class CVBoxLayout;

// The 50 px row of one contact, group or fixed entry: avatar, name, an
// optional grey second line, and optional check box, delete and accept
// buttons; a red dot and an unread badge on the avatar's corner.
class CSimpleHeadItem : public CListHeadItem, public CSkin
{
    Q_OBJECT

public:
    explicit CSimpleHeadItem(QWidget* parent = nullptr);

    void setText(const QString& text) override;
    void setSubText(const QString& text) override;
    QString subText() override;
    void setSubTextVisible(bool visible);
    void setUnreadCount(int count);
    // Answers from the stored number, so it works whether or not a badge has been made.
    int unreadCount() const { return m_unread; }
    void setAccepted(bool accepted);
    void showDelBtn(bool visible, bool keepClicks);
    void setRedDotVisible(bool visible);
    bool isChecked() override;
    bool setChecked(bool checked, bool force) override;
    void setCheckBoxVisible(bool visible) override;
    bool isCheckBoxVisible() override;
    void setCheckBoxEnabled(bool enabled) override;
    bool isCheckBoxEnabled() override;
    void setList(CListWidget* list) override;
    void setSpaceBoxWidth(int width) override;
    QWidget* checkBox() override;
    void initItem() override;
    // Runs again for each skin file opened while the row is alive, so it has to cope with parts
    // that are still null.
    void loadSkin() override;
    void resetTipPos();

    CPushButton* delButton();
    // Whether the delete button is made and not hidden (makes nothing).
    bool isDelButtonShown() const;
    CPushButton* acceptButton();
    CNewMsgTipBox* badge();
    CRedDot* redDot();
    CLabelEx* subLabel();

signals:
    // The three overloads share one name, so a connect by member pointer has to pick one with
    // qOverload.
    void selCboxChanged(int state);
    void selCboxChanged(const QString& id, bool checked);
    void selCboxChanged(CCommonListItem* item);
    void delBtnClicked(const QString& id);
    void accpetBtnClicked(const QString& id);

public slots:
    void onCheckBoxChanged(int state);
    void onDelBtnClicked();
    void onAccpetBtnClicked();
    void onCheBoxClicked(bool checked);
    void onItemClicked(CCommonListItem* item);

protected:
    void buildContent() override;
    bool hasNameLabel() const override { return true; }

private:
    void ensureCheckBox();
    void ensureDelButton();
    void ensureAcceptButton();
    void ensureSubLabel();
    void ensureTips();
    void skinCheckBox();
    void skinDelButton();
    int rightPartIndex(int order) const;

    CHBoxLayout* m_row = nullptr;
    CVBoxLayout* m_column = nullptr;
    CCheckBox* m_checkBox = nullptr;
    CRedDot* m_redDot = nullptr;
    CPushButton* m_delButton = nullptr;
    CPushButton* m_acceptButton = nullptr;
    CLabelEx* m_subLabel = nullptr;
    CNewMsgTipBox* m_badge = nullptr;
    // A QPointer turns null when the list is destroyed, so the row never holds a dangling list.
    QPointer<CListWidget> m_connectedList;
    // Kept until the content exists.
    QString m_subText;
    bool m_subVisible = false;
    int m_unread = 0;
    bool m_boxChecked = false;
    bool m_boxVisible = false;
    bool m_boxEnabled = true;
};
