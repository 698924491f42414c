#pragma once

#include "ui/kit/Frame.h"

#include <QColor>

class CCommonList;
class CCommonListItem;
class CHBoxLayout;
class CPushButton;
class CSearchBar;

// The widget half of the target picker: a search row (search bar and close
// button) over the list of targets, 315 by 500, not resizable. The behaviour
// half overrides the slots.
class CBaseRelayWin : public CFrame
{
    Q_OBJECT

public:
    static constexpr int WinWidth = 315;
    static constexpr int WinHeight = 500;

    explicit CBaseRelayWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void loadSkin() override;
    QString searchText() const;
    CSearchBar* searchBar() const { return m_searchBar; }
    CPushButton* closeButton() const { return m_closeButton; }
    CCommonList* targetList() const { return m_targetList; }
    QColor rowColor() const { return m_rowColor; }

public slots:
    virtual void onBtnClose();
    virtual void onSearchKeyChanged(const QString& text);
    virtual void onClickItem(CCommonListItem* item);
    virtual void onClickItem(const QString& id);

private:
    CHBoxLayout* m_searchRow = nullptr;
    CSearchBar* m_searchBar = nullptr;
    CPushButton* m_closeButton = nullptr;
    CCommonList* m_targetList = nullptr;
    QColor m_rowColor = Qt::white;
};
