#include "ui/shell/ZUMainWin.h"

#include "extras/windows/AppUrlPolicy.h"
#include "extras/windows/ApplicationWin.h"
#include "extras/windows/BaseAboutWin.h"
#include "extras/windows/NewVersionWin.h"
#include "extras/windows/VideoPlayer.h"
#include "extras/windows/ZUBrowserManager.h"
#include "files/windows/AuthorizationWin.h"
#include "files/windows/FullTextSearchWin.h"
#include "foundation/DesktopShell.h"
#include "foundation/DeviceIdentity.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/gui/SoundPlayer.h"
#include "foundation/gui/WindowHelpers.h"
#include "model/CircleMessage.h"
#include "model/DataBase.h"
#include "model/Entrance.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Photo.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "platform/GlobalShortcut.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/MsgHistoryWin.h"
#include "ui/chat/MsgShowWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/NewMsgPreviewWin.h"
#include "ui/chat/PhotoBrowser.h"
#include "ui/chat/SessionWin.h"
#include "ui/chat/WorkAssistantWin.h"
#include "ui/contacts/AddNewFriendWin.h"
#include "ui/contacts/AddressBox.h"
#include "ui/contacts/CreateGroupBox.h"
#include "ui/contacts/GroupSettingsBox.h"
#include "ui/contacts/PersonalDataWin.h"
#include "ui/contacts/PersonalSettingsWin.h"
#include "ui/contacts/SystemSettingsWin.h"
#include "ui/kit/BoxLayout.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/Label.h"
#include "ui/kit/Menu.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/RedDot.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/UserUIConfig.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/kit/WidgetHelpers.h"
#include "ui/shell/ConversationBox.h"
#include "ui/shell/SearchResultsPanel.h"
#include "ui/shell/SingleApplication.h"
#include "ui/shell/SystemTrayIcon.h"
#include "ui/shell/ZUTrayIconMenu.h"
#include "ui/shell/panes/BaseAssistantBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <utility>

#include <functional>

namespace
{
const char* const kZUMainWinTag = "mainwin";

CZUMainWin::MessagePresenter& messagePresenter()
{
    static CZUMainWin::MessagePresenter presenter;
    return presenter;
}

CZUMainWin::ProcessLauncher& processLauncher()
{
    static CZUMainWin::ProcessLauncher launcher;
    return launcher;
}

// The left padding of the kit menu's entries.
constexpr int kSystemMenuItemPaddingLeft = 32;

int& updatePromptDelay()
{
    static int ms = 10000;
    return ms;
}

// The versions whose offer has shown in this run. The update check of every
// later login (each reconnect logs in again, and so does another account)
// does not offer them again; the next start does, and a check the person
// asks for shows the window all the same.
QSet<QString>& offeredThisRun()
{
    static QSet<QString> offered;
    return offered;
}

std::function<void(bool)>& soundHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

CLocalEnvironment* environment()
{
    return windowControls().account().localEnvironment();
}

// The cloud disk is shown as a network location of the desktop.
bool shareDiskLocationOn()
{
    CLocalEnvironment* env = environment();
    return env && env->supportConfig().windowsShare;
}
} // namespace

void CZUMainWin::setMessagePresenter(MessagePresenter presenter)
{
    messagePresenter() = std::move(presenter);
}

void CZUMainWin::setProcessLauncher(ProcessLauncher launcher)
{
    processLauncher() = std::move(launcher);
}

void CZUMainWin::setSoundHook(std::function<void(bool)> hook)
{
    soundHook() = std::move(hook);
}

void CZUMainWin::setUpdatePromptDelay(int ms)
{
    updatePromptDelay() = ms;
}

CZUMainWin::CZUMainWin(QWidget* parent) : CBaseVZUMainWin(parent), CUIObservable(false)
{
    setObjectName(QStringLiteral("CZUMainWin"));
    m_soundPlayer = std::make_unique<CSoundPlayer>();
    installEventFilter(this);
    bindAccount();
}

CZUMainWin::CZUMainWin(AheadOfLogin, QWidget* parent)
    : CBaseVZUMainWin(ToolBarFirst(), parent),
      CUIObservable(false)
{
    setObjectName(QStringLiteral("CZUMainWin"));
    m_soundPlayer = std::make_unique<CSoundPlayer>();
    installEventFilter(this);
}

bool CZUMainWin::buildNextPart()
{
    if (m_bound)
        return false;
    // The frame's own parts first, one a turn.
    if (!isContentBuilt()) {
        buildNextBasePart();
        return true;
    }
    switch (m_partsBuilt) {
    case 0:
        // A window of its own makes its conversation windows' manager when
        // bound: without one now, the pane waits for the first show.
        if (CMsgShowWinManager::instance())
            makeConversationBox();
        ++m_partsBuilt;
        return m_conversationBox != nullptr;
    case 1:
        m_conversationBox->prepareRowLook();
        ++m_partsBuilt;
        return false;
    default:
        return false;
    }
}

bool CZUMainWin::warmNextPart()
{
    if (m_bound)
        return false;
    // Drawing a hidden window lays it out at its size and paints every part
    // not hidden, as its first frame will.
    const auto drawOnce = [](QWidget* widget) { drawOnceOffScreen(widget, widget->size()); };
    switch (m_partsWarmed) {
    case 0:
        drawOnce(this);
        ++m_partsWarmed;
        return true;
    case 1:
        // Hidden until the first show, so drawn on its own.
        if (m_conversationBox)
            drawOnce(m_conversationBox);
        ++m_partsWarmed;
        return false;
    default:
        return false;
    }
}

void CZUMainWin::prefillAccount(const std::wstring& userId, std::vector<CSession> sessions)
{
    if (m_bound || !m_conversationBox)
        return;
    dropPrefill();
    if (userId.empty())
        return;
    m_prefilledAccount = userId;
    m_conversationBox->startPrefill(std::move(sessions));
}

bool CZUMainWin::prefillNextPart()
{
    // A few rows a turn: the login window answers its keys meanwhile.
    constexpr int kRowsPerTurn = 8;
    if (m_bound || !m_conversationBox || m_prefilledAccount.empty() || m_prefillDrawn)
        return false;
    if (m_conversationBox->prefillNextRows(kRowsPerTurn))
        return true;
    // Hidden until the first show, so drawn on its own, as warmNextPart does.
    drawOnceOffScreen(m_conversationBox, m_conversationBox->size());
    m_prefillDrawn = true;
    return false;
}

void CZUMainWin::dropPrefill()
{
    if (m_conversationBox)
        m_conversationBox->dropPrefill();
    m_prefilledAccount.clear();
    m_prefillDrawn = false;
}

void CZUMainWin::makeConversationBox()
{
    // Made inside the content area: moved there finished, its whole tree
    // would be polished again.
    m_conversationBox = new CConversationBox(contentWidget());
    m_conversationBox->setProperty("id", QStringLiteral("0"));
    // Shown with the first show of the window (onFirstShow), never before.
    m_conversationBox->hide();
    contentWidget()->addWidget(m_conversationBox);
    connect(m_conversationBox, &CBaseContentBox::searchKeyChanged, this, &CZUMainWin::onSearchKeyChanged);
    if (m_bound) {
        if (CUIObserverManager* bus = CUIObserverManager::current())
            bus->addObserver(m_conversationBox);
    }
}

void CZUMainWin::bindAccount()
{
    if (m_bound)
        return;
    // The parts a window built ahead still lacks, at once.
    buildContent();
    // Rows made for the account the login was expected for stay only when
    // that account is the one logged in, whatever the login's road was.
    if (!m_prefilledAccount.empty()) {
        CUser user;
        if (!windowControls().account().getCurrentUser(user) || user.id != m_prefilledAccount)
            dropPrefill();
        m_prefilledAccount.clear();
    }
    m_bound = true;
    if (CUIObserverManager* bus = CUIObserverManager::current()) {
        bus->addObserver(this);
        if (m_conversationBox)
            bus->addObserver(m_conversationBox);
    }

    CSkinManager* skins = CSkinManager::instance();
    CUserUIConfig* sizes = skins ? skins->userUIConfig() : nullptr;
    if (sizes) {
        if (CLocalEnvironment* env = environment())
            sizes->setDir(QString::fromStdWString(env->paths().accountDir));
    }

    if (!CMsgShowWinManager::instance()) {
        // No manager was set up by the start-up: this window's own, making
        // the chat folder's conversation and work-assistant windows.
        m_ownManager = std::make_unique<CMsgShowWinManager>();
        m_ownManager->setSessionWinFactory([](const QString& id, int kind) { return new CSessionWin(id, kind); });
        m_ownManager->setAssistantWinFactory([](const QString& id, int) { return new CWorkAssistantWin(id); });
        CMsgShowWinManager::setInstance(m_ownManager.get());
    }
    CMsgShowWinManager::instance()->setHost(this);
    setMainWinControl(this);
    chatHooks().showVideoPlayer = [this](const CMessage& message) { showVideoPlayer(message); };
    chatHooks().showPhotoBrowser = [this](const CMessage& message) { showPhotoBrowser(message); };
    chatHooks().showMessageHistory = [](const QString& sessionId, int kind, QWidget* from) {
        showMsgHistoryWinFromSession(sessionId, kind, from);
    };
    // The chat window's screenshot button; whether its window hides is the
    // user's setting.
    chatHooks().catchScreen = [this](QWidget* chatWin, bool) { catchScreen(chatWin, nullptr); };
    // The chat windows' title, title panel and add-member button open the
    // card, the group's settings and the group creation of this window.
    chatHooks().showPersonalDataWin = [this](const QString& userId) { showPersonalDataWin(userId, nullptr); };
    chatHooks().showGroupSettings = [](const QString& groupId) -> QWidget* {
        return CGroupSettingsBox::showFor(groupId);
    };
    chatHooks().createGroupChat = [this](const QStringList& members, const QString& nameSeed, QWidget* from) {
        createGroupChat(members, nameSeed, from);
    };
    // What the desktop could not open, after it took the request (no
    // application for a file, a link, the cloud disk's location).
    setDesktopFailureTeller([this](const QString& text) { CMessageBox::showNotice(QStringLiteral("提示："), text, this); });

    if (sizes)
        restoreSize(QSize(sizes->width(), sizes->height()));
    applyModuleConfig();
}

CZUMainWin::~CZUMainWin()
{
    removeEventFilter(this);
    if (!m_bound) {
        // Built ahead of a login that never came: nothing was set up for an
        // account, so there is nothing of one to put away.
        m_soundPlayer.reset();
        return;
    }
    setDesktopFailureTeller(nullptr);
    chatHooks().showVideoPlayer = nullptr;
    chatHooks().showPhotoBrowser = nullptr;
    chatHooks().showMessageHistory = nullptr;
    chatHooks().catchScreen = nullptr;
    chatHooks().showPersonalDataWin = nullptr;
    chatHooks().showGroupSettings = nullptr;
    chatHooks().createGroupChat = nullptr;
    windowControls().files().cancelAllTransfers();
    if (CMsgShowWinManager* manager = CMsgShowWinManager::instance())
        manager->reset();
    if (m_ownManager) {
        CMsgShowWinManager::setInstance(nullptr);
        m_ownManager.reset();
    }
    CSkinManager* skins = CSkinManager::instance();
    if (skins && skins->userUIConfig())
        skins->userUIConfig()->save();
    if (shareDiskLocationOn())
        deleteNetworkLocation();
    m_soundPlayer.reset();
    if (mainWinControl() == this)
        setMainWinControl(nullptr);
}

void CZUMainWin::applyModuleConfig()
{
    for (QAbstractButton* button : menuButtons())
        button->hide();
    CLocalEnvironment* env = environment();
    if (!env)
        return;
    const ModuleConfigInfo modules = env->moduleConfig().get();
    int index = 0;
    for (const CModuleItem& item : modules.homeViewTab) {
        QAbstractButton* button = menuButtonByKey(QString::fromStdWString(item.key));
        if (button) {
            insertMenuButton(index, button);
            if (!item.text.empty())
                button->setToolTip(QString::fromStdWString(item.text));
            button->setVisible(item.visible);
        }
        ++index;
    }
    // The work circle is a web page of the server: without a web address
    // for it there is nothing to show, so its button goes, as for a module
    // the server does not offer.
    if (QAbstractButton* circle = menuButtonByKey(QStringLiteral("CorpCircle"))) {
        if (!isWebAppUrl(QString::fromStdWString(windowControls().extras().circleUrl())))
            circle->hide();
    }
}

void CZUMainWin::onFirstShow()
{
    Q_ASSERT(m_bound);
    if (!m_conversationBox)
        makeConversationBox();

    // The other pages, the tray icon and the system-wide keys follow the
    // first frame (eventFilter).
    m_panesDue = true;
    m_setUpDue = true;
    contentWidget()->showWidgetById(QStringLiteral("0"));
    // The skin follows at once: the frame applies it after this first show
    // (a second pass here would cost the first frame every style sheet twice).
    showAccountAtFirstShow();
}

void CZUMainWin::showAccountAtFirstShow()
{
    // Only what the first frame shows: the user's avatar, the badges and the
    // red dots of the tool bar.
    IWindowControls& controls = windowControls();
    CUser user;
    if (controls.account().getCurrentUser(user))
        setHeadToolTip(QString::fromStdWString(user.name));
    if (CHeadWidgetManagerEx* heads = CHeadWidgetManagerEx::instanceEx()) {
        // Without a picture yet the default avatar stays; a later download
        // reaches the button through the registry.
        CPhoto photo;
        heads->loadHeadPhoto(QString::fromStdWString(user.id), 0, &photo);
        if (!qvariant_cast<QImage>(photo.image).isNull())
            heads->setUserHead(headButton(), &user);
        else if (!user.id.empty())
            heads->addWidget(headButton(), QString::fromStdWString(user.id), QString::fromStdWString(user.id));
    }
    setConversationUnreadCount(controls.chat().unreadTotal());
    if (CLocalEnvironment* env = environment()) {
        if (env->userConfig().settings().existNewFriend)
            CBaseVZUMainWin::setLeftMenuRedDot(PageAddressBook, true);
    }
    setAppUnreadCount(0);
    setCircleCount(0);
    setCircleRedDotVisible(false);
}

void CZUMainWin::setUpAfterFirstFrame()
{
    if (!m_setUpDue)
        return;
    m_setUpDue = false;
    IWindowControls& controls = windowControls();
    m_systemTrayIcon = new CSystemTrayIcon(this);
    m_systemTrayIcon->refresh();
    // The connection's latest change since the first show, which the icon
    // was not there to take.
    if (m_loginNoticeForTray)
        m_systemTrayIcon->notify(UiNotifyModule::Login, *std::exchange(m_loginNoticeForTray, std::nullopt), L"", L"",
                                 nullptr);
    setTrayIcon(m_systemTrayIcon);
    connect(m_systemTrayIcon, &CSystemTrayIcon::mouseInOrOut, this, &CZUMainWin::onMouseInTrayIcon,
            Qt::QueuedConnection);
    // The saved system-wide keys; one that cannot be had is only logged
    // here, the settings page tells the person when they choose a key.
    if (CLocalEnvironment* env = environment()) {
        const CUserSettings settings = env->userConfig().settings();
        for (const QString& failure :
             {setScreensHotKey(settings.screensHotKey.key, settings.screensHotKey.modifierKey),
              setOpenMainPanelHotKey(settings.openMainPanelHotKey.key, settings.openMainPanelHotKey.modifierKey)}) {
            if (!failure.isEmpty())
                writeLogQ(QString::fromLatin1(kZUMainWinTag), failure);
        }
    }
    if (trayMenu())
        trayMenu()->setActionVisible(QStringLiteral("修改密码"), !controls.account().serverAppUrl().empty());
    if (trayMenu() && shareDiskLocationOn()) {
        auto* shareDisk = new QAction(QStringLiteral("企业微盘"), trayMenu());
        trayMenu()->insertActionAt(1, shareDisk);
        connect(shareDisk, &QAction::triggered, this, [this] { openShareDiskAsked(); });
    }
    CUser user;
    if (controls.account().getCurrentUser(user) && !user.entrances.empty() && user.entrances.front())
        controls.extras().requestAppList(user.entrances.front()->id);
    controls.extras().requestCircle();
    // A package checked while the login window was still up was announced
    // before this window listened: it is offered all the same.
    std::wstring version;
    std::wstring notes;
    std::wstring installer;
    if (controls.extras().newestVersion(version, notes, installer)) {
        setMenuRedDotVisible(true);
        showNewVersionWin(updatePromptDelay());
    }
}

void CZUMainWin::buildHiddenPanesSoon()
{
    if (!m_panesDue || m_panesBuildPosted)
        return;
    m_panesBuildPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { buildHiddenPanes(); }, Qt::QueuedConnection);
}

void CZUMainWin::preparePage(int id)
{
    if (id != PageRecent)
        buildHiddenPanes();
}

void CZUMainWin::buildHiddenPanes()
{
    if (!m_panesDue)
        return;
    m_panesDue = false;
    auto* addressBox = new CAddressBox;
    addressBox->setObjectName(QStringLiteral("addressBox"));
    addressBox->hide();
    addressBox->setProperty("id", QStringLiteral("1"));
    contentWidget()->addWidget(addressBox);
    connect(addressBox, &CBaseContentBox::searchKeyChanged, this, &CZUMainWin::onSearchKeyChanged);

    auto* assistant = new CBaseAssistantBox;
    assistant->setObjectName(QStringLiteral("assistantBox"));
    assistant->hide();
    assistant->setProperty("id", QStringLiteral("2"));
    contentWidget()->addWidget(assistant);
    connect(assistant, &CBaseContentBox::searchKeyChanged, this, &CZUMainWin::onSearchKeyChanged);

    m_appWin = new CApplicationWin(contentWidget());
    m_appWin->setObjectName(QStringLiteral("appWin"));
    m_appWin->setProperty("id", QStringLiteral("3"));
    m_appWin->hide();
    if (CLocalEnvironment* env = environment())
        m_appWin->browserManager()->setDefaultDownloadPath(env->userConfig().settings().fileSavePath);
    contentWidget()->addWidget(m_appWin);

    // What came before the pages listened reaches their receivers now, in
    // order, each notification to all of them before the next.
    std::vector<CUIObservable*> receivers;
    for (QWidget* pane :
        {static_cast<QWidget*>(addressBox), static_cast<QWidget*>(assistant), static_cast<QWidget*>(m_appWin)}) {
        if (auto* receiver = dynamic_cast<CUIObservable*>(pane))
            receivers.push_back(receiver);
        for (QObject* child : pane->findChildren<QObject*>()) {
            if (auto* receiver = dynamic_cast<CUIObservable*>(child))
                receivers.push_back(receiver);
        }
    }
    const std::vector<HeldNotice> held = std::exchange(m_heldForPanes, {});
    for (const HeldNotice& notice : held) {
        for (CUIObservable* receiver : receivers)
            receiver->notify(notice.module, notice.subCode, notice.text, notice.text2, notice.payload.get());
    }
}

bool CZUMainWin::showMessage(const QString& title, const QString& text, bool withCancel)
{
    if (messagePresenter())
        return messagePresenter()(title, text, withCancel);
    return CMessageBox::showMessage(title, text, this, true, withCancel, true);
}

bool CZUMainWin::noticeShown(const QString& title, const QString& text)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<CMessageBox*>(top);
        if (box && box->isVisible() && box->titleLabel()->text() == title && box->textLabel()->text() == text)
            return true;
    }
    return false;
}

CMessageBox* CZUMainWin::showNoticeBox(const QString& title, const QString& text, std::function<void()> closed)
{
    // A notice answers what the person is doing: it belongs to (stays in
    // front of) the window in use, a chat or a card, not to a main window
    // behind it. A box that must lead somewhere when closed stays with the
    // main window, which outlives the others.
    QWidget* owner = this;
    QWidget* active = QApplication::activeWindow();
    // Another box in use gives its window: a box goes once read and would
    // take a box it owned with it.
    while (qobject_cast<CMessageBox*>(active))
        active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
    if (!closed && active && active != this && active->isVisible() && active->windowType() != Qt::Popup)
        owner = active;
    CMessageBox* box = CMessageBox::showNotice(title, text, owner);
    // Closed by the user (OK or the title bar), never when the window takes
    // the box with it on its way out.
    if (closed)
        connect(box, qOverload<QWidget*>(&CFrame::winClose), this, [closed = std::move(closed)](QWidget*) { closed(); },
                Qt::QueuedConnection);
    return box;
}

void CZUMainWin::flashWindow()
{
    // The window manager's urgency hint stands for the flashing task-bar button.
    ::flashWindow(this);
}

// ---- notifications -----------------------------------------------------------------

void CZUMainWin::notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                        CDataBase* payload)
{
    if (m_panesDue) {
        std::shared_ptr<CDataBase> kept(payload ? cloneData(payload) : nullptr, [](CDataBase* data) {
            if (data)
                deleteData(data);
        });
        m_heldForPanes.push_back({module, subCode, text, text2, std::move(kept)});
    }
    const bool ok = subCode == UiNotifyResult::Succeeded;
    IWindowControls& controls = windowControls();
    switch (module) {
    case UiNotifyModule::Login:
        headButton()->setGray(!ok);
        if (m_setUpDue)
            m_loginNoticeForTray = subCode;
        break;
    case UiNotifyModule::SessionAdded:
    case UiNotifyModule::SessionsChanged: {
        if (!ok)
            break;
        m_unreadDue = true;
        m_unreadChangedId = QString::fromStdWString(text);
        m_settleAfterRun.ask();
        break;
    }
    case UiNotifyModule::SessionRemoved:
        // A conversation taken out of the recent list takes its unread
        // messages out of the count; it rings and flashes nothing.
        if (ok) {
            const int total = controls.chat().unreadTotal();
            setConversationUnreadCount(total);
            if (total < 1)
                stopFlashWindow(this);
        }
        break;
    case UiNotifyModule::MessageReceived: {
        CMessage* message = ok ? uiPayload<CMessage>(module, subCode, payload) : nullptr;
        if (!message || !message->des)
            break;
        const bool shake = message->attachment && message->attachment->kind == MsgShake;
        // One ring for the run: once it is due, only a nudge changes it.
        if (m_ringDue == Ring::Shake || (m_ringDue == Ring::Message && !shake))
            break;
        CSession session;
        bool disturb = true;
        if (controls.chat().getSession(message->sessionId(), session))
            disturb = session.disturb != 0;
        CLocalEnvironment* env = environment();
        const bool sound = env ? env->userConfig().settings().soundReminder : true;
        if (disturb && sound) {
            m_ringDue = shake ? Ring::Shake : Ring::Message;
            m_settleAfterRun.ask();
        }
        break;
    }
    case UiNotifyModule::UserSearch:
        if (ok)
            onSearchResult(uiPayloadEntries<CSession>(module, subCode, payload), QString::fromStdWString(text));
        else
            onSearchFailed(QString::fromStdWString(text), QString::fromStdWString(text2));
        break;
    case UiNotifyModule::Update:
        if (ok) {
            setMenuRedDotVisible(true);
            showNewVersionWin(updatePromptDelay());
        }
        break;
    case UiNotifyModule::CircleCounters:
        if (CCircleMessage* circle = ok ? uiPayload<CCircleMessage>(module, subCode, payload) : nullptr) {
            const int sum = circle->news + circle->message;
            setCircleCount(sum);
            if (sum == 0)
                setCircleRedDotVisible(circle->update != 0);
        }
        break;
    case UiNotifyModule::AppUnread:
        if (ok)
            setAppUnreadCount(QString::fromStdWString(text).toInt());
        break;
    case UiNotifyModule::CloudDiskMounted:
        if (ok) {
            setProperty("hasCheckedShareDisk", true);
            openShareDisk(false);
        }
        break;
    case UiNotifyModule::LoginLost:
        // Back to the login once the reason has been read; a second loss
        // while its box is open changes nothing.
        if (m_loginLostBox)
            break;
        if (text2.empty())
            logout();
        else
            m_loginLostBox = showNoticeBox(QString::fromStdWString(text), QString::fromStdWString(text2),
                                           [this] { logout(); });
        break;
    case UiNotifyModule::Tip:
    case UiNotifyModule::StoreNotice:
        // The same notice again while its box is open (several answers to
        // what one action asked, a group opened that is no longer the
        // user's) adds no second box.
        if (!text2.empty() && !noticeShown(QString::fromStdWString(text), QString::fromStdWString(text2)))
            showNoticeBox(QString::fromStdWString(text), QString::fromStdWString(text2));
        break;
    default:
        break;
    }
}

void CZUMainWin::settle()
{
    if (m_unreadDue) {
        m_unreadDue = false;
        const int total = windowControls().chat().unreadTotal();
        setConversationUnreadCount(total);
        CMsgShowWinManager* manager = CMsgShowWinManager::instance();
        if (total < 1)
            stopFlashWindow(this);
        else if (!(manager && manager->isWinSplit(m_unreadChangedId)))
            flashWindow();
    }
    const Ring ring = std::exchange(m_ringDue, Ring::None);
    if (ring == Ring::None)
        return;
    const bool shake = ring == Ring::Shake;
    if (soundHook())
        soundHook()(shake);
    else if (shake)
        m_soundPlayer->playShake();
    else
        m_soundPlayer->playMessage();
}

// ---- the conversation road -------------------------------------------------------------

bool CZUMainWin::isSplitScreen(int kind) const
{
    CLocalEnvironment* env = environment();
    const bool split = env && env->userConfig().settings().splitScreen;
    return split && (kind == SessionUser || kind == SessionGroup);
}

void CZUMainWin::openSession(const QString& id, int kind, bool split)
{
    if (id.isEmpty())
        return;
    IChatControl& chat = windowControls().chat();
    CSession session;
    if (!chat.getSession(id.toStdWString(), session)) {
        chat.openSession(id.toStdWString(), static_cast<SessionType>(kind), &session);
        if (m_conversationBox)
            m_conversationBox->updateSessionItem(&session);
    }
    showSession(session, split);
}

void CZUMainWin::showSession(const CSession& session, bool split)
{
    const QString id = QString::fromStdWString(session.id);
    if (currentPage() != PageRecent)
        setCurrentPage(PageRecent);
    CMsgShowWinManager* manager = CMsgShowWinManager::instance();
    if (manager)
        manager->showWin(id, session.belong, split);
    if (m_conversationBox) {
        m_conversationBox->getMainList()->setCurrentItemById(id);
        m_conversationBox->clearSearchKey();
    }
    if (!(manager && manager->isWinSplit(id)))
        showAndActive();
}

void CZUMainWin::openSessionByKindText(const QString& id, const QVariant& kind)
{
    openSession(id, sessionTypeFromName(kind.toString().toStdWString()), false);
}

QString CZUMainWin::openFirstUnreadSession()
{
    EntityList<CSession> sessions;
    windowControls().chat().getSessions(sessions);
    QString opened;
    for (const auto& session : sessions) {
        if (!session || session->unread < 1 || !session->disturb)
            continue;
        opened = QString::fromStdWString(session->id);
        CMsgShowWinManager* manager = CMsgShowWinManager::instance();
        // A window of its own opens in the middle of the desktop; one that
        // was already on its own stays where the user put it. One that was
        // in the main window comes out of it here: left to the split, it
        // would go to the pointer, which is on the tray icon.
        const CMsgShowWin* before = manager ? manager->findWin(opened) : nullptr;
        const bool wasOnItsOwn = before && before->isSplit();
        const bool split = isSplitScreen(session->belong);
        openSession(opened, session->belong, split);
        if (split && !wasOnItsOwn && manager) {
            if (QWidget* win = manager->findWin(opened))
                centerWindow(win, nullptr);
        }
        break;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("CNewMsgPreviewWin") && widget->isVisible())
            widget->close();
    }
    return opened;
}

void CZUMainWin::hideSessionWin(const QString& id)
{
    if (CMsgShowWinManager* manager = CMsgShowWinManager::instance())
        manager->hideWin(id);
}

// ---- the conversation-window host --------------------------------------------------------

bool CZUMainWin::hasPane(Pane) const
{
    return m_conversationBox != nullptr;
}

void CZUMainWin::embedWin(Pane, QWidget* win)
{
    if (!m_conversationBox || !win)
        return;
    win->hide();
    m_conversationBox->detailArea()->addWidget(win);
}

bool CZUMainWin::showWinById(Pane, const QString& id)
{
    return m_conversationBox && m_conversationBox->detailArea()->showWidgetById(id);
}

bool CZUMainWin::showWin(Pane, QWidget* win)
{
    return m_conversationBox && m_conversationBox->detailArea()->showWidget(win);
}

bool CZUMainWin::isMainWindowActive() const
{
    return isActiveWindow();
}

void CZUMainWin::closeMainWindow()
{
    // An embedded chat window's Escape puts the main window away, as the
    // main window's own Escape does; it never quits.
    hideToTray();
}

// ---- start commands, tray, menus ---------------------------------------------------------

void CZUMainWin::dealStartCommand(const StartParam& param)
{
    m_startParam = param;
    switch (param.command()) {
    case StartAuth:
        showAuthorizationWin(param.argument());
        break;
    case StartCloudDiskSearch:
        showFullTextSearchWin(param.argument());
        break;
    case StartSingleAuth:
        // The cloud disk's network location, once it exists; without the
        // switch nothing ever makes one, so there is nothing to wait for.
        if (shareDiskLocationOn())
            openShareDisk(false);
        break;
    default:
        break;
    }
}

bool CZUMainWin::isBanMainWinMode() const
{
    return property("isBanMainWinMode").toBool();
}

void CZUMainWin::setBanMainWinMode(bool on)
{
    setProperty("isBanMainWinMode", on);
}

void CZUMainWin::onOpenMainWin()
{
    showAndActive();
}

void CZUMainWin::onMouseInTrayIcon(bool inside)
{
    // The cursor rests on the icon while its menu is open (a right-click):
    // the preview would take the focus and close the menu.
    if (inside && !(trayMenu() && trayMenu()->isVisible()))
        showNewMsgPreview();
}

bool CZUMainWin::isMouseOverTrayIcon() const
{
    return m_systemTrayIcon && m_systemTrayIcon->isCursorInIcon();
}

void CZUMainWin::showNewMsgPreview()
{
    const QString name = QStringLiteral("CNewMsgPreviewWin");
    auto* popup = qobject_cast<CNewMsgPreviewWin*>(findChildWindow(name));
    if (!popup) {
        popup = new CNewMsgPreviewWin;
        setWindowKey(popup, name);
        popup->setObjectName(name);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        NewMsgPreviewHost host;
        QPointer<CZUMainWin> self(this);
        host.trayGeometry = [self] {
            return self && self->m_systemTrayIcon ? self->m_systemTrayIcon->geometry() : QRect();
        };
        host.mouseOverTray = [self] { return self && self->isMouseOverTrayIcon(); };
        host.isSplitScreen = [self](int kind) { return self && self->isSplitScreen(kind); };
        host.showSession = [self](const CSession& session, bool split) {
            if (self)
                self->showSession(session, split);
        };
        host.centerOnMain = [self](QWidget* window) {
            if (self)
                centerWindow(window, self);
        };
        popup->setHost(std::move(host));
        // Nothing unread: it has closed itself and goes away unshown.
        popup->updateSessionItem(nullptr);
        if (popup->list()->count() == 0)
            return;
    }
    popup->showAndActive();
}

void CZUMainWin::onAddFriend(const QString& userId)
{
    showAddFriendWin(userId);
}

void CZUMainWin::onTrayIconActive(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Context) {
        // The menu answers a right-click, not a preview opened on the way.
        if (QWidget* preview = findChildWindow(QStringLiteral("CNewMsgPreviewWin")))
            preview->close();
        return;
    }
    if (!isBanMainWinMode() && openFirstUnreadSession().isEmpty())
        CBaseVZUMainWin::onTrayIconActive(reason);
    if (shareDiskLocationOn() && property("hasCheckedShareDisk").toBool())
        openShareDisk(true);
}

void CZUMainWin::onAboutTrayMenuClicked()
{
    showAboutWin();
}

// ---- the extensions' windows -------------------------------------------------------

void CZUMainWin::showNewVersionWin(int delayMs)
{
    std::wstring version;
    std::wstring notes;
    std::wstring installer;
    if (!windowControls().extras().newestVersion(version, notes, installer)) {
        if (delayMs > 0)
            return;
        // Asked for: say why nothing is offered. A package that failed its
        // check is never offered.
        std::wstring refusal;
        switch (windowControls().extras().updatePackage(refusal)) {
        case UpdatePackage::Fetching:
            showMessage(QStringLiteral("提示:"), QStringLiteral("新版本正在下载，下载完成后将提示安装"), false);
            break;
        case UpdatePackage::Refused:
            showMessage(QStringLiteral("更新错误"), QString::fromStdWString(refusal), false);
            break;
        default:
            showMessage(QStringLiteral("提示:"), QStringLiteral("当前已是最新版本!"), false);
            break;
        }
        return;
    }
    if (delayMs > 0) {
        CLocalEnvironment* env = environment();
        const QString ignored = env ? QString::fromStdWString(env->userConfig().settings().IgnoreVersion) : QString();
        if (!CNewVersionWin::promptsFor(QString::fromStdWString(version), ignored)
            || offeredThisRun().contains(QString::fromStdWString(version)))
            return;
        auto* timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("newVersionPrompt"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &CZUMainWin::onTimerShowNewVersionWin);
        timer->start(delayMs);
        return;
    }
    auto* win = qobject_cast<CNewVersionWin*>(findChildWindow(QString::fromLatin1(CNewVersionWin::kWindowName)));
    if (!win) {
        // The main window's: the desktop keeps it in front of it.
        win = new CNewVersionWin(this);
        win->setDeleteOnClose(true);
    }
    offeredThisRun().insert(win->version());
    // An offer comes to the front, also when it first shows.
    win->showAndActive();
    win->raise();
    win->activateWindow();
}

void CZUMainWin::onTimerShowNewVersionWin()
{
    if (QObject* timer = sender())
        timer->deleteLater();
    // Things may have changed while the prompt waited: the user may have
    // ignored this version meanwhile, or a later answer found nothing newer.
    std::wstring version;
    std::wstring notes;
    std::wstring installer;
    if (!windowControls().extras().newestVersion(version, notes, installer))
        return;
    CLocalEnvironment* env = environment();
    const QString ignored = env ? QString::fromStdWString(env->userConfig().settings().IgnoreVersion) : QString();
    if (CNewVersionWin::promptsFor(QString::fromStdWString(version), ignored)
        && !offeredThisRun().contains(QString::fromStdWString(version)))
        showNewVersionWin(0);
}

void CZUMainWin::showAboutWin()
{
    auto* win = qobject_cast<CBaseAboutWin*>(findChildWindow(QString::fromLatin1(CBaseAboutWin::kWindowName)));
    if (!win) {
        win = new CBaseAboutWin;
        win->setDeleteOnClose(true);
        win->fillFromSkin(QString::fromStdWString(clientVersion()), this);
    }
    win->showAndActive();
}

void CZUMainWin::showAuthorizationWin(const QString& sharePath)
{
    auto* win = qobject_cast<CAuthorizationWin*>(findChildWindow(QStringLiteral("AuthorizationWin")));
    if (!win) {
        win = new CAuthorizationWin;
        win->setSharePath(sharePath);
        win->setAttribute(Qt::WA_DeleteOnClose);
    }
    win->showAndTop();
    m_startParam.clear();
}

void CZUMainWin::showFullTextSearchWin(const QString& folder)
{
    auto* win = qobject_cast<CFullTextSearchWin*>(findChildWindow(QStringLiteral("FullTextSearchWin")));
    if (!win) {
        win = new CFullTextSearchWin;
        win->setAttribute(Qt::WA_DeleteOnClose);
    }
    win->setSearchPath(folder);
    win->showAndTop();
    m_startParam.clear();
}

void CZUMainWin::showVideoPlayer(const CMessage& message)
{
    if (!message.attachment || message.attachment->kind != MsgVideo)
        return;
    auto* player = qobject_cast<CVideoPlayer*>(findChildWindow(QString::fromLatin1(CVideoPlayer::kWindowName)));
    if (!player) {
        player = new CVideoPlayer;
        player->setDeleteOnClose(true);
        player->setCountdownStarter([](const std::wstring& conversationId, const std::wstring& messageId) {
            CMsgShowWinManager* manager = CMsgShowWinManager::instance();
            auto* chat = manager ? qobject_cast<CSessionWin*>(manager->findWin(QString::fromStdWString(conversationId)))
                                 : nullptr;
            if (chat)
                chat->startItemCountdown(QString::fromStdWString(messageId));
        });
        centerWindow(player, this);
    }
    player->playMessage(message);
    player->showAndActive();
}

void CZUMainWin::showPhotoBrowser(const CMessage& message)
{
    if (!message.attachment || message.attachment->kind != MsgImage)
        return;
    const QString name = QString::fromLatin1(CPhotoBrowser::kWindowName);
    auto* browser = qobject_cast<CPhotoBrowser*>(findChildWindow(name));
    if (!browser) {
        browser = new CPhotoBrowser;
        setWindowKey(browser, name);
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->showMessageImage(message);
        browser->show();
    } else if (browser->messageId() != message.id) {
        browser->showMessageImage(message);
    }
    browser->showAndActive();
    browser->resetSize();
}

void CZUMainWin::onModefyPsdTrayMenuClicked()
{
    const QUrl url(QString::fromStdWString(windowControls().account().serverAppUrl()));
    if (!isWebAddress(url)) {
        writeLogQ(QString::fromLatin1(kZUMainWinTag), QStringLiteral("change-password address refused: not http(s)"));
        return;
    }
    // The address carries the session ticket: it never goes on a browser's
    // command line.
    if (!openSecretWebAddress(url))
        showMessage(QStringLiteral("提示："), QStringLiteral("无法打开修改密码页面"), false);
}

void CZUMainWin::showPersonalSettingsWin()
{
    CPersonalSettingsWin::showSingle(this);
}

void CZUMainWin::showSystemSettingsWin()
{
    CSystemSettingsWin::showSingle();
}

void CZUMainWin::showMsgHistoryWin()
{
    ::showMsgHistoryWin(this);
}

void CZUMainWin::onMyHeadBtnClicked(const QString&)
{
    showPersonalSettingsWin();
}

void CZUMainWin::onSysConfigBtnClicked(bool)
{
    showSystemSettingsWin();
}

void CZUMainWin::onMsgManagerBtnClicked()
{
    showMsgHistoryWin();
}

void CZUMainWin::onSysMenuBtnClicked()
{
    showSystemMenu();
}

void CZUMainWin::showSystemMenu()
{
    CMenu menu;
    menu.setFixedWidth(110);
    connect(menu.addAction(QStringLiteral("系统设置")), &QAction::triggered, this,
            [this] { onSysConfigBtnClicked(false); });
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("消息管理")), &QAction::triggered, this,
            [this] { onMsgManagerBtnClicked(); });
    if (!hasTray() && trayMenu()) {
        // Without a tray its menu is out of reach: its entries come here, as
        // the tray menu shows them now (企业微盘 and 修改密码 only where the
        // account has them). Each runs once this menu has closed, since
        // quitting closes every window.
        menu.addSeparator();
        for (QAction* entry : trayMenu()->actions()) {
            if (entry->isSeparator() || !entry->isVisible())
                continue;
            QPointer<QAction> target(entry);
            connect(menu.addAction(entry->text()), &QAction::triggered, this, [target] {
                if (target)
                    target->trigger();
            }, Qt::QueuedConnection);
        }
    }
    if (isMenuRedDotVisible()) {
        // An update waits: the dot follows onto the menu, just before the
        // first entry's text (at the padding itself it would cover the first glyph).
        menu.ensurePolished();
        auto* dot = new CRedDot(&menu);
        dot->move(kSystemMenuItemPaddingLeft - dot->width() - 4, menu.fontInfo().pixelSize() + 2);
    }
    const QPoint origin = contentWidget()->mapToGlobal(QPoint(0, 0));
    menu.exec(origin + QPoint(contentWidget()->width() - menu.width() - 4, 2));
}

void CZUMainWin::onAddGroupBtnClicked()
{
    createGroupChatWithSelf();
}

bool CZUMainWin::onLeftMenuButtonClicked(int id)
{
    CBaseVZUMainWin::onLeftMenuButtonClicked(id);
    if (id == PageRecent && m_conversationBox)
        m_conversationBox->getMainList()->scrollToBegin();
    if (id == PageAppCenter && m_appWin) {
        m_appWin->listPanel()->show();
        m_appWin->openCurrentApp();
    }
    if (id == PageCorpCircle) {
        windowControls().extras().clearCircleUnread();
        contentWidget()->showWidgetById(QStringLiteral("3"));
        if (m_appWin) {
            // The work circle is a web page shown in the centre without its list.
            m_appWin->listPanel()->hide();
            BrowserAppInfo circle;
            circle.id = QStringLiteral("MyCircleWin");
            circle.appName = QStringLiteral("圈子");
            circle.mainWinTitle = windowTitle();
            circle.url = QString::fromStdWString(windowControls().extras().circleUrl());
            m_appWin->openBrowserApp(circle, false);
        }
    }
    return true;
}

void CZUMainWin::createGroupChat(const QStringList& memberIds, const QString& namePrefix, QWidget* parent)
{
    CCreateGroupBox::createGroupChat(memberIds, namePrefix, parent ? parent : this);
}

void CZUMainWin::createGroupChatWithSelf()
{
    // The user is the first member and their name begins the group's name.
    CUser self;
    QStringList preset;
    QString seed;
    if (windowControls().account().getCurrentUser(self) && !self.id.empty()) {
        preset.append(QString::fromStdWString(self.id));
        seed = QString::fromStdWString(self.name);
    }
    createGroupChat(preset, seed, this);
}

void CZUMainWin::showAddFriendWin(const QString& userId)
{
    CAddNewFriendWin::run(userId, this);
}

void CZUMainWin::showGroupSettings(const QString& groupId)
{
    CGroupSettingsBox::showFor(groupId);
}

void CZUMainWin::showPersonalDataWin(const QString& userId, QWidget* parent)
{
    CPersonalDataWinEx::showFor(userId, parent ? parent : this);
}

// ---- window events -----------------------------------------------------------------

bool CZUMainWin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowActivate)
        stopFlashWindow(this);
    // The first frame is being drawn, or the window went away without one:
    // the hidden pages are made in the next turn.
    if (watched == this && (event->type() == QEvent::Paint || event->type() == QEvent::Hide)) {
        if (m_setUpDue && !m_setUpPosted) {
            m_setUpPosted = true;
            QMetaObject::invokeMethod(
                this, [this] { setUpAfterFirstFrame(); }, Qt::QueuedConnection);
        }
        buildHiddenPanesSoon();
    }
    return CBaseVZUMainWin::eventFilter(watched, event);
}

void CZUMainWin::resizeEvent(QResizeEvent* event)
{
    CBaseVZUMainWin::resizeEvent(event);
    // Before the binding the size is no user's.
    if (!m_bound)
        return;
    if (CMsgShowWinManager* manager = CMsgShowWinManager::instance())
        manager->updateWinGeometry();
    const Qt::WindowStates state = windowState();
    CSkinManager* skins = CSkinManager::instance();
    if (state != Qt::WindowMaximized && state != Qt::WindowMinimized && skins && skins->userUIConfig()) {
        skins->userUIConfig()->setWidth(width());
        skins->userUIConfig()->setHeight(height());
    }
}

// ---- logout and quit ---------------------------------------------------------------

bool CZUMainWin::confirmExit()
{
    if (!windowControls().files().hasFileTransfers())
        return true;
    return showMessage(QStringLiteral("提示："),
                       QStringLiteral("有在线文件正在传输，如果退出将会终止传送，确定继续退出？"), true);
}

void CZUMainWin::onQuitTrayMenuClicked()
{
    if (confirmExit())
        CBaseVZUMainWin::onQuitTrayMenuClicked();
}

void CZUMainWin::onRestart()
{
    CBaseVZUMainWin::onQuitTrayMenuClicked();
}

void CZUMainWin::closeAllWindows()
{
    CBaseVZUMainWin::closeAllWindows();
}

void CZUMainWin::clearStoredLogin()
{
    // Written before the new process starts, so it cannot read the old
    // automatic login and sign straight back in.
    CLocalEnvironment* env = environment();
    CUser user;
    if (!env || !windowControls().account().getCurrentUser(user) || user.id.empty())
        return;
    for (const CRememberedUser& remembered : env->globalConfig().users()) {
        if (remembered.uid == user.id)
            env->globalConfig().setUserPassword(remembered.n, std::wstring());
    }
}

bool CZUMainWin::logout()
{
    if (!confirmExit())
        return false;
    clearStoredLogin();
    windowControls().account().logout();
    // The new process must find no running instance to hand its start to.
    if (auto* app = qobject_cast<CSingleApplication*>(QCoreApplication::instance()))
        app->closeServer();
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments{QStringLiteral("logout")};
    const bool started =
        processLauncher() ? processLauncher()(program, arguments) : QProcess::startDetached(program, arguments);
    if (!started)
        writeLogQ(QString::fromLatin1(kZUMainWinTag), QStringLiteral("the login could not be started again"));
    CBaseVZUMainWin::onQuitTrayMenuClicked();
    return true;
}
