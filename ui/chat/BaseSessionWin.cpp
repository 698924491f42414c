/*
 * Builds the chat window's widgets and handles their look, layout and focus, leaving what the
 * buttons do to mostly empty slots at the end. The constructor stacks a top bar over two pages,
 * chat and files, of which the tabs show one. The chat page holds the message view, the input area
 * and the side panels. Colours go through setRowBackground, and loadSkin, updateBkColor and
 * setSendEnabled all repaint with it. The skin manager's current group is shared state, so reads
 * from it depend on order. Events of watched widgets pass through eventFilter.
 */
#include "ui/chat/BaseSessionWin.h"

#include "ui/chat/ChatLook.h"
#include "ui/chat/RemoteDesktopSide.h"
#include "ui/chat/FaceManager.h"
#include "ui/chat/FaceWin.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ToolLayout.h"
#include "ui/kit/CatchScreenOption.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/Label.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/TabItem.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/TabWidget.h"
#include "ui/kit/TextEdit.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/kit/CommonListItem.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Opaque white in #aarrggbb form. The input area has this colour while the editor has focus;
// otherwise it takes viewBackground().
constexpr char kWhite[] = "#ffffffff";
// Long enough to read why a picture did not go into the editor.
constexpr int kRefusedPictureTipMs = 5000;

QString rgba(const QString& color)
{
    // Skin colours are #aarrggbb; Qt style sheets read that form too.
    return color;
}

// Tests in screen coordinates. A null widget or one that is not on screen contains no point, so
// callers need no checks of their own.
bool pointIn(const QWidget* widget, const QPoint& global)
{
    return widget && widget->isVisible() && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(global);
}

} // namespace

CBaseSessionWin::CBaseSessionWin(QWidget* parent, Qt::WindowFlags flags) : CMsgShowWin(parent, flags)
{
    resize(DefaultWidth, DefaultHeight);
    setAcceptDrops(true);
    setBorderWidth(8);
    setObjectName(QStringLiteral("CBaseSessionWin"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_topWidget = new CVBoxLayout(this);
    m_topWidget->setObjectName(QStringLiteral("SeesionTopWidget"));
    layout->addWidget(m_topWidget);
    buildTopBar(m_topWidget);

    m_bodyRow = new CHBoxLayout(m_topWidget);
    m_bodyRow->setObjectName(QStringLiteral("sessionBodyRow"));
    m_topWidget->addWidget(m_bodyRow, 1);
    m_contentColumn = new CVBoxLayout(m_bodyRow);
    m_contentColumn->setObjectName(QStringLiteral("contentColumn"));
    m_bodyRow->addWidget(m_contentColumn, 1);

    m_chatPage = new CHBoxLayout(m_contentColumn);
    m_chatPage->setObjectName(QStringLiteral("chatPage"));
    // The ids "0" and "1" of the two pages must equal the tab ids from buildTopBar: onTabClicked
    // turns the tab's number into a string and looks the page up by it.
    setIdProperty(m_chatPage, QStringLiteral("0"));
    m_contentColumn->addWidget(m_chatPage, 1);

    m_contenLayout = new CVBoxLayout(m_chatPage);
    m_contenLayout->setObjectName(QStringLiteral("contenLayout"));
    m_chatPage->addWidget(m_contenLayout, 1);
    m_sessionViewLy = new CVBoxLayout(m_contenLayout);
    m_sessionViewLy->setObjectName(QStringLiteral("sessionViewLy"));
    m_contenLayout->addWidget(m_sessionViewLy, 1);
    // The view has to exist before it is connected below, and the editor's tips are shown in it
    // too.
    m_view = new CSessionView(m_sessionViewLy);
    m_sessionViewLy->addWidget(m_view, 1);
    buildInputArea(m_contenLayout);
    m_contenLayout->addSpacing(3);
    buildSidePanel(m_chatPage);

    m_filePage = new CHBoxLayout(m_contentColumn);
    m_filePage->setObjectName(QStringLiteral("filePage"));
    setIdProperty(m_filePage, QStringLiteral("1"));
    // Both pages share one column, so the file page starts hidden, in line with the chat tab being
    // the one checked at first.
    m_filePage->hide();
    m_contentColumn->addWidget(m_filePage, 1);

    // The drop panel is a child of this column but is put in no layout. It floats over the
    // content, and its geometry is set by hand when it is built, on resize and by the animation.
    buildDropPanel(m_contenLayout);

    // The view reports clicks, file actions and expired messages by signal. The slots connected
    // here are empty in this class, so the window itself does nothing with them.
    connect(m_view, &CSessionView::itemContextMenu, this, &CBaseSessionWin::onItemContextMenu);
    connect(m_view, &CSessionView::itemClicked, this, &CBaseSessionWin::onItemClicked);
    connect(m_view, &CSessionView::itemDoubleClicked, this, &CBaseSessionWin::onItemDoubleClicked);
    connect(m_view, &CSessionView::itemReset, this, &CBaseSessionWin::onItemReset);
    connect(m_view, &CSessionView::headClicked, this, &CBaseSessionWin::onHeadClicked);
    connect(m_view, &CSessionView::headDoubleClicked, this, &CBaseSessionWin::onHeadDoubleClicked);
    connect(m_view, &CSessionView::seeMore, this, &CBaseSessionWin::onSeeMore);
    connect(m_view, &CSessionView::openFile, this, &CBaseSessionWin::onOpenFileBtnClicked);
    connect(m_view, &CSessionView::openFolder, this, &CBaseSessionWin::onOpenFileFolderBtnClicked);
    connect(m_view, &CSessionView::receiveFile, this, &CBaseSessionWin::onReceiveFileBtnClicked);
    connect(m_view, &CSessionView::saveFile, this, &CBaseSessionWin::onSaveFileBtnClicked);
    connect(m_view, &CSessionView::cancelFile, this, &CBaseSessionWin::onCancelFileBtnClicked);
    connect(m_view, &CSessionView::resendFile, this, &CBaseSessionWin::onResendFileBtnClicked);
    connect(m_view, &CSessionView::reeditMsg, this, &CBaseSessionWin::onReeditMsg);
    connect(m_view, &CSessionView::fullTextAsked, this, &CBaseSessionWin::onFullTextAsked);
    connect(m_view, &CSessionView::burnTimeOut, this, &CBaseSessionWin::onItemBurnTimeOut);
    setSessionView(m_view);
    // The selector asks for the class and the object name, which keeps the background off the
    // child widgets. If the object name is changed, this rule and those in loadSkin stop matching.
    setStyleSheet(QStringLiteral("CBaseSessionWin#CBaseSessionWin { background: %1; }").arg(kWhite));
}

CBaseSessionWin::~CBaseSessionWin() = default;

// Fills the bar from left to right: title, arrow, a stretch, the tabs, the buttons and the
// window's own title bar. The stretch pushes what follows it to the right edge.
void CBaseSessionWin::buildTopBar(CVBoxLayout* top)
{
    m_topBar = new CHBoxLayout(top);
    m_topBar->setObjectName(QStringLiteral("topBar"));
    m_topBar->setFixedHeight(42);
    m_topBar->setSpacing(10);
    top->addWidget(m_topBar);
    m_topBar->addSpacing(10);

    m_titleLabel = new CLabel(m_topBar);
    m_titleLabel->setObjectName(QStringLiteral("sessionTitle"));
    m_titleLabel->setCursor(Qt::PointingHandCursor);
    // With this policy Qt passes a context menu request on to the parent instead of opening the
    // label's own menu.
    m_titleLabel->setContextMenuPolicy(Qt::NoContextMenu);
    m_titleLabel->setKeepClicks(true);
    ChatLook::setFont(m_titleLabel, 16, QColor(0x29, 0x29, 0x29));
    m_topBar->addWidget(m_titleLabel, 0, Qt::AlignCenter);
    connect(m_titleLabel, qOverload<int>(&CLabel::clicked), this, &CBaseSessionWin::onTitleClicked);
    m_topBar->addSpacing(5);

    m_titleArrow = new QCheckBox(m_topBar);
    m_titleArrow->setObjectName(QStringLiteral("m_titleCbx"));
    m_titleArrow->setFixedSize(11, 7);
    // Drops the panel down from the title.
    m_titleArrow->setAccessibleName(QStringLiteral("展开"));
    m_titleArrow->setCursor(Qt::PointingHandCursor);
    // A mouse control, as the tool buttons are: 11 x 7 pixels show no focus,
    // and a keyboard left on it would take what is typed nowhere.
    m_titleArrow->setFocusPolicy(Qt::NoFocus);
    m_titleArrow->hide();
    m_topBar->addWidget(m_titleArrow, 0, Qt::AlignVCenter);
    // Every change of the arrow's state, by mouse or by setChecked, slides the drop panel through
    // this slot. Code that wants the panel open or shut just sets the arrow.
    connect(m_titleArrow, &QCheckBox::stateChanged, this, &CBaseSessionWin::onTiTileCBxSChanged);
    m_topBar->addStretch(1);

    auto* tabColumn = new CVBoxLayout(m_topBar);
    tabColumn->addStretch();
    m_tabWidget = new CTabWidget(tabColumn);
    m_tabWidget->setFixedSize(80, 30);
    m_tabWidget->setSpacing(10);
    m_tabWidget->setArrowEnabled(false);
    // The id is both the number the tab reports and the id of its page, so a new tab needs a page
    // with the same id.
    const struct {
        int id;
        const char* text;
        const char* tip;
    } tabs[] = {{0, "聊天", "打开聊天页面"}, {1, "文件", "查看群共享文件"}};
    for (const auto& tab : tabs) {
        CTabItem* item = m_tabWidget->addItem(QString::fromUtf8(tab.text), tab.id);
        item->setToolTip(QString::fromUtf8(tab.tip));
        item->setContentsMargins(0, 0, 0, 0);
        // A tab's text is not for selecting: no caret, no copy menu.
        item->setTextInteractionFlags(Qt::LinksAccessibleByMouse); // a plain label's
        item->setTextContextMenuPolicy(Qt::NoContextMenu);
        item->setCheckHoverEnabled(true);
        item->setFontSize(16);
        item->setBottomLineHeight(3);
        item->setUnderLineHeight(6);
        item->setShowUnderLineOnlyChecked(true);
        item->setUnderLineColor(QColor(0x00, 0xa9, 0xfe));
        item->setCheckedTextColor(QColor(0x29, 0x29, 0x29));
        item->setTextColor(QColor(0x76, 0x76, 0x76));
        item->setChecked(tab.id == 0);
    }
    tabColumn->addWidget(m_tabWidget);
    m_topBar->addWidget(tabColumn);
    connect(m_tabWidget, qOverload<int>(&CTabWidget::buttonClicked), this, &CBaseSessionWin::onTabClicked);

    auto* buttons = new CHBoxLayout(m_topBar);
    buttons->setSpacing(10);
    m_topAddButton = new CPushButton(buttons);
    m_topAddButton->setObjectName(QStringLiteral("topAddButton"));
    m_topAddButton->setToolTip(QStringLiteral("发起多人聊天"));
    buttons->addWidget(m_topAddButton, 0, Qt::AlignVCenter);
    connect(m_topAddButton, &QPushButton::clicked, this, &CBaseSessionWin::onAddMemberBtnClicked);

    // Holds the two buttons that unfold and fold the side panel. Both start hidden;
    // setMemberPanelVisible brings up the folding one together with the panel.
    m_sideButtonRow = new CHBoxLayout(buttons);
    m_sideButtonRow->setObjectName(QStringLiteral("sideButtonRow"));
    m_btnShowLeftPanel = new CPushButton(m_sideButtonRow);
    m_btnShowLeftPanel->setObjectName(QStringLiteral("btnShowLeftPanel"));
    m_btnShowLeftPanel->setToolTip(QStringLiteral("显示侧边"));
    m_btnShowLeftPanel->hide();
    m_btnHideLeftPanel = new CPushButton(m_sideButtonRow);
    m_btnHideLeftPanel->setObjectName(QStringLiteral("btnHideLeftPanel"));
    m_btnHideLeftPanel->setToolTip(QStringLiteral("隐藏侧边"));
    m_btnHideLeftPanel->hide();
    m_sideButtonRow->addWidget(m_btnShowLeftPanel);
    m_sideButtonRow->addWidget(m_btnHideLeftPanel);
    connect(m_btnShowLeftPanel, &QPushButton::clicked, this, &CBaseSessionWin::onBtnShowLeftPanelClicked);
    connect(m_btnHideLeftPanel, &QPushButton::clicked, this, &CBaseSessionWin::onBtnHideLeftPanelClicked);
    buttons->addWidget(m_sideButtonRow, 0, Qt::AlignVCenter);
    buttons->addSpacing(5);
    m_topBar->addWidget(buttons);

    // The result must not be null, because it is used without a check below; just the top button
    // depends on the bar being a CCustomTitleBar. The bar stays hidden until setSplit(true) shows
    // it.
    m_frameTitleBar = createTitleBar();
    if (auto* bar = qobject_cast<CCustomTitleBar*>(m_frameTitleBar))
        bar->setTopBtnVisible(true);
    m_frameTitleBar->setFixedWidth(100);
    m_frameTitleBar->hide();
    m_topBar->addWidget(m_frameTitleBar, 0, Qt::AlignTop);
    setTitleBar(m_frameTitleBar);
}

// Makes an 18 x 18 picture button and appends it to the row. The image name is kept in the
// "skinImage" property, from which loadSkin builds the paths of the pictures for most buttons; it
// also resizes the button to its normal picture if that loads.
CPushButton* CBaseSessionWin::addToolButton(CBoxLayout* row, const QString& name, const QString& tip,
                                            const QString& image)
{
    auto* button = new CPushButton(row);
    button->setObjectName(name);
    button->setFixedSize(18, 18);
    // Without focus of its own, a click on the button leaves the keyboard in the editor.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    if (!tip.isEmpty()) {
        // A picture-only button: its tip is what it is called.
        button->setToolTip(tip);
        button->setAccessibleName(tip);
    }
    button->setProperty("skinImage", image);
    row->addWidget(button);
    return button;
}

// Makes two neighbours in the column: a box with the tool row and the editor, and below it the row
// with the send button. The send row lies outside the box, so setEditHeight changes the box and
// leaves the send row at 30 px.
void CBaseSessionWin::buildInputArea(CVBoxLayout* column)
{
    m_editLayout = new CVBoxLayout(column);
    m_editLayout->setObjectName(QStringLiteral("editLayout"));
    m_editLayout->setFixedHeight(DefaultEditHeight);
    column->addWidget(m_editLayout);

    m_toolLayout = new CToolLayout(m_editLayout);
    m_toolLayout->setObjectName(QStringLiteral("toolLayou"));
    m_toolLayout->setFixedHeight(35);
    m_toolLayout->boxLayout()->setContentsMargins(10, 12, 0, 5);
    m_toolLayout->setSpacing(10);
    // The tool row works on the editor box as its target and reports a changed height through
    // objHeightChanged.
    m_toolLayout->setTarget(m_editLayout);
    connect(m_toolLayout, &CToolLayout::objHeightChanged, this, &CBaseSessionWin::onEditLayoutHeightChanged);
    m_editLayout->addWidget(m_toolLayout);

    m_btnExpression = addToolButton(m_toolLayout, QStringLiteral("btnExpression"), QStringLiteral("表情"),
                                    QStringLiteral("btn_con_emoji"));
    auto* catchRow = new CHBoxLayout(m_toolLayout);
    catchRow->setFixedHeight(18);
    m_btnCatchScreen = addToolButton(catchRow, QStringLiteral("btnCatchScreen"), QStringLiteral("截图"),
                                     QStringLiteral("btn_con_cut"));
    m_btnSwitchCatchMode = addToolButton(catchRow, QStringLiteral("btnSwitchCatchMode"), QString(),
                                         QStringLiteral("switchCatchmode"));
    // Overrides the 18 x 18 that addToolButton gave it. The button was made without a tip, so its
    // accessible name has to be set separately as well.
    m_btnSwitchCatchMode->setFixedSize(5, 3);
    m_btnSwitchCatchMode->setAccessibleName(QStringLiteral("截图选项"));
    m_toolLayout->addWidget(catchRow);
    m_btnSendFile = addToolButton(m_toolLayout, QStringLiteral("btnSendFile"), QStringLiteral("发送文件"),
                                  QStringLiteral("btn_con_copy"));
    m_btnSendImage = addToolButton(m_toolLayout, QStringLiteral("btnSendImage"), QStringLiteral("发送图片"),
                                   QStringLiteral("btn_send_image"));
    m_btnGroupShare = addToolButton(m_toolLayout, QStringLiteral("btnGroupShare"), QStringLiteral("群组共享"),
                                    QStringLiteral("groupshare"));
    m_btnGroupShare->hide();
    m_btnShake = addToolButton(m_toolLayout, QStringLiteral("btnShake"), QStringLiteral("向好友发送抖动"),
                               QStringLiteral("btn_con_shake"));
    m_btnRemote = addToolButton(m_toolLayout, QStringLiteral("btnRemote"), QStringLiteral("请求远程控制对方电脑"),
                                QStringLiteral("btn_con_remote"));
    // A check box, unlike its neighbours, because it keeps a state: isBurnChecked() reads it when
    // needed and no signal is connected here. It is therefore missing from the tool list in
    // loadSkin and has a style sheet of its own.
    m_btnBurn = new QCheckBox(m_toolLayout);
    m_btnBurn->setObjectName(QStringLiteral("btnBurn"));
    m_btnBurn->setToolTip(QStringLiteral("阅后即焚"));
    m_btnBurn->setAccessibleName(m_btnBurn->toolTip());
    m_btnBurn->setFixedSize(18, 18);
    m_btnBurn->setFocusPolicy(Qt::NoFocus);
    m_btnBurn->setCursor(Qt::PointingHandCursor);
    m_toolLayout->addWidget(m_btnBurn);
    m_toolLayout->addStretch();
    m_btnShowHistory = new CPushButton(m_toolLayout);
    m_btnShowHistory->setObjectName(QStringLiteral("btnShowHistory"));
    m_btnShowHistory->setToolTip(QStringLiteral("显示消息记录"));
    m_btnShowHistory->setAccessibleName(m_btnShowHistory->toolTip());
    m_btnShowHistory->setFixedSize(18, 18);
    m_btnShowHistory->setProperty("skinImage", QStringLiteral("btn_con_history"));
    m_toolLayout->addWidget(m_btnShowHistory, 0, Qt::AlignRight);
    m_toolLayout->addSpacing(5);

    connect(m_btnExpression, &QPushButton::clicked, this, &CBaseSessionWin::onBtnExpressionClicked);
    connect(m_btnCatchScreen, &QPushButton::clicked, this, &CBaseSessionWin::onBtnCatchScreenClicked);
    connect(m_btnSwitchCatchMode, &QPushButton::clicked, this, &CBaseSessionWin::onOpenCatchScreenOption);
    connect(m_btnSendFile, &QPushButton::clicked, this, &CBaseSessionWin::onBtnSendFileClicked);
    connect(m_btnSendImage, &QPushButton::clicked, this, &CBaseSessionWin::onBtnSendImageClicked);
    connect(m_btnGroupShare, &QPushButton::clicked, this, &CBaseSessionWin::onBtnGroupShareClicked);
    connect(m_btnShake, &QPushButton::clicked, this, &CBaseSessionWin::onBtnShakeClicked);
    connect(m_btnRemote, &QPushButton::clicked, this, &CBaseSessionWin::onBtnRemoteClicked);
    connect(m_btnShowHistory, &QPushButton::clicked, this, &CBaseSessionWin::onBtnShowHistoryClicked);

    m_msgEdit = new CMsgTextEdit(m_editLayout);
    m_msgEdit->setObjectName(QStringLiteral("msgEdit"));
    // With drops off in the editor, Qt offers a drag to the window around it, whose dropEvent
    // sorts pictures from other files.
    m_msgEdit->setAcceptDrops(false);
    m_msgEdit->verticalScrollBar()->setStyleSheet(CSkinManager::verticalScrollBarStyle());
    ChatLook::setFont(m_msgEdit, 14);
    m_msgEdit->setFrameShape(QFrame::NoFrame);
    m_editLayout->addWidget(m_msgEdit, 1);
    connect(m_msgEdit, &CMsgTextEdit::insertFile, this, &CBaseSessionWin::onInsertFile);
    // The editor reports what it left out by signal, and the reason appears in the message view
    // for five seconds. The lambda reads m_view when the signal comes, not when it is connected.
    connect(m_msgEdit, &CMsgTextEdit::pictureTooLarge, this,
            [this] { m_view->showBottomTip(pictureTooLargeText(), kRefusedPictureTipMs); });
    connect(m_msgEdit, &CMsgTextEdit::textCut, this,
            [this] { m_view->showBottomTip(textCutText(), kRefusedPictureTipMs); });
    connect(m_msgEdit, &CMsgTextEdit::pastedPictureLeftOut, this,
            [this] { m_view->showBottomTip(pastedPictureLeftOutText(), kRefusedPictureTipMs); });

    // Takes the editor's place when sending is not allowed. Both have the same stretch in the box,
    // and setSendEnabled shows one and hides the other.
    m_noPermissionRow = new CHBoxLayout(m_editLayout);
    m_noPermissionRow->setObjectName(QStringLiteral("noPermissionRow"));
    auto* noPermission = new QLabel(QStringLiteral("您无权限向当前用户发送消息"), m_noPermissionRow);
    ChatLook::setFont(noPermission, 14, QColor(0x60, 0x60, 0x60));
    m_noPermissionRow->addWidget(noPermission, 1, Qt::AlignCenter);
    m_noPermissionRow->hide();
    m_editLayout->addWidget(m_noPermissionRow, 1);

    m_sendRow = new CHBoxLayout(column);
    m_sendRow->setObjectName(QStringLiteral("sendRow"));
    m_sendRow->setFixedHeight(30);
    m_sendRow->addStretch();
    m_sendBtn = new CPushButton(QStringLiteral("发送(S)"), m_sendRow);
    m_sendBtn->setObjectName(QStringLiteral("sendBtn"));
    m_sendBtn->setFixedSize(87, 30);
    m_sendBtn->setKeepClicks(true);
    m_sendRow->addWidget(m_sendBtn);
    m_sendRow->addSpacing(5);
    column->addWidget(m_sendRow);
    connect(m_sendBtn, &QPushButton::clicked, this, &CBaseSessionWin::onBtnSendClicked);
}

// Builds the panel to the right of the messages: the group notice on top and the member list below
// it. The panel and both boxes start hidden and are shown separately, so a notice appears once its
// box has text and the panel itself is open.
void CBaseSessionWin::buildSidePanel(CHBoxLayout* chatPage)
{
    m_sidePanel = new CVBoxLayout(chatPage);
    m_sidePanel->setObjectName(QStringLiteral("sidePanel"));
    m_sidePanel->setFixedWidth(SidePanelWidth);
    // The 1 px on the left leaves room for the dividing line that loadSkin draws as the panel's
    // left border.
    m_sidePanel->boxLayout()->setContentsMargins(1, 0, 0, 0);
    m_sidePanel->hide();
    chatPage->addWidget(m_sidePanel);

    m_noticeBox = new CVBoxLayout(m_sidePanel);
    m_noticeBox->setObjectName(QStringLiteral("noticeBox"));
    // The fixed parts take 12 + 16 + 10 + 22 + 1 = 61 px, which leaves at most 52 px of the 113
    // for the text. A change to one of them changes how many lines fit.
    m_noticeBox->setFixedHeight(113);
    m_noticeBox->hide();
    m_noticeBox->addSpacing(12);
    auto* noticeTitleRow = new CHBoxLayout(m_noticeBox);
    noticeTitleRow->setFixedHeight(16);
    noticeTitleRow->addSpacing(10);
    auto* noticeTitle = new QLabel(QStringLiteral("群公告:"), noticeTitleRow);
    ChatLook::setFont(noticeTitle, 14);
    noticeTitleRow->addWidget(noticeTitle);
    m_noticeBox->addWidget(noticeTitleRow);
    m_noticeBox->addSpacing(10);
    auto* noticeRow = new CHBoxLayout(m_noticeBox);
    noticeRow->addSpacing(7);
    m_noticeEdit = new CTextEdit();
    m_noticeEdit->setParent(noticeRow);
    m_noticeEdit->setObjectName(QStringLiteral("noticeEdit"));
    m_noticeEdit->setReadOnly(true);
    m_noticeEdit->setAcceptDrops(false);
    m_noticeEdit->setAcceptRichText(false);
    m_noticeEdit->setFrameShape(QFrame::NoFrame);
    // No margin around the text, so three lines fit without a scroll bar.
    m_noticeEdit->document()->setDocumentMargin(0);
    m_noticeEdit->verticalScrollBar()->setStyleSheet(CSkinManager::verticalScrollBarStyle());
    ChatLook::setFont(m_noticeEdit, 12, QColor(0x76, 0x76, 0x76));
    noticeRow->addWidget(m_noticeEdit, 1);
    m_noticeBox->addWidget(noticeRow, 1);
    m_noticeBox->addSpacing(22);
    auto* separator = new CHBoxLayout(m_noticeBox);
    separator->setObjectName(QStringLiteral("noticeSeparator"));
    separator->setFixedHeight(1);
    m_noticeBox->addWidget(separator);
    m_sidePanel->addWidget(m_noticeBox);

    m_memberBox = new CVBoxLayout(m_sidePanel);
    m_memberBox->setObjectName(QStringLiteral("memberBox"));
    m_memberBox->setFixedWidth(SidePanelWidth);
    m_memberBox->hide();
    m_memberBox->addSpacing(10);
    auto* countRow = new CHBoxLayout(m_memberBox);
    countRow->addSpacing(10);
    m_memberCountLabel = new QLabel(QStringLiteral("群成员(0)"), countRow);
    ChatLook::setFont(m_memberCountLabel, 14);
    countRow->addWidget(m_memberCountLabel);
    m_memberBox->addWidget(countRow);
    m_memberBox->addSpacing(5);
    auto* searchRow = new CHBoxLayout(m_memberBox);
    searchRow->setFixedHeight(24);
    searchRow->addSpacing(6);
    m_memberSearchBar = new CSearchBar(searchRow);
    m_memberSearchBar->setFixedHeight(24);
    searchRow->addWidget(m_memberSearchBar, 1);
    searchRow->addSpacing(6);
    m_memberBox->addWidget(searchRow);
    // Each change of the search text filters the member list at once, through onSearInputChanged.
    connect(m_memberSearchBar, &CEditBox::textChanged, this, &CBaseSessionWin::onSearInputChanged);
    m_memberBox->addSpacing(10);
    m_memberList = new CCommonList(m_memberBox);
    m_memberList->setObjectName(QStringLiteral("memberList"));
    m_memberBox->addWidget(m_memberList, 1);
    connect(m_memberList, &CCommonList::itemContextMenu, this, &CBaseSessionWin::onMemberItemContexMenu);
    connect(m_memberList, qOverload<const QString&>(&CCommonList::itemDoubleClicked), this,
            &CBaseSessionWin::onMemberItemDoubleClicked);
    // The stretch gives the member list the height the notice leaves, or the whole panel when
    // there is no notice.
    m_sidePanel->addWidget(m_memberBox, 1);
}

void CBaseSessionWin::buildDropPanel(QWidget* parent)
{
    m_dropPanel = new CHBoxLayout(parent);
    m_dropPanel->setObjectName(QStringLiteral("dropPanel"));
    m_dropPanel->setFixedHeight(DropPanelHeight);
    // The negative y puts the panel just above its parent's top edge, where the parent clips it.
    // onTiTileCBxSChanged slides it down to y = 0.
    m_dropPanel->setGeometry(0, -DropPanelHeight, width() - 20, DropPanelHeight);
    m_dropPanel->addSpacing(20);
    m_addBtn = new CPushButton(m_dropPanel);
    m_addBtn->setObjectName(QStringLiteral("addBtn"));
    m_addBtn->setFixedSize(52, 52);
    // Does what the title's add button does, and is called so.
    m_addBtn->setAccessibleName(QStringLiteral("发起多人聊天"));
    m_addBtn->setCursor(Qt::PointingHandCursor);
    m_dropPanel->addWidget(m_addBtn);
    connect(m_addBtn, &QPushButton::clicked, this, &CBaseSessionWin::onAddMemberBtnClicked);
    m_dropPanel->addSpacing(20);
    m_headWidget = new CHeadWidget(m_dropPanel);
    m_headWidget->setHead(CSkinManager::instance() ? CSkinManager::instance()->userHeadPath() : QString(),
                          QStringLiteral("://Image/heads/140mask.png"), QSize(62, 62));
    m_dropPanel->addWidget(m_headWidget);
    // Uses the same slot as the heads in the message view, so an override of the slot gets the
    // clicks of both.
    connect(m_headWidget, qOverload<const QString&>(&CHeadButton::headClicked), this, &CBaseSessionWin::onHeadClicked);
    m_dropPanel->addStretch();
    m_dropPanel->setStyleSheet(
        QStringLiteral("#dropPanel { background: %1; border-bottom: 1px solid #ffD3D3D3; }").arg(kWhite));
}

// ---- look ----

QString CBaseSessionWin::viewBackground() const
{
    CSkinManager* skin = CSkinManager::instance();
    if (!skin)
        return QStringLiteral("#fff5f5f5");
    // The group stays set after the call. A caller that reads another group, as loadSkin does with
    // "public", has to finish reading before it calls this method.
    skin->setGroup(QStringLiteral("CBaseSessionWin"));
    const QString color = skin->value(QStringLiteral("ListViewBkColor"));
    return color.isEmpty() ? QStringLiteral("#fff5f5f5") : color;
}

// Gives one widget a background without passing it on to its children, by using a sheet that
// selects the widget's object name. A widget without a name gets one made from its address, "row"
// plus the hexadecimal digits, which differs between widgets that exist at the same time.
void CBaseSessionWin::setRowBackground(QWidget* widget, const QString& color)
{
    if (!widget)
        return;
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("row%1").arg(reinterpret_cast<quintptr>(widget), 0, 16));
    QString sheet = QStringLiteral("#%1 { background: %2; }").arg(widget->objectName(), rgba(color));
    widget->setProperty("rowBackground", color);
    const QString extra = widget->property("extraSheet").toString();
    // setStyleSheet replaces the whole sheet, so a border set directly would be lost at the next
    // change of colour. Such rules belong in the "extraSheet" property, which is added again here
    // each time and must be set before the call.
    widget->setStyleSheet(sheet + extra);
}

// Reads the colours and sets the style sheets again from scratch, so it can run as often as
// needed; setSplit calls it because margins, border and corners depend on the split state. Without
// a skin manager it leaves the look as it is.
void CBaseSessionWin::loadSkin()
{
    CSkinManager* skin = CSkinManager::instance();
    if (!skin)
        return;
    // The two border colours come from "public" and must be read before viewBackground() below,
    // which changes the group.
    skin->setGroup(QStringLiteral("public"));
    const QString between = skin->value(QStringLiteral("BorderColorBetweenControl"), QStringLiteral("#ffe3e3e3"));
    const QString subBorder = skin->value(QStringLiteral("SubWindowBorderColor"), QStringLiteral("#ffc8c8c8"));
    const QString viewBk = viewBackground();
    const QString imageDir = skin->imageDir();

    if (isSplit()) {
        m_topWidget->setContentsMargins(2, 2, 2, 2);
        // Above a pixel ratio of 1 the window gets a drawn border, since setSplit adds its shadow
        // just at a ratio of 1 or less. The two conditions belong together.
        const QString border = qApp->devicePixelRatio() > 1 ? QStringLiteral("border: 1px solid %1;").arg(subBorder)
                                                             : QString();
        setStyleSheet(QStringLiteral("CBaseSessionWin#CBaseSessionWin { background: %1; %2 border-radius: %3px; }")
                          .arg(kWhite, border)
                          .arg(skin->winBorderRound()));
    } else {
        m_topWidget->setContentsMargins(0, 0, 0, 0);
        setStyleSheet(QStringLiteral("CBaseSessionWin#CBaseSessionWin { background: %1; }").arg(kWhite));
    }

    // The casts give the list entries one common type, without which the loop could not deduce
    // what it runs over.
    for (QWidget* widget : {static_cast<QWidget*>(m_sessionViewLy), static_cast<QWidget*>(m_contenLayout),
                            static_cast<QWidget*>(m_chatPage), static_cast<QWidget*>(m_contentColumn),
                            static_cast<QWidget*>(m_bodyRow), static_cast<QWidget*>(m_topWidget)})
        setRowBackground(widget, viewBk);
    m_topBar->setProperty("extraSheet",
                          QStringLiteral("#topBar { border-bottom: 1px solid #ffeaeaea; }"));
    setRowBackground(m_topBar, viewBk);
    // The chat/file tabs sit on the top bar: no box of their own around them.
    CStyleManager(m_tabWidget).setBackgroundColor(QColor(viewBk));
    m_view->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: none; }").arg(viewBk));

    m_sidePanel->setProperty("extraSheet", QStringLiteral("#sidePanel { border-left: 1px solid %1; }").arg(between));
    setRowBackground(m_sidePanel, QStringLiteral("#ffeaedf2"));
    setRowBackground(m_noticeBox, kWhite);
    setRowBackground(m_memberBox, kWhite);
    // The line has no member of its own, so it is found by the object name that buildSidePanel
    // gave it.
    if (QWidget* separator = findChild<QWidget*>(QStringLiteral("noticeSeparator")))
        setRowBackground(separator, between);
    m_memberSearchBar->setStyleSheet(QStringLiteral("background: #fff5f5f5;"));
    CListWidget::setWidgetBkColor(m_memberList, QColor(kWhite));
    CListWidget::setItemBkColor(m_memberList, QColor(kWhite));
    CListWidget::setItemHotBkColor(m_memberList, QColor(0xea, 0xed, 0xf2));
    CListWidget::setItemSelectBkColor(m_memberList, QColor(0xff, 0xf1, 0xbd));
    m_noticeEdit->setStyleSheet(QStringLiteral("background: transparent; border: none;"));

    m_titleArrow->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 11px; height: 7px; }"
                                               "QCheckBox::indicator:checked { image: url(%1/public/arrow_up.png); }"
                                               "QCheckBox::indicator:unchecked { image: url(%1/public/arrow_down.png); }")
                                    .arg(imageDir));
    m_addBtn->setStyleSheet(QStringLiteral("QPushButton { border-image: url(%1/public/chat_AddMember.png); }"
                                           "QPushButton:hover { border-image: url(%1/public/chat_AddMember_Hover.png); }")
                                .arg(imageDir));

    // Tool buttons: normal, hover and pressed pictures; most take the size of
    // their normal picture.
    const QList<CPushButton*> tools = {m_btnExpression, m_btnCatchScreen,  m_btnSwitchCatchMode,
                                       m_btnSendFile,   m_btnSendImage,    m_btnGroupShare,
                                       m_btnShake,      m_btnRemote,       m_btnShowHistory,
                                       m_btnShowLeftPanel, m_btnHideLeftPanel, m_topAddButton};
    // Buttons without a branch of their own build three paths from their image name:
    // "btn_con_shake" gives btn_con_shake.png, btn_con_shake_hover.png and
    // btn_con_shake_focus.png. The pictures of the others are named differently. The two side
    // buttons and the top add button have no "skinImage" at all, so they depend on their branches.
    for (CPushButton* button : tools) {
        QString base = button->property("skinImage").toString();
        QString normal, hover, pressed;
        if (button == m_btnSwitchCatchMode) {
            normal = QStringLiteral("/sessionWin/switchCatchmode_nor.png");
            hover = QStringLiteral("/sessionWin/switchCatchmode_hot.png");
            pressed = QStringLiteral("/sessionWin/switchCatchmode_pushdown.png");
        } else if (button == m_btnSendImage) {
            normal = QStringLiteral("/sessionWin/btn_send_image_n.png");
            hover = QStringLiteral("/sessionWin/btn_send_image_h.png");
            pressed = QStringLiteral("/sessionWin/btn_send_image_p.png");
        } else if (button == m_btnGroupShare) {
            normal = QStringLiteral("/sessionWin/groupshare_nor.png");
            hover = QStringLiteral("/sessionWin/groupshare_hot.png");
            pressed = QStringLiteral("/sessionWin/groupshare_push.png");
        } else if (button == m_btnShowLeftPanel || button == m_btnHideLeftPanel) {
            // The two side buttons differ in one letter of the file name: "r" for the one that
            // shows the panel, "l" for the one that hides it.
            const QString side = button == m_btnShowLeftPanel ? QStringLiteral("r") : QStringLiteral("l");
            normal = QStringLiteral("/sessionWin/btn_con_telescopic_%1.png").arg(side);
            hover = QStringLiteral("/sessionWin/btn_con_telescopic_%1_hover.png").arg(side);
            pressed = QStringLiteral("/sessionWin/btn_con_telescopic_%1_focus.png").arg(side);
        } else if (button == m_topAddButton) {
            normal = QStringLiteral("/public/btn_con_add.png");
            hover = QStringLiteral("/public/btn_con_hover.png");
            pressed = QStringLiteral("/public/btn_con_focus.png");
        } else {
            normal = QStringLiteral("/sessionWin/%1.png").arg(base);
            hover = QStringLiteral("/sessionWin/%1_hover.png").arg(base);
            pressed = QStringLiteral("/sessionWin/%1_focus.png").arg(base);
        }
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-image: url(%1%2); }"
                                             "QPushButton:hover { border-image: url(%1%3); }"
                                             "QPushButton:pressed { border-image: url(%1%4); }"
                                             "QPushButton:disabled { border-image: url(%1%2); }")
                                  .arg(imageDir, normal, hover, pressed));
        // A picture that does not load leaves the button's size alone, so it does not shrink to
        // nothing. The group share button keeps its 18 x 18 whatever size its picture has.
        const QPixmap picture(imageDir + normal);
        if (!picture.isNull() && button != m_btnGroupShare)
            button->setFixedSize(picture.size());
    }
    // Keeps the place of the side buttons free while both are hidden, as on the file page, so that
    // the rest of the top bar does not move.
    if (!m_btnShowLeftPanel->size().isEmpty())
        m_sideButtonRow->setMinimumSize(m_btnShowLeftPanel->size());
    m_btnBurn->setStyleSheet(
        QStringLiteral("QCheckBox { color: #ffffff; }"
                       "QCheckBox::indicator { width: 18px; height: 18px; }"
                       "QCheckBox::indicator:checked { image: url(%1/sessionWin/burn_checked.png); }"
                       "QCheckBox::indicator:unchecked { image: url(%1/sessionWin/burn_unchecked_n.png); }"
                       "QCheckBox::indicator:unchecked:hover { image: url(%1/sessionWin/burn_unchecked_h.png); }"
                       "QCheckBox::indicator:unchecked:pressed { image: url(%1/sessionWin/burn_unchecked_p.png); }")
            .arg(imageDir));

    // The box gets its border directly on the last of these lines. The tool row's border is just
    // stored here and takes effect when updateBkColor() at the end calls setRowBackground.
    m_editLayout->setProperty("extraSheet", QStringLiteral("#editLayout { border-top: 1px solid %1; }").arg(between));
    m_toolLayout->setProperty("extraSheet", QStringLiteral("#toolLayou { border-top: 1px solid %1; }").arg(between));
    m_editLayout->setStyleSheet(m_editLayout->property("extraSheet").toString());

    skin->setGroup(QStringLiteral("CBaseSessionWin"));
    const auto sendValue = [skin](const char* key, const char* fallback) {
        const QString value = skin->value(QString::fromLatin1(key));
        return value.isEmpty() ? QString::fromLatin1(fallback) : value;
    };
    // The border width is read as text like the colours, and the sheet adds "px" to it, so a skin
    // must give a bare number.
    m_sendBtn->setStyleSheet(
        QStringLiteral("QPushButton { font: 14px \"%1\"; border-radius: 4px; color: %2; background: %3;"
                       " border: %4px solid %5; }"
                       "QPushButton:hover { color: %6; background: %7; }"
                       "QPushButton:pressed { background: %8; }"
                       "QPushButton:disabled { color: #ffb0b0b0; }")
            .arg(ChatLook::fontFamily(), sendValue("SendBtnNorTextColor", "#ff606060"),
                 sendValue("SendBtnNorBkcolor", "#fff5f5f5"), sendValue("SendBtnBorderSize", "1"),
                 sendValue("SendBtnBorderColor", "#ffe3e3e3"), sendValue("SendBtnHotTextColor", "#ffffffff"),
                 sendValue("SendBtnHotBkcolor", "#ff159deb"), sendValue("SendBtnPressDownbkcolor", "#ff1aabe2")));
    updateBkColor();
}

// Paints the input area white while the editor has focus and in the view's colour otherwise. When
// sending is off the editor is hidden and cannot count as focused, so the view's colour is used,
// and the row with the notice text is painted to match.
void CBaseSessionWin::updateBkColor()
{
    QString color = QString::fromLatin1(kWhite);
    if (!isEditFocused())
        color = viewBackground();
    setRowBackground(m_toolLayout, color);
    setRowBackground(m_sendRow, color);
    m_msgEdit->setStyleSheet(QStringLiteral("CMsgTextEdit { background: %1; border: none; padding-left: 8px; }").arg(color));
    if (!isSendEnabled())
        setRowBackground(m_noPermissionRow, color);
}

// Switches between the standalone and the embedded form of the window. The standalone form gets
// its own title bar, a minimum size of 660 x 554 and rounded corners; the embedded one drops the
// minimum size so that its surroundings decide.
void CBaseSessionWin::setSplit(bool split)
{
    // Goes first, because loadSkin() asks isSplit() to choose margins and border.
    CMsgShowWin::setSplit(split);
    loadSkin();
    m_frameTitleBar->setVisible(split);
    if (split) {
        setMinimumSize(660, 554);
        if (qApp->devicePixelRatio() <= 1)
            initShadow(m_topWidget);
    } else {
        setMinimumSize(0, 0);
        setShadowVisible(false);
    }
    setRoundMask(split);
    updateViewGeometry();
}

void CBaseSessionWin::resetSize()
{
    resize(DefaultWidth, DefaultHeight);
}

void CBaseSessionWin::setEditHeight(int height)
{
    // Zero and negative heights are ignored, so the box keeps the height it had.
    if (height > 0)
        m_editLayout->setFixedHeight(height);
}

QString CBaseSessionWin::draftText() const
{
    return editorText();
}

QString CBaseSessionWin::editorText() const
{
    return m_msgEdit ? m_msgEdit->toPlainText() : QString();
}

// Tests visibility as well as focus, so a hidden editor does not make the input area white.
bool CBaseSessionWin::isEditFocused() const
{
    return m_msgEdit && m_msgEdit->hasFocus() && m_msgEdit->isVisible();
}

void CBaseSessionWin::setVisible(bool visible)
{
    // Folds the drop panel when the window is hidden, so that it is not still open at the next
    // show. A disabled arrow keeps its state.
    if (!visible && m_titleArrow && m_titleArrow->isEnabled())
        m_titleArrow->setChecked(false);
    CMsgShowWin::setVisible(visible);
}

// ---- title ----

void CBaseSessionWin::setTitle(const QString& title)
{
    m_titleText = title;
    updateTitle();
}

void CBaseSessionWin::setTitleCount(int count)
{
    m_titleCount = count;
    updateTitle();
}

// Fits the title into the window width less 216 px: at a width of 600 it has 384 px. With the name
// "Team" and a count of 12, "(12)Team" is elided, the leading "(12)" is removed and the label
// shows "Team(12)". A count of 0 or less shows no number.
void CBaseSessionWin::updateTitle()
{
    // An empty title leaves the label as it was. It also means that the label is not touched
    // before a title has been set.
    if (m_titleText.isEmpty())
        return;
    const QString suffix = m_titleCount > 0 ? QStringLiteral("(%1)").arg(m_titleCount) : QString();
    QFont font = m_titleLabel->font();
    font.setWeight(QFont::Normal);
    const QFontMetrics metrics(font);
    QString text = metrics.elidedText(suffix + m_titleText, Qt::ElideRight, qMax(0, width() - 216));
    // The count goes in front while eliding so it is never cut, then back
    // to the end; only that leading copy is removed (a name may itself hold
    // the same text).
    if (!suffix.isEmpty() && text.startsWith(suffix))
        text = text.mid(suffix.size());
    text = (text + suffix).trimmed();
    m_titleLabel->setText(text);
}

void CBaseSessionWin::setTabsVisible(bool visible)
{
    m_tabWidget->setVisible(visible);
}

// Puts a side part into the one column beside the chat, which is made at the first call; null is
// ignored. The remote assistance part goes to the top and other parts below it, and parts that
// show share the height equally.
void CBaseSessionWin::setTransferSideWidget(QWidget* widget)
{
    if (!widget)
        return;
    if (!m_sideColumn) {
        // One column for every side part, so transfers and remote assistance
        // at once never take two columns of the chat page.
        m_sideColumn = new CVBoxLayout(m_chatPage);
        m_sideColumn->setObjectName(QStringLiteral("sideColumn"));
        m_sideColumn->hide();
        m_chatPage->addWidget(m_sideColumn);
    }
    // Moving into the column hides the widget; it keeps the visibility it chose.
    const bool shown = !widget->isHidden();
    if (qobject_cast<CRemoteDesktopSide*>(widget))
        m_sideColumn->boxLayout()->insertWidget(0, widget, 1);
    else
        m_sideColumn->addWidget(widget, 1);
    widget->setVisible(shown);
    // From here on eventFilter sees the part being shown or hidden and updates the column. The
    // call below covers the state it has now.
    widget->installEventFilter(this);
    updateSideColumn();
}

QWidget* CBaseSessionWin::sideColumn() const
{
    return m_sideColumn;
}

// Shows the column while at least one part wants to be seen and hides it otherwise, so an empty
// column takes no width.
void CBaseSessionWin::updateSideColumn()
{
    if (!m_sideColumn)
        return;
    bool any = false;
    QBoxLayout* parts = m_sideColumn->boxLayout();
    for (int i = 0; i < parts->count(); ++i) {
        // Asks isHidden() and not isVisible(): a part inside a hidden column is not visible even
        // if it wants to be shown, so with isVisible() a hidden column would not come back. Layout
        // entries that are not widgets are skipped.
        if (QWidget* part = parts->itemAt(i)->widget())
            any = any || !part->isHidden();
    }
    m_sideColumn->setVisible(any);
}

void CBaseSessionWin::setRemoteSide(CRemoteDesktopSide* side)
{
    // The first side part stays for good; a later one is ignored, which also keeps the three
    // signals from being connected twice.
    if (!side || m_remoteSide)
        return;
    m_remoteSide = side;
    setTransferSideWidget(side);
    connect(side, &CRemoteDesktopSide::acceptRemote, this, &CBaseSessionWin::onAcceptRemote);
    connect(side, &CRemoteDesktopSide::refuseRemote, this, &CBaseSessionWin::onRefuseRemote);
    connect(side, &CRemoteDesktopSide::cancelRemote, this, &CBaseSessionWin::onCancelRemote);
}

void CBaseSessionWin::setFilePageWidget(QWidget* widget)
{
    if (!widget)
        return;
    // Remembered so that focusShownPage can hand the keyboard to the content instead of the page
    // around it.
    m_filePageWidget = widget;
    m_filePage->addWidget(widget, 1);
    // A window made without parent is hidden by the move; it shows with the page.
    widget->show();
}

void CBaseSessionWin::setTitleArrowChecked(bool checked)
{
    // While the arrow is disabled its state is frozen, and with it the drop panel; the request is
    // dropped, not kept for later.
    if (m_titleArrow->isEnabled())
        m_titleArrow->setChecked(checked);
}

void CBaseSessionWin::setTitleArrowEnabled(bool enabled)
{
    m_titleArrow->setEnabled(enabled);
}

// Slides the drop panel down when the arrow is checked and back up when it is not, in 200 ms. The
// animation is made at the first use and then reused.
void CBaseSessionWin::onTiTileCBxSChanged(int state)
{
    if (!m_dropAnimation)
        m_dropAnimation = new QPropertyAnimation(m_dropPanel, "geometry", this);
    m_dropAnimation->stop();
    m_dropAnimation->setDuration(200);
    // Starts from where the panel is now, so a change of mind halfway turns it around without a
    // jump. It was stopped before, which keeps the old run from moving it further.
    m_dropAnimation->setStartValue(m_dropPanel->geometry());
    const int y = state == Qt::Checked ? 0 : -m_dropPanel->height();
    m_dropAnimation->setEndValue(QRect(0, y, width() - 1, m_dropPanel->height()));
    // The panel lies in no layout and would otherwise slide in underneath the widgets it overlaps.
    m_dropPanel->raise();
    m_dropPanel->show();
    m_dropAnimation->start();
}

// ---- input area ----

void CBaseSessionWin::setSendEnabled(bool enabled)
{
    // This property is the one place where the state is stored. The name is a plain string, so
    // isSendEnabled() must use exactly the same spelling.
    setProperty("SendMsgEanble", enabled);
    const QString color = enabled ? QString::fromLatin1(kWhite) : viewBackground();
    setRowBackground(m_toolLayout, color);
    setRowBackground(m_sendRow, color);
    setRowBackground(m_noPermissionRow, color);
    m_msgEdit->setStyleSheet(QStringLiteral("CMsgTextEdit { background: %1; border: none; padding-left: 8px; }").arg(color));
    // Exactly one of the two is shown: the editor, or the row saying that messages may not be
    // sent.
    m_msgEdit->setVisible(enabled);
    m_noPermissionRow->setVisible(!enabled);
    for (QWidget* widget : {static_cast<QWidget*>(m_btnCatchScreen), static_cast<QWidget*>(m_btnExpression),
                            static_cast<QWidget*>(m_btnSendFile), static_cast<QWidget*>(m_btnGroupShare),
                            static_cast<QWidget*>(m_btnShake), static_cast<QWidget*>(m_sendBtn),
                            static_cast<QWidget*>(m_addBtn)})
        widget->setEnabled(enabled);
    // dropEvent does not ask whether sending is allowed, so drops are turned off here along with
    // the buttons.
    setAcceptDrops(enabled);
}

bool CBaseSessionWin::isSendEnabled() const
{
    // A property that was never set reads as false, so sending counts as disabled until
    // setSendEnabled(true) has been called.
    return property("SendMsgEanble").toBool();
}

bool CBaseSessionWin::isBurnChecked() const
{
    return m_btnBurn->isChecked();
}

void CBaseSessionWin::clearEditor()
{
    m_msgEdit->clear();
}

// Goes by the ending after the last dot, in any case, and does not look at the contents:
// "photo.JPG" is a picture, "photo.jpg.zip" and a name without an ending are not.
bool CBaseSessionWin::isImageFile(const QString& path)
{
    static const QStringList suffixes = {QStringLiteral("jpg"), QStringLiteral("bmp"), QStringLiteral("png"),
                                         QStringLiteral("jpeg"), QStringLiteral("gif")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

// Takes a drag whole or not at all: one folder, missing file or web address among the entries is
// enough to refuse it. Returning without accepting is what refuses the drag.
void CBaseSessionWin::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasFormat(QStringLiteral("text/uri-list")))
        return;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile())
            return;
    }
    event->acceptProposedAction();
}

// Handles the entries in their order. Pictures go straight into the editor and other files to
// onInsertFile; an entry without a local path is skipped. That the paths are files and not folders
// was checked in dragEnterEvent.
void CBaseSessionWin::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data)
        return;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        if (isImageFile(path))
            m_msgEdit->insertImage(path);
        else
            onInsertFile(path);
    }
}

void CBaseSessionWin::onBtnExpressionClicked(bool)
{
    CFaceManager* faces = CFaceManager::instance();
    if (!faces)
        return;
    // The picker belongs to the face manager and is connected once, while m_faceWin is still
    // empty. Connecting at every click would insert a chosen face several times.
    if (!m_faceWin) {
        CFaceWin* picker = faces->faceWin();
        m_faceWin = picker;
        if (picker)
            connect(picker, &CFaceWin::selectFace, this, &CBaseSessionWin::onFaceSelected);
    }
    if (!m_faceWin)
        return;
    // Other windows may be connected to the same picker. Naming the owner at each opening lets
    // onFaceSelected tell whether the choice is meant for this window.
    faces->setPickerOwner(this);
    m_faceWin->show();
    // Above and to the left of the button's own screen position.
    const QPoint g = m_btnExpression->mapToGlobal(QPoint(0, 0));
    // With the button at (400, 700) and a picker 300 px high, the picker goes to (285, 405). Its
    // lower edge then lies 5 px below the button's top.
    m_faceWin->setGeometry(g.x() - 115, g.y() + 5 - m_faceWin->height(), m_faceWin->width(), m_faceWin->height());
}

// Inserts the chosen face at the cursor. The picker's signal can reach each window that has opened
// it, so all but the current owner return here.
void CBaseSessionWin::onFaceSelected()
{
    CFaceManager* faces = CFaceManager::instance();
    if (!faces || !faces->isPickerOwner(this))
        return;
    auto* picker = qobject_cast<CFaceWin*>(m_faceWin.data());
    if (!picker)
        return;
    QString html = picker->selectedFace().key;
    // Changes the string in place: the face's key goes in and the markup for a 24 x 24 picture
    // comes out.
    faces->faceTextToHtml(html, 24, 24, false);
    m_msgEdit->insertHtml(html);
}

void CBaseSessionWin::onOpenCatchScreenOption(bool)
{
    // A new option box is made at each click and starts with the setting this window remembers.
    m_catchOption = new CCatchScreenOption(this, m_hideWhileCapture);
    connect(m_catchOption, &CCatchScreenOption::stateChanged, this, &CBaseSessionWin::onCatchScreenOptionChanged);
    m_catchOption->show();
}

void CBaseSessionWin::onCatchScreenOptionChanged(int state)
{
    // Anything but unchecked counts as on. The value outlives the box, which is closed and
    // forgotten below, and is passed to the next one.
    m_hideWhileCapture = state != Qt::Unchecked;
    if (m_catchOption)
        m_catchOption->close();
    m_catchOption = nullptr;
}

// ---- side panel ----

void CBaseSessionWin::setGroupNotice(const QString& text)
{
    // The notice is the group's own text: shown as it is, never as markup.
    m_noticeEdit->setPlainText(text);
    // An empty notice hides its box, and the member list moves up into the space.
    m_noticeBox->setVisible(!text.isEmpty());
}

// Opens or removes the whole member panel. Opening it also undoes an earlier folding, since the
// button offered afterwards is the one that hides the panel; removing it takes the buttons away
// too.
void CBaseSessionWin::setMemberPanelVisible(bool show)
{
    m_sidePanel->setVisible(show);
    m_memberBox->setVisible(show);
    updateViewGeometry();
    m_btnShowLeftPanel->hide();
    m_btnHideLeftPanel->setVisible(show);
    m_sideButtonRow->setVisible(show);
}

// Hides just the outer panel. The member box keeps its own shown state, so
// onBtnShowLeftPanelClicked can bring the panel back as it was.
void CBaseSessionWin::onBtnHideLeftPanelClicked()
{
    m_btnHideLeftPanel->hide();
    m_btnShowLeftPanel->show();
    m_sidePanel->hide();
    updateViewGeometry();
}

void CBaseSessionWin::onBtnShowLeftPanelClicked()
{
    m_btnShowLeftPanel->hide();
    m_btnHideLeftPanel->show();
    m_sidePanel->show();
    // Must come after the panel is shown: inside a hidden panel the member box does not count as
    // visible, and the width would not be set.
    if (m_memberBox->isVisible())
        m_sidePanel->setFixedWidth(m_memberBox->width());
    updateViewGeometry();
}

void CBaseSessionWin::onSearInputChanged(const QString& text)
{
    m_memberList->filterBySearchKey(text);
}

// Switches the page and puts the side buttons away while the files are shown. With the panel
// folded, for example, the name "btnShowLeftPanel" is stored on leaving the chat, and on the way
// back that button is shown again.
void CBaseSessionWin::onTabClicked(int index)
{
    if (!m_contentColumn)
        return;
    const QString current = m_btnShowLeftPanel->isVisible() ? m_btnShowLeftPanel->objectName()
                                                            : m_btnHideLeftPanel->objectName();
    if (index == 1) {
        m_contentColumn->setProperty("showLeftPanelBtnName", current);
        m_btnShowLeftPanel->hide();
        m_btnHideLeftPanel->hide();
    } else if (index == 0) {
        const QString stored = m_contentColumn->property("showLeftPanelBtnName").toString();
        if (stored == m_btnShowLeftPanel->objectName())
            m_btnShowLeftPanel->show();
        else if (stored == m_btnHideLeftPanel->objectName())
            m_btnHideLeftPanel->show();
    }
    // Comes after the buttons are handled and before the focus is set, since focusShownPage asks
    // which page is shown.
    m_contentColumn->showWidgetById(QString::number(index));
    focusShownPage();
}

bool CBaseSessionWin::isChatPageShown() const
{
    // isHidden() tells which page is chosen even while the whole window is not on screen;
    // isVisible() would be false then.
    return !m_chatPage->isHidden();
}

void CBaseSessionWin::focusShownPage()
{
    if (isChatPageShown()) {
        m_msgEdit->setFocus();
        return;
    }
    // The file page: its list takes the keys (a key left with a hidden
    // editor, or passed on to the next button in the chain, would type
    // unseen text or press a window button).
    QWidget* page = m_filePageWidget ? m_filePageWidget.data() : static_cast<QWidget*>(m_filePage);
    // Falls back to the page itself when no widget was set for it or the widget no longer exists.
    page->setFocus(Qt::OtherFocusReason);
}

// ---- events ----

void CBaseSessionWin::resizeEvent(QResizeEvent* event)
{
    CMsgShowWin::resizeEvent(event);
    // The room for the title depends on the window's width, so it is shortened anew at each
    // resize.
    updateTitle();
    if (m_filePage) {
        m_filePage->updateGeometry();
        m_filePage->adjustSize();
    }
    // Keeps the folded panel parked above the edge at the new width. An open panel is left alone,
    // as this would push it out of sight.
    if (m_dropPanel && m_titleArrow && !m_titleArrow->isChecked())
        m_dropPanel->setGeometry(0, -DropPanelHeight, width() - 20, DropPanelHeight);
}

void CBaseSessionWin::showEvent(QShowEvent* event)
{
    CMsgShowWin::showEvent(event);
    // Each time the window is shown, the keyboard goes to the page in front, so typing can start
    // without a click.
    focusShownPage();
}

// Acts on events of widgets that have this window installed as their event filter; the side parts
// get it in setTransferSideWidget. Just a key that onEditKeyPress handled is stopped here, and
// everything else goes on to the base class.
bool CBaseSessionWin::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // Qt sends these two events when a widget itself is shown or hidden, even inside a hidden
        // parent, so a part can reopen the column. The parent test leaves out widgets that are not
        // in the column.
        if (m_sideColumn && watched->parent() == m_sideColumn)
            updateSideColumn();
        break;
    case QEvent::MouseButtonPress:
        if (m_titleArrow->isChecked()) {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPos();
            // A press outside closes the drop panel. The arrow is left out because its own click
            // follows: closing on the press would make that click open the panel again.
            if (!pointIn(m_dropPanel, global) && !pointIn(m_titleLabel, global) && !pointIn(m_titleArrow, global))
                setTitleArrowChecked(false);
        }
        break;
    case QEvent::KeyPress:
        // True from the hook ends the event here, and the editor does not see the key.
        if (watched == m_msgEdit && onEditKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::FocusIn:
        if (watched == m_msgEdit)
            onEditFocusIn(static_cast<QFocusEvent*>(event));
        break;
    case QEvent::FocusOut:
        if (watched == m_msgEdit)
            onEditFocusOut(static_cast<QFocusEvent*>(event));
        break;
    case QEvent::Enter:
    case QEvent::Leave:
        // The title is plain text (a name may hold anything), so the hover
        // underline is the font's, not markup.
        if (watched == m_titleLabel) {
            QFont font = m_titleLabel->font();
            font.setUnderline(event->type() == QEvent::Enter);
            m_titleLabel->setFont(font);
        }
        break;
    default:
        break;
    }
    return CMsgShowWin::eventFilter(watched, event);
}

// Returning false lets the editor handle the key as usual; an override returns true for keys it
// has used up.
bool CBaseSessionWin::onEditKeyPress(QKeyEvent*)
{
    return false;
}

// Qt moves the focus before it sends the event, so hasFocus() is already true and the input area
// turns white.
void CBaseSessionWin::onEditFocusIn(QFocusEvent*)
{
    updateBkColor();
}

// The focus is gone by now, so the input area takes the view's colour again.
void CBaseSessionWin::onEditFocusOut(QFocusEvent*)
{
    updateBkColor();
}

// Slots whose behaviour the chat window gives.
void CBaseSessionWin::onAddMemberBtnClicked(bool) {}
void CBaseSessionWin::onTitleClicked(int) {}
void CBaseSessionWin::onBtnCatchScreenClicked(bool) {}
void CBaseSessionWin::onBtnSendFileClicked(bool) {}
void CBaseSessionWin::onBtnSendImageClicked(bool) {}
void CBaseSessionWin::onBtnGroupShareClicked(bool) {}
void CBaseSessionWin::onBtnShakeClicked(bool) {}
void CBaseSessionWin::onBtnRemoteClicked(bool) {}
void CBaseSessionWin::onAcceptRemote() {}
void CBaseSessionWin::onRefuseRemote() {}
void CBaseSessionWin::onCancelRemote() {}
void CBaseSessionWin::onBtnShowHistoryClicked(bool) {}
void CBaseSessionWin::onBtnSendClicked(bool) {}
// Reached from two sides: the editor's insertFile signal and, for files that are not pictures,
// dropEvent.
void CBaseSessionWin::onInsertFile(const QString&) {}
// Gets the height that the tool row reports for its target, the editor box.
void CBaseSessionWin::onEditLayoutHeightChanged(int) {}
void CBaseSessionWin::onItemContextMenu() {}
void CBaseSessionWin::onMemberItemContexMenu() {}
void CBaseSessionWin::onItemClicked(const QString&) {}
void CBaseSessionWin::onItemDoubleClicked(const QString&) {}
void CBaseSessionWin::onItemReset(const QString&) {}
// Serves the heads in the message view and the one in the drop panel.
void CBaseSessionWin::onHeadClicked(const QString&) {}
void CBaseSessionWin::onHeadDoubleClicked(const QString&) {}
// Connected to the form of the list's signal that carries the id as a string.
void CBaseSessionWin::onMemberItemDoubleClicked(const QString&) {}
void CBaseSessionWin::onSeeMore() {}
void CBaseSessionWin::onOpenFileBtnClicked(const QString&) {}
void CBaseSessionWin::onOpenFileFolderBtnClicked(const QString&) {}
void CBaseSessionWin::onReceiveFileBtnClicked(const QString&) {}
void CBaseSessionWin::onSaveFileBtnClicked(const QString&) {}
void CBaseSessionWin::onCancelFileBtnClicked(const QString&) {}
void CBaseSessionWin::onResendFileBtnClicked(const QString&) {}
void CBaseSessionWin::onReeditMsg(const QString&) {}
void CBaseSessionWin::onFullTextAsked(const QString&) {}
void CBaseSessionWin::onItemBurnTimeOut(const QString&) {}
