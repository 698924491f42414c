/*
 * Holds the widgets of a conversation window in one object and hands them out through getters, so
 * that a derived class can fill and restyle them without building any. Four private build
 * functions split the construction by region, each working inside a container passed to it. User
 * actions arrive in virtual slots, and the editor's keys and focus changes have hooks of their
 * own. Apart from the widgets the state is small: the title and its count, a capture flag and a
 * few guarded pointers.
 */
#pragma once

#include "ui/chat/MsgShowWin.h"
#include "ui/kit/CatchScreenOption.h"
#include "ui/kit/VBoxLayout.h"

#include <QPointer>
#include <QString>

// Names alone are enough for these types because the members are pointers and the getters merely
// return them. A source file that calls a method on one has to include that type's own header.
class CBoxLayout;
class CCommonList;
class CHBoxLayout;
class CHeadWidget;
class CLabel;
class CMsgTextEdit;
class CPushButton;
class CSearchBar;
class CSessionView;
class CRemoteDesktopSide;
class CTabWidget;
class CTextEdit;
class CToolLayout;
class CVBoxLayout;
class QCheckBox;
class QFocusEvent;
class QKeyEvent;
class QLabel;
class QPropertyAnimation;

// The widget half of the chat window: top bar with title and tabs, the
// message view, the input area with its tool bar and send button, the group
// side panel and the title drop panel. The behaviour half (CSessionWin)
// derives from it and overrides the slots.
class CBaseSessionWin : public CMsgShowWin
{
    Q_OBJECT

public:
    // Compile-time sizes in pixels, usable without a window. If the side panel is taken out of the
    // default width, 710 - 150 = 560 pixels remain for what stands beside it.
    static constexpr int DefaultWidth = 710;
    static constexpr int DefaultHeight = 600;
    static constexpr int DefaultEditHeight = 117;
    static constexpr int SidePanelWidth = 150;
    static constexpr int DropPanelHeight = 150;

    // While this constructor runs, a virtual call such as loadSkin or updateTitle lands on this
    // class's version, even when a derived window is being created. Set-up that needs an override
    // has to run later, from the derived constructor or after it.
    explicit CBaseSessionWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // Members of this class are destroyed before QWidget's destructor deletes the remaining child
    // widgets. Whatever a child sets off at that late moment must not reach back into these
    // members.
    ~CBaseSessionWin() override;

    void loadSkin() override;
    void setSplit(bool split) override;
    void resetSize() override;
    void setEditHeight(int height) override;
    QString draftText() const override;
    bool isEditFocused() const override;
    // QWidget's show() and hide() both go through setVisible, so this override sees either change,
    // whichever way the caller asks for it.
    void setVisible(bool visible) override;

    virtual void updateTitle();
    virtual void updateBkColor();

    // ---- top bar ----
    void setTitle(const QString& title);
    // Answers from the kept string and not from the label, so the way the label displays the title
    // has no influence on the result.
    QString title() const { return m_titleText; }
    void setTitleCount(int count);
    int titleCount() const { return m_titleCount; }
    CLabel* titleLabel() const { return m_titleLabel; }
    QCheckBox* titleArrow() const { return m_titleArrow; }
    void setTabsVisible(bool visible);
    void setFilePageWidget(QWidget* widget);
    // Held in a QPointer: the result turns null by itself once the page is deleted elsewhere, so
    // test it on each use and don't store it.
    QWidget* filePageWidget() const { return m_filePageWidget; }
    // Whether the chat page, with the editor, is the page shown (not the
    // group's files).
    bool isChatPageShown() const;
    // Puts the keyboard on the page shown: the editor on the chat page,
    // the shared files on the file page; never on a hidden editor.
    void focusShownPage();
    // A part of the side column at the right of the chat page (the file
    // transfers); it shows and hides itself, and the column shows while any
    // of its parts does.
    void setTransferSideWidget(QWidget* widget);
    // The remote-desktop side of a one-to-one conversation, at the top of
    // the same side column; its buttons reach onAcceptRemote, onRefuseRemote
    // and onCancelRemote.
    void setRemoteSide(CRemoteDesktopSide* side);
    // The one column that holds the transfers and the remote-desktop side
    // (null before either came).
    QWidget* sideColumn() const;
    // Starts as null and is a plain pointer, so test it first. It does not clear itself when the
    // object goes away, unlike filePageWidget().
    CRemoteDesktopSide* remoteSide() const { return m_remoteSide; }
    void setTitleArrowChecked(bool checked);
    void setTitleArrowEnabled(bool enabled);
    CTabWidget* tabWidget() const { return m_tabWidget; }
    CPushButton* topAddButton() const { return m_topAddButton; }
    // The avatar of the title's drop panel.
    CHeadWidget* titleHeadWidget() const { return m_headWidget; }
    // CHBoxLayout and CVBoxLayout are widgets that carry a layout, not bare Qt layouts. They can
    // be hidden, sized and styled as a whole, and hiding one hides everything placed in it.
    CHBoxLayout* dropPanel() const { return m_dropPanel; }
    CVBoxLayout* contentColumn() const { return m_contentColumn; }

    // ---- input area ----
    QString editorText() const;
    void setSendEnabled(bool enabled);
    bool isSendEnabled() const;
    // Only stores the flag; no widget is touched here. It starts as false, and code that takes a
    // screenshot has to ask for it through hideWhileCapture().
    void setHideWhileCapture(bool hide) { m_hideWhileCapture = hide; }
    bool hideWhileCapture() const { return m_hideWhileCapture; }
    bool isBurnChecked() const;
    void clearEditor();
    CMsgTextEdit* msgEdit() const { return m_msgEdit; }
    CSessionView* messageView() const { return m_view; }
    CVBoxLayout* editLayout() const { return m_editLayout; }
    CToolLayout* toolLayout() const { return m_toolLayout; }
    CHBoxLayout* sendRow() const { return m_sendRow; }
    CHBoxLayout* noPermissionRow() const { return m_noPermissionRow; }
    QCheckBox* burnCheckBox() const { return m_btnBurn; }
    CPushButton* remoteButton() const { return m_btnRemote; }
    CPushButton* sendButton() const { return m_sendBtn; }
    CPushButton* sendFileButton() const { return m_btnSendFile; }
    CPushButton* shakeButton() const { return m_btnShake; }
    CPushButton* sendImageButton() const { return m_btnSendImage; }
    CPushButton* groupShareButton() const { return m_btnGroupShare; }
    CPushButton* expressionButton() const { return m_btnExpression; }
    CPushButton* catchScreenButton() const { return m_btnCatchScreen; }
    CPushButton* historyButton() const { return m_btnShowHistory; }
    // Converting the QPointer to a raw pointer inline needs the complete type, so
    // CatchScreenOption.h must stay included; a forward declaration would not compile. The result
    // is null while no option window exists.
    CCatchScreenOption* catchOption() const { return m_catchOption; }

    // ---- group side panel ----
    void setGroupNotice(const QString& text);
    void setMemberPanelVisible(bool show);
    CCommonList* memberList() const { return m_memberList; }
    QLabel* memberCountLabel() const { return m_memberCountLabel; }
    CVBoxLayout* sidePanel() const { return m_sidePanel; }
    CVBoxLayout* noticeBox() const { return m_noticeBox; }
    CTextEdit* noticeEdit() const { return m_noticeEdit; }
    CVBoxLayout* memberBox() const { return m_memberBox; }
    CSearchBar* memberSearchBar() const { return m_memberSearchBar; }
    CPushButton* showLeftPanelButton() const { return m_btnShowLeftPanel; }
    CPushButton* hideLeftPanelButton() const { return m_btnHideLeftPanel; }
    CHBoxLayout* sideButtonRow() const { return m_sideButtonRow; }

    // Pictures a drop may put into the editor.
    static bool isImageFile(const QString& path);

public slots:
    // A connection to a virtual slot runs the most derived override, so one connect serves the
    // subclasses too. Connecting the same signal again in a subclass makes the slot run twice. For
    // a state sent by QCheckBox::stateChanged, unchecked is 0 and checked is 2, so compare with
    // Qt::Checked and not with 1.
    virtual void onTiTileCBxSChanged(int state);
    // QAbstractButton::clicked passes false each time for a button that is not checkable, so the
    // argument carries news only for checkable ones.
    virtual void onAddMemberBtnClicked(bool checked);
    virtual void onTitleClicked(int button);
    virtual void onBtnExpressionClicked(bool checked);
    virtual void onFaceSelected();
    virtual void onBtnCatchScreenClicked(bool checked);
    virtual void onOpenCatchScreenOption(bool checked);
    virtual void onCatchScreenOptionChanged(int state);
    virtual void onBtnSendFileClicked(bool checked);
    virtual void onBtnSendImageClicked(bool checked);
    virtual void onBtnGroupShareClicked(bool checked);
    virtual void onBtnShakeClicked(bool checked);
    virtual void onBtnRemoteClicked(bool checked);
    virtual void onAcceptRemote();
    virtual void onRefuseRemote();
    virtual void onCancelRemote();
    virtual void onBtnShowLeftPanelClicked();
    virtual void onBtnHideLeftPanelClicked();
    virtual void onBtnShowHistoryClicked(bool checked);
    virtual void onBtnSendClicked(bool checked);
    virtual void onInsertFile(const QString& path);
    virtual void onEditLayoutHeightChanged(int height);
    // No id comes with this slot, unlike onItemClicked, so an override has to find out by itself
    // which item is meant.
    virtual void onItemContextMenu();
    virtual void onMemberItemContexMenu();
    // The id is all that arrives. An override that needs the message behind it has to look it up
    // by that id.
    virtual void onItemClicked(const QString& id);
    virtual void onItemDoubleClicked(const QString& id);
    virtual void onItemReset(const QString& id);
    virtual void onHeadClicked(const QString& id);
    virtual void onHeadDoubleClicked(const QString& id);
    virtual void onMemberItemDoubleClicked(const QString& id);
    virtual void onSeeMore();
    virtual void onOpenFileBtnClicked(const QString& id);
    virtual void onOpenFileFolderBtnClicked(const QString& id);
    virtual void onReceiveFileBtnClicked(const QString& id);
    virtual void onSaveFileBtnClicked(const QString& id);
    virtual void onCancelFileBtnClicked(const QString& id);
    virtual void onResendFileBtnClicked(const QString& id);
    virtual void onReeditMsg(const QString& id);
    virtual void onFullTextAsked(const QString& id);
    virtual void onTabClicked(int index);
    virtual void onSearInputChanged(const QString& text);
    virtual void onItemBurnTimeOut(const QString& id);

protected:
    virtual bool onEditKeyPress(QKeyEvent* event);
    virtual void onEditFocusIn(QFocusEvent* event);
    virtual void onEditFocusOut(QFocusEvent* event);

    // Qt calls this only for objects on which this window was installed as a filter, and returning
    // true keeps the event from the watched object. Events of no interest belong with the base
    // class.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Works as a pair with dropEvent: Qt delivers a drop only after the drag was accepted, so a
    // kind of data refused here never gets as far as the drop.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Takes the container it fills, as do the input area and the side panel, so those containers
    // must be created before the builders are called.
    void buildTopBar(CVBoxLayout* top);
    // Shows the side column while any of its parts is shown.
    void updateSideColumn();
    void buildInputArea(CVBoxLayout* column);
    void buildSidePanel(CHBoxLayout* chatPage);
    void buildDropPanel(QWidget* parent);
    // The three strings share one type, so a swapped pair compiles without a word. The order is
    // name, tip, image.
    CPushButton* addToolButton(CBoxLayout* row, const QString& name, const QString& tip, const QString& image);
    void setRowBackground(QWidget* widget, const QString& color);
    QString viewBackground() const;

    // These two are the source for title() and titleCount(), which therefore work without any
    // widget.
    QString m_titleText;
    int m_titleCount = 0;
    // The guarded pointer reads null once the animation is deleted, whoever deletes it, so a
    // finished one can't be stopped or restarted by mistake.
    QPointer<QPropertyAnimation> m_dropAnimation;
    QPointer<QWidget> m_filePageWidget;
    bool m_hideWhileCapture = false;
    QPointer<CCatchScreenOption> m_catchOption;
    QPointer<QWidget> m_faceWin;

    // The raw pointers from here on start as null, and the getters return them unchecked. Code
    // that can run before the matching part is built has to test them.
    CVBoxLayout* m_topWidget = nullptr;
    CHBoxLayout* m_topBar = nullptr;
    CLabel* m_titleLabel = nullptr;
    QCheckBox* m_titleArrow = nullptr;
    CTabWidget* m_tabWidget = nullptr;
    CPushButton* m_topAddButton = nullptr;
    QWidget* m_frameTitleBar = nullptr;
    CHBoxLayout* m_bodyRow = nullptr;
    CVBoxLayout* m_contentColumn = nullptr;
    CHBoxLayout* m_chatPage = nullptr;
    CHBoxLayout* m_filePage = nullptr;
    CVBoxLayout* m_contenLayout = nullptr;
    CVBoxLayout* m_sessionViewLy = nullptr;
    CSessionView* m_view = nullptr;

    CVBoxLayout* m_editLayout = nullptr;
    CToolLayout* m_toolLayout = nullptr;
    CMsgTextEdit* m_msgEdit = nullptr;
    CHBoxLayout* m_noPermissionRow = nullptr;
    CHBoxLayout* m_sendRow = nullptr;
    CPushButton* m_sendBtn = nullptr;
    CPushButton* m_btnExpression = nullptr;
    CPushButton* m_btnCatchScreen = nullptr;
    CPushButton* m_btnSwitchCatchMode = nullptr;
    CPushButton* m_btnSendFile = nullptr;
    CPushButton* m_btnSendImage = nullptr;
    CPushButton* m_btnGroupShare = nullptr;
    CPushButton* m_btnShake = nullptr;
    CPushButton* m_btnRemote = nullptr;
    CRemoteDesktopSide* m_remoteSide = nullptr;
    // Created only when a side part needs it, so null is a normal value here and not a sign of
    // failed construction.
    CVBoxLayout* m_sideColumn = nullptr;
    QCheckBox* m_btnBurn = nullptr;
    CPushButton* m_btnShowHistory = nullptr;

    CVBoxLayout* m_sidePanel = nullptr;
    CVBoxLayout* m_noticeBox = nullptr;
    CTextEdit* m_noticeEdit = nullptr;
    CVBoxLayout* m_memberBox = nullptr;
    QLabel* m_memberCountLabel = nullptr;
    CSearchBar* m_memberSearchBar = nullptr;
    CCommonList* m_memberList = nullptr;
    CPushButton* m_btnShowLeftPanel = nullptr;
    CPushButton* m_btnHideLeftPanel = nullptr;
    CHBoxLayout* m_sideButtonRow = nullptr;

    CHBoxLayout* m_dropPanel = nullptr;
    CPushButton* m_addBtn = nullptr;
    CHeadWidget* m_headWidget = nullptr;
};
