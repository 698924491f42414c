#pragma once

#include "ui/kit/Frame.h"

#include <QCalendarWidget>
#include <QPointer>

class CBaseMsgHistoryShowBox;
class CButtonGroup;
class CCommonListItem;
class CCommonTree;
class CGifControl;
class CHBoxLayout;
class CHistoryFileItem;
class CHistoryView;
class CLabel;
class CLogoWin;
class CPushButton;
class CRadioLabel;
class CSearchBar;
class CVBoxLayout;
class CWidget;
class QLabel;

// The date picker of the history panel: a popup that closes on the first
// day clicked.
class CCalendarWidget : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit CCalendarWidget(QWidget* parent = nullptr);
    // Once shown: grows to hold the whole day grid, six weeks of it.
    void fitDays();

public slots:
    void OnClicked(const QDate& date);
};

// The widget half of the message manager: title bar, the conversation tree
// on the left (180 px) and the history panel on the right.
class CBaseMsgHistoryWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseMsgHistoryWin(QWidget* parent = nullptr);

    void loadSkin() override;
    // Places the panel in the right pane; null is ignored.
    void setShowBox(CBaseMsgHistoryShowBox* box);
    CCommonTree* conversationTree() const { return m_tree; }
    // The width a row of the tree has: the left column less its dividing line.
    int treeRowWidth() const;
    CBaseMsgHistoryShowBox* showBox() const { return m_showBox; }

public slots:
    virtual void onItemClicked(CCommonListItem* item);
    virtual void onItemClicked(const QString& id);

private:
    CWidget* m_titleIcon = nullptr;
    CHBoxLayout* m_titleBar = nullptr;
    CCommonTree* m_tree = nullptr;
    CVBoxLayout* m_leftPane = nullptr;
    CVBoxLayout* m_rightPane = nullptr;
    CBaseMsgHistoryShowBox* m_showBox = nullptr;
};

// The widget half of the history panel: the tabs 消息 / 文件 / 图片, the
// search box, the four lists on stacked pages, the loading and nothing-found
// page, and the paging bar with the calendar button. "showstate" holds the
// display state (HistoryShowState).
class CBaseMsgHistoryShowBox : public CFrame
{
    Q_OBJECT

public:
    enum HistoryShowState {
        ShowList = 0,
        ShowLoading = 1,
        ShowNothing = 2,
        ShowSearch = 3,
        ShowIdle = 4,
    };

    explicit CBaseMsgHistoryShowBox(QWidget* parent = nullptr);

    void onFirstShow() override;
    void loadSkin() override;

    void setShowState(int state);
    int showState() const;
    CHistoryView* currentView() const;
    int selectedTab() const;
    void selectTab(int id);
    QString searchText() const;
    void clearSearchText();
    void setDateText(const QString& text);
    QString dateText() const;
    void setFirstPageEnabled(bool enabled);
    void setPrevPageEnabled(bool enabled);
    void setNextPageEnabled(bool enabled);
    void setLastPageEnabled(bool enabled);

    CHistoryView* messageView() const { return m_messageView; }
    CHistoryView* searchView() const { return m_searchView; }
    CHistoryView* fileView() const { return m_fileView; }
    CHistoryView* imageView() const { return m_imageView; }
    CSearchBar* searchBox() const { return m_searchBox; }
    CPushButton* searchButton() const { return m_searchButton; }
    CPushButton* calendarButton() const { return m_calendarButton; }
    CPushButton* firstButton() const { return m_firstButton; }
    CPushButton* prevButton() const { return m_prevButton; }
    CPushButton* nextButton() const { return m_nextButton; }
    CPushButton* lastButton() const { return m_lastButton; }
    QLabel* statusLabel() const { return m_statusLabel; }
    CHBoxLayout* topBar() const { return m_topBar; }
    CHBoxLayout* bottomBar() const { return m_bottomBar; }
    // The id of the page shown ("0" to "3").
    QString shownPage() const;
    // The picker opened last, while it is open.
    CCalendarWidget* calendar() const { return m_calendar; }

public slots:
    virtual void onTabSelected(int id);
    virtual void onTabSelChanged(int oldId, int newId);
    virtual void goLastPage();
    virtual void goNextPage();
    virtual void goPrePage();
    virtual void goFirstPage();
    virtual void showCalendar();
    virtual void onClickedDate(const QDate& date);
    virtual void onItemContextMenu();
    virtual void onItemClicked(const QString& id);
    virtual void onItemDoubleClicked(const QString& id);
    virtual void onSearchKeyChanged(const QString& text);
    virtual void onSearchBtnClicked();

private:
    CHistoryView* makeList(QWidget* parent);
    CPushButton* pagingButton(const QString& toolTip, QWidget* parent);

    CRadioLabel* m_messageTab = nullptr;
    CRadioLabel* m_fileTab = nullptr;
    CRadioLabel* m_pictureTab = nullptr;
    CButtonGroup* m_tabs = nullptr;
    CSearchBar* m_searchBox = nullptr;
    CPushButton* m_searchButton = nullptr;
    CHBoxLayout* m_topBar = nullptr;
    CHBoxLayout* m_pages = nullptr;
    CHistoryView* m_messageView = nullptr;
    CHistoryView* m_searchView = nullptr;
    CHistoryFileItem* m_fileHeader = nullptr;
    CHistoryView* m_fileView = nullptr;
    CHistoryView* m_imageView = nullptr;
    CGifControl* m_loading = nullptr;
    QLabel* m_statusLabel = nullptr;
    CLogoWin* m_logo = nullptr;
    CHBoxLayout* m_bottomBar = nullptr;
    CPushButton* m_calendarButton = nullptr;
    QLabel* m_dateLabel = nullptr;
    CPushButton* m_firstButton = nullptr;
    CPushButton* m_prevButton = nullptr;
    CPushButton* m_nextButton = nullptr;
    CPushButton* m_lastButton = nullptr;
    QPointer<CCalendarWidget> m_calendar;
};
