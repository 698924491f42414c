#pragma once

#include "ui/kit/Frame.h"

class CCommonList;
class CCommonListItem;
class CLabelEx;
class CPushButton;

// The widgets of the new-message pop-up above the tray icon: a title with
// the unread total, one row per conversation, the "忽略全部" button. Its
// height follows the number of rows. CNewMsgPreviewWin adds the behaviour.
class CBaseMessageBoxWin : public CFrame
{
    Q_OBJECT

public:
    static constexpr int WinWidth = 230;
    static constexpr int RowHeight = 60;
    static constexpr int ChromeHeight = 72;

    explicit CBaseMessageBoxWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setTitleCount(int total);
    QString titleText() const;
    CCommonList* list() const { return m_list; }
    CPushButton* ignoreButton() const { return m_ignoreButton; }

public slots:
    virtual void onItemCount(int count);
    virtual void onClickItem(const QString& id);
    virtual void onClickItem(CCommonListItem* item);
    virtual void onBtnIgnore();

protected:
    void loadSkin() override;

private:
    CLabelEx* m_title = nullptr;
    CCommonList* m_list = nullptr;
    CPushButton* m_ignoreButton = nullptr;
};
