#pragma once

#include "extras/windows/WebBrowserPane.h"
#include "ui/kit/Frame.h"

class CCommonList;
class CCommonListItem;
class CCommonTree;
class CHBoxLayout;
class CVBoxLayout;
class CZUBrowserManager;
class QComboBox;
class QWidget;

// The application centre's widgets: the list of applications grouped by
// type on the left, the browser host on the right, and a (hidden) header
// with the organisation selector.
class CBaseApplicationWin : public CFrame
{
    Q_OBJECT

public:
    // channelName: the browser channel the host listens on (empty: the
    // user's default one).
    explicit CBaseApplicationWin(QWidget* parent = nullptr, const QString& channelName = QString());

    CCommonTree* appTree() const { return m_appTree; }
    CHBoxLayout* contentWidget() const { return m_contentRow; }
    CZUBrowserManager* browserManager() const { return m_browserManager; }
    QWidget* listPanel() const { return m_listPanel; }
    QComboBox* selector() const { return m_selector; }
    QWidget* header() const { return m_header; }
    void setSelectorVisible(bool visible);
    bool isSelectorVisible() const;

    // Styles one row, or every row of the tree when none is given.
    void styleTreeItem(CCommonListItem* item = nullptr);

public slots:
    virtual void onCurrentTextChanged(const QString& text);
    virtual void onItemContexMenu();
    virtual void onOpenAppByDefalutBrowser(const QString& id);
    virtual void onAppMenuAction(const QString& id, WebPageAction action);

private:
    void loadSkin();

    CHBoxLayout* m_contentRow = nullptr;
    CCommonList* m_list = nullptr;
    CCommonTree* m_appTree = nullptr;
    QComboBox* m_selector = nullptr;
    QWidget* m_selectorRow = nullptr;
    QWidget* m_listPanel = nullptr;
    CZUBrowserManager* m_browserManager = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_topLine = nullptr;
};
