#pragma once

#include "ui/kit/Frame.h"

class CCommonList;
class CPushButton;

// The widget half of the quick-reply pop-up: the phrases, one 25-pixel row
// each, above the "快捷回复设置" button. The width starts at 100 and only
// grows with the phrases; the height is 25 per row plus 27, at most 280.
class CBaseQuickReplyWin : public CFrame
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 25;
    static constexpr int ButtonHeight = 27;
    static constexpr int MaxHeight = 280;
    static constexpr int MaxWidth = 900;

    explicit CBaseQuickReplyWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void loadSkin() override;
    void addItem(int index, const QString& text);
    void appendItem(const QString& text);
    void fitToItems(int textWidth);
    void clearItems();
    int rowCount() const;
    CCommonList* list() const { return m_list; }
    CPushButton* setButton() const { return m_setButton; }

public slots:
    virtual void onBtnSetQuick();
    virtual void onClickItem(const QString& text);

private:
    CCommonList* m_list = nullptr;
    CPushButton* m_setButton = nullptr;
    int m_width = 100;
};
