#pragma once

#include "ui/kit/Frame.h"

class CCommonListItem;
class CCustomTitleBar;
class CFileShareList;
class CGifControl;
class CHBoxLayout;
class CLabelEx;
class CPushButton;
class CSearchBar;
class QLabel;

// The widgets of a group's shared-files window: title bar (own window only),
// tool bar with the file count, search bar and upload button, column header,
// search result line, the file list, the loading animation and the error
// text. The behaviour overrides the virtual slots (CGroupShareWin).
class CBaseGroupShareWin : public CFrame
{
    Q_OBJECT
public:
    enum LoadState
    {
        Loaded = 0,
        LoadFailed = 1,
        Loading = 2,
    };

    // ownWindow: a window of its own (451 x 486) rather than embedded.
    CBaseGroupShareWin(QWidget* parent, bool ownWindow);

    void setLoadState(int state, const QString& text = QString());
    void setBarText(const QString& text);

    CFileShareList* fileList() const { return m_list; }
    CSearchBar* searchBar() const { return m_searchBar; }
    QLabel* countLabel() const;
    QLabel* titleLabel() const;
    QLabel* errorLabel() const;
    QLabel* searchResultLabel() const { return m_searchResultLabel; }
    QWidget* searchResultLine() const { return m_searchResultLine; }
    QWidget* loadingBox() const { return m_loadingBox; }
    CGifControl* loadingAnimation() const { return m_loading; }
    CPushButton* uploadButton() const { return m_uploadButton; }
    CCustomTitleBar* customTitleBar() const { return m_titleBar; }
    bool isOwnWindow() const { return m_ownWindow; }

public slots:
    virtual void onbtnUpload();
    virtual void onbtnDownload(const QString& id);
    virtual void onbtnLook(const QString& id);
    virtual void onbtnPause(const QString& id);
    virtual void onbtnContinue(const QString& id);
    // The row forms answer nothing here: the list reports its buttons by
    // row id.
    virtual void onbtnDownload(CCommonListItem* row);
    virtual void onbtnLook(CCommonListItem* row);
    virtual void onbtnPause(CCommonListItem* row);
    virtual void onRemoveItem(bool checked = false);
    virtual void onOpenFolder(bool checked = false);
    virtual void onSaveTo(bool checked = false);
    virtual void onForward(bool checked = false);
    virtual void onSearInputChanged(const QString& text);
    virtual void onItemDoubleClicked(const QString& id);
    void onItemCount(int count);

protected:
    // A menu for the current row, shown at the cursor.
    virtual void showContextMenu();
    // Called for every local file dropped on the window.
    virtual void uploadFile(const QString& localPath);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_ownWindow;
    CCustomTitleBar* m_titleBar = nullptr;
    CLabelEx* m_titleLabel = nullptr;
    CLabelEx* m_errorLabel = nullptr;
    CHBoxLayout* m_toolBar = nullptr;
    CLabelEx* m_countLabel = nullptr;
    CPushButton* m_uploadButton = nullptr;
    CFileShareList* m_list = nullptr;
    QWidget* m_loadingBox = nullptr;
    CGifControl* m_loading = nullptr;
    QWidget* m_searchResultLine = nullptr;
    QLabel* m_searchResultLabel = nullptr;
    CSearchBar* m_searchBar = nullptr;
};
