#pragma once

#include "ui/kit/Skin.h"
#include "ui/kit/Widget.h"

#include <QList>

class CHBoxLayout;
class CPushButton;
class CTabItem;
class CVBoxLayout;
class QButtonGroup;

// A horizontal bar of text tabs that behave like radio buttons. When the
// tabs are wider than the bar, arrows at the ends move the strip 10 px per
// click. It holds no pages, only the tabs.
class CTabWidget : public CWidget, public CSkin
{
    Q_OBJECT

public:
    explicit CTabWidget(QWidget* parent = nullptr);

    CTabItem* addItem(const QString& text, int id);
    void setCurrentItem(CTabItem* item);
    void clear();
    void setArrowEnabled(bool enabled);
    void setSpacing(int spacing);
    CTabItem* checkedItem() const;
    QList<CTabItem*> items() const { return m_tabs; }
    CPushButton* leftArrow() const { return m_left; }
    CPushButton* rightArrow() const { return m_right; }
    QWidget* strip() const;
    QWidget* viewport() const;
    void loadSkin() override;

signals:
    void buttonClicked(const QString& itemId);
    void buttonClicked(int id);

public slots:
    void onLBtnClicked();
    void onRBtnClicked();
    bool isMostLeft();
    bool isMostRight();
    void resetItemPos();
    void resetButton();
    void onButtonClicked(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CPushButton* m_left = nullptr;
    CPushButton* m_right = nullptr;
    CHBoxLayout* m_strip = nullptr;
    CVBoxLayout* m_viewport = nullptr;
    QButtonGroup* m_group = nullptr;
    QList<CTabItem*> m_tabs;
    int m_relayoutPending = 0;
};
