#include "ui/shell/LoginWin.h"

#include "foundation/DesktopShell.h"
#include "foundation/GlobalConfig.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/gui/WebEnginePlugin.h"
#include "model/Photo.h"
#include "network/UiNotify.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/LinkOpener.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/PushButton.h"
#include "ui/shell/LoginEditBox.h"
#include "ui/shell/LoginRules.h"
#include "ui/shell/UserNameSelWin.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/HeadButton.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/SimpleHeadItem.h"

#include <QFileInfo>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <vector>

namespace {

const char kLoginWinTag[] = "LoginWin";
const char kCannotRememberText[] =
    "无法记住密码：本机没有可用的密钥服务（Secret Service）。只会记住账号，每次登录需要输入密码。";

IAccountControl& account()
{
    return windowControls().account();
}

LoginWindowFactory& openIdFactory()
{
    static LoginWindowFactory factory;
    return factory;
}

std::list<CRememberedUser> rememberedAccounts()
{
    CLocalEnvironment* environment = account().localEnvironment();
    return environment ? environment->globalConfig().users() : std::list<CRememberedUser>();
}

} // namespace

const char kOpenIdPluginFile[] = "libvelta_openid.so";

void setOpenIdLoginWindowFactory(LoginWindowFactory factory)
{
    openIdFactory() = std::move(factory);
}

CLoginWin* createLoginWindow(bool logoutMode, const QString& startText, QWidget* parent, Qt::WindowFlags flags)
{
    CLocalEnvironment* environment = account().localEnvironment();
    if (environment && environment->clientConfig().project == L"Tervan") {
        if (!openIdFactory())
            loadWebEnginePlugin(QString::fromLatin1(kOpenIdPluginFile));
        if (openIdFactory())
            return openIdFactory()(logoutMode, startText, parent, flags);
        writeErrorLogQ(QString::fromLatin1(kLoginWinTag),
            QStringLiteral("the OpenID Connect login plug-in is missing; the password login is shown"));
        auto* login = new CLoginWin(logoutMode, startText, parent, flags);
        // Said once the window shows, so that the box has it as its parent.
        QTimer::singleShot(0, login, [login] {
            CBaseLoginWnd::showMessage(QStringLiteral("错误提示:"),
                QStringLiteral("未安装统一身份认证组件（%1），无法打开统一身份认证登录页面").arg(
                    QString::fromLatin1(kOpenIdPluginFile)),
                login);
        });
        return login;
    }
    return new CLoginWin(logoutMode, startText, parent, flags);
}

CLoginWin::CLoginWin(bool logoutMode, const QString& startText, QWidget* parent, Qt::WindowFlags flags)
    : CBaseLoginWnd(parent, flags)
    , CUIObservable(true)
    , m_logoutMode(logoutMode)
    , m_startText(startText)
{
    if (CLocalEnvironment* environment = account().localEnvironment()) {
        const CClientConfig client = environment->clientConfig();
        m_forgetUrl = QString::fromStdWString(client.forgetPasswordUrl);
        m_registerUrl = QString::fromStdWString(client.registerUrl);
        m_project = QString::fromStdWString(client.project);
        setAddress(QString::fromStdWString(environment->globalConfig().host()));
        setPort(QString::number(environment->globalConfig().port()));
    }
    CBaseLoginWnd::setLoginState(false);
    hideLinksForUrls(false);
    // Until the main window takes over, a page the browser could not open
    // after all is told here; the main window installs its own teller.
    QPointer<CLoginWin> guard(this);
    setDesktopFailureTeller([guard](const QString& text) {
        CMessageBox::showNotice(QStringLiteral("提示："), text, guard ? guard->window() : nullptr);
    });
    // Automatic login keeps the password in the desktop's secret store; when
    // there is none the user is told at once instead of finding the password
    // forgotten at the next start.
    connect(autoLoginBox(), &QCheckBox::clicked, this, [this](bool checked) {
        CLocalEnvironment* environment = account().localEnvironment();
        if (!checked || !environment || environment->globalConfig().canRememberPasswords())
            return;
        setAutoLogin(false);
        answerUser(QStringLiteral("自动登录"), QString::fromUtf8(kCannotRememberText));
    });
}

CLoginWin::~CLoginWin() = default;

void CLoginWin::hideLinksForUrls(bool loggingIn)
{
    setForgetHidden(loggingIn || m_forgetUrl.isEmpty());
    setRegisterHidden(loggingIn || m_registerUrl.isEmpty());
}

void CLoginWin::setLoginState(bool loggingIn)
{
    CBaseLoginWnd::setLoginState(loggingIn);
    hideLinksForUrls(loggingIn);
}

bool CLoginWin::isPickerPending() const
{
    return m_pickerTimer && m_pickerTimer->isActive();
}

void CLoginWin::showEvent(QShowEvent* event)
{
    CBaseLoginWnd::showEvent(event);
    autoLoginOnFirstShow();
    if (m_keyIdentities.size() >= 2 && !m_pickerTimer) {
        m_pickerTimer = new QTimer(this);
        m_pickerTimer->setSingleShot(true);
        connect(m_pickerTimer, &QTimer::timeout, this, &CLoginWin::openIdentityPicker);
        m_pickerTimer->start(kPickerDelayMs);
        setLoginButtonHidden(true);
        setForgetHidden(true);
        setRegisterHidden(true);
        setAutoLoginHidden(true);
    }
}

void CLoginWin::autoLoginOnFirstShow()
{
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    // A start parameter may already have started a login ("singleAuth");
    // pressing the button for a remembered account now would cancel it.
    if (isLoggingIn())
        return;

    AutoLoginFacts facts;
    facts.keyLogin = account().readKeyCertificates(m_keyIdentities);
    facts.identities = static_cast<int>(m_keyIdentities.size());
    facts.logoutMode = m_logoutMode;
    facts.project = m_project;
    const std::list<CRememberedUser> accounts = rememberedAccounts();
    facts.hasRemembered = !accounts.empty();
    if (!accounts.empty()) {
        facts.newestAuto = accounts.front().autoLogin;
        facts.newestName = QString::fromStdWString(accounts.front().n);
        facts.newestPassword = QString::fromStdWString(accounts.front().p);
    }

    const AutoLoginChoice choice = chooseAutoLogin(facts);
    switch (choice.road) {
    case AutoLoginRoad::None:
        return;
    case AutoLoginRoad::IdentityLogin: {
        const TokenIdentity& identity = m_keyIdentities.front();
        account().ssoLogin(identity.count(QStringLiteral("name")) ? identity.at(QStringLiteral("name")) : QString(),
            identity.count(QStringLiteral("id")) ? identity.at(QStringLiteral("id")) : QString());
        setLoginState(true);
        return;
    }
    case AutoLoginRoad::TokenLogin:
        tokenLogin(m_startText);
        return;
    case AutoLoginRoad::RememberedAccount:
        fillFromAccount(accounts.front());
        if (choice.clickLogin)
            clickLogin();
        return;
    }
}

void CLoginWin::fillFromAccount(const CRememberedUser& remembered)
{
    setAutoLogin(remembered.autoLogin);
    setUserName(QString::fromStdWString(remembered.n));
    setPassword(QString::fromStdWString(remembered.p));
    showAvatar(remembered.uid);
    // The account is named: what the user types next is its password (and
    // Return there logs in), not more of the name, shown in clear.
    if (!remembered.n.empty())
        passwordBox()->lineEdit()->setFocus();
}

CSimpleHeadItem* CLoginWin::makePickerRow(const QString& rowId, const QString& text, const QString& headId,
    bool deletable)
{
    auto* row = new CSimpleHeadItem;
    row->setId(rowId);
    row->setText(text);
    row->setFixedHeight(kPickerRowHeight);
    row->setItemHeight(kPickerRowHeight);
    row->setHeadSize(26, 26);
    row->showDelBtn(deletable, true);
    row->setHeadImage(imagePath(QStringLiteral("/heads/user_blue.png")), true);
    // The avatar of the account or identity, once the registry has it.
    if (auto* head = qobject_cast<CHeadButton*>(row->headWidget())) {
        if (CHeadWidgetManagerEx* heads = CHeadWidgetManagerEx::instanceEx())
            heads->setHead(head, headId, static_cast<int>(AvatarKind::User));
    }
    return row;
}

void CLoginWin::showAvatar(const std::wstring& userId)
{
    CHeadWidgetManagerEx* heads = CHeadWidgetManagerEx::instanceEx();
    if (userId.empty()) {
        // The window's own default picture; no later download reaches it.
        if (heads)
            heads->removeWidget(getHeadButton());
        setHeadImage(imagePath(QStringLiteral("/heads/user_gray.png")));
        return;
    }
    if (heads) {
        // The account's picture now, and its download when it arrives.
        heads->setHead(getHeadButton(), QString::fromStdWString(userId), static_cast<int>(AvatarKind::User));
        return;
    }
    CPhoto photo;
    windowControls().contacts().requestPhoto(userId, AvatarKind::User, photo);
    const QString path = QString::fromStdWString(photo.path);
    setHeadImage(QFileInfo::exists(path) ? path : imagePath(QStringLiteral("/heads/user_gray.png")));
}

bool CLoginWin::storeServer(BoxMode mode)
{
    int port = 0;
    if (!parsePort(this->port(), port)) {
        if (mode == BoxMode::Answer)
            answerUser(QStringLiteral("登录失败"), QString::fromUtf8(kBadPortText));
        else
            showMessage(QStringLiteral("登录失败"), QString::fromUtf8(kBadPortText), this);
        return false;
    }
    account().setServer(address().toStdWString(), port);
    return true;
}

void CLoginWin::tokenLogin(const QString& text)
{
    QString token = unwrapToken(text);
    setLoginState(true);
    storeServer(BoxMode::Notice);
    if (token.isEmpty())
        token = QString::fromStdWString(account().fetchDesktopToken());
    if (!token.isEmpty()) {
        account().loginWithToken(token.toStdWString());
        return;
    }
    setLoginState(false);
    showMessage(QStringLiteral("提示:"), QStringLiteral("获取Token失败!"), this);
}

void CLoginWin::openIdentityPicker()
{
    if (m_pickerTimer) {
        m_pickerTimer->stop();
        m_pickerTimer->deleteLater();
        m_pickerTimer = nullptr;
    }
    // Rows are told apart by their place in the list, so a name that holds
    // any separator cannot be split wrongly.
    const std::vector<TokenIdentity> identities(m_keyIdentities.begin(), m_keyIdentities.end());
    m_keyIdentities.clear();

    auto* picker = new CUserNameSelWin(this, Qt::FramelessWindowHint);
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    picker->setCancelVisible(true);
    picker->setWindowOpacity(0.9);
    for (size_t i = 0; i < identities.size(); ++i) {
        const auto name = identities[i].find(QStringLiteral("name"));
        const auto id = identities[i].find(QStringLiteral("id"));
        picker->addItem(makePickerRow(QString::number(i), name != identities[i].end() ? name->second : QString(),
            id != identities[i].end() ? id->second : QString(), false));
    }
    const QRect box = userNameBox()->geometry();
    const QPoint topLeft = userNameBox()->mapTo(this, QPoint(0, 0));
    picker->setGeometry(topLeft.x(), topLeft.y() + box.height() + 3 - 25, box.width(), 140);
    // Modal, without a loop of its own (a timer opens it): the answer is
    // taken when the picker closes.
    picker->setWindowModality(Qt::ApplicationModal);
    connect(picker, qOverload<QWidget*>(&CFrame::winClose), this, [this, picker, identities](QWidget*) {
        if (picker->property("answered").toBool())
            return; // closed once more on its way out
        picker->setProperty("answered", true);
        const QString chosen = picker->selectedId();
        picker->deleteLater();
        loginAsIdentity(chosen, identities);
    });
    picker->show();
}

void CLoginWin::loginAsIdentity(const QString& chosen, const std::vector<TokenIdentity>& identities)
{
    bool ok = false;
    const int index = chosen.toInt(&ok);
    setLoginButtonHidden(false);
    setAutoLoginHidden(false);
    if (!chosen.isEmpty() && ok && index >= 0 && index < static_cast<int>(identities.size())) {
        setLoginState(true);
        const TokenIdentity& identity = identities[static_cast<size_t>(index)];
        const auto name = identity.find(QStringLiteral("name"));
        const auto id = identity.find(QStringLiteral("id"));
        account().ssoLogin(name != identity.end() ? name->second : QString(),
            id != identity.end() ? id->second : QString());
        return;
    }
    setLoginState(false);
}

void CLoginWin::setStartParam(const StartParam* param)
{
    if (!param) {
        m_startParam.clear();
        return;
    }
    m_startParam = *param;
    if (m_startParam.command() != StartSingleAuth)
        return;
    // Pressing the button now would cancel the login in progress, not start
    // this one: a later start's login waits for the user.
    if (isLoggingIn()) {
        writeLogQ(QString::fromLatin1(kLoginWinTag), QStringLiteral("a single sign-on start arrived while logging in: ignored"));
        return;
    }
    const QStringList pieces = m_startParam.parts();
    if (pieces.size() > 1)
        setUserName(pieces.at(1));
    if (pieces.size() > 2)
        setPassword(pieces.at(2));
    if (pieces.size() > 2 && !pieces.at(1).isEmpty() && !pieces.at(2).isEmpty())
        clickLogin();
}

bool CLoginWin::onLoginBtnCliced(bool)
{
    if (!acceptsLoginInput())
        return false;
    // The request goes first, the window's new face after it: starting the
    // loading picture and hiding the boxes takes the GUI thread some
    // milliseconds that are no part of the road to the server. Whatever the
    // controller answers reaches the window in a later turn.
    const bool starting = !isLoggingIn();
    if (starting)
        account().login(userName().toStdWString(), password().toStdWString(), isAutoLogin());
    else
        account().logout();
    setLoginState(starting);
    return true;
}

void CLoginWin::onReturnLogin(bool checked)
{
    CBaseLoginWnd::onReturnLogin(checked);
    storeServer(BoxMode::Answer); // the user's own click or key
}

void CLoginWin::onForgetBtnClicked(bool)
{
    if (!openLinkOrTell(m_forgetUrl, this))
        writeErrorLogQ(QString::fromLatin1(kLoginWinTag), QStringLiteral("the forgot-password page did not open"));
}

void CLoginWin::onRegisteBtnClicked(bool)
{
    if (!openLinkOrTell(m_registerUrl, this))
        writeErrorLogQ(QString::fromLatin1(kLoginWinTag), QStringLiteral("the register page did not open"));
}

void CLoginWin::onAutoLoginStateChanged(int) {}

void CLoginWin::onUserNamEdited(const QString& text)
{
    setPassword(QString());
    bool known = false;
    for (const CRememberedUser& remembered : rememberedAccounts()) {
        if (QString::fromStdWString(remembered.n) == text) {
            setPassword(QString::fromStdWString(remembered.p));
            showAvatar(remembered.uid);
            known = true;
        }
    }
    // A login id with no remembered account has no picture here: the last
    // account's would say the typed id belongs to it.
    if (!known)
        showAvatar(std::wstring());
}

void CLoginWin::onUserNameIconClicked()
{
    const std::vector<CRememberedUser> accounts = [] {
        const std::list<CRememberedUser> list = rememberedAccounts();
        return std::vector<CRememberedUser>(list.begin(), list.end());
    }();

    CUserNameSelWin dropDown(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    dropDown.setWindowOpacity(0.9);
    for (size_t i = 0; i < accounts.size(); ++i) {
        dropDown.addItem(makePickerRow(QString::number(i), QString::fromStdWString(accounts[i].n),
            QString::fromStdWString(accounts[i].uid), true));
    }
    const int height = accounts.empty()
        ? 50
        : std::min(kDropDownMaxHeight, static_cast<int>(accounts.size()) * kPickerRowHeight);
    const QPoint bottomLeft = userNameBox()->mapToGlobal(QPoint(0, userNameBox()->height() + 3));
    dropDown.setGeometry(bottomLeft.x(), bottomLeft.y(), userNameBox()->width(), height);
    dropDown.exec();

    auto accountAt = [&accounts](const QString& id, const CRememberedUser** out) {
        bool ok = false;
        const int index = id.toInt(&ok);
        if (id.isEmpty() || !ok || index < 0 || index >= static_cast<int>(accounts.size()))
            return false;
        *out = &accounts[static_cast<size_t>(index)];
        return true;
    };
    const CRememberedUser* picked = nullptr;
    if (accountAt(dropDown.selectedId(), &picked)) {
        fillFromAccount(*picked);
        return;
    }
    if (!accountAt(dropDown.deletedId(), &picked))
        return;
    const std::wstring name = picked->n;
    if (CLocalEnvironment* environment = account().localEnvironment())
        environment->globalConfig().removeUser(name);
    if (userName() != QString::fromStdWString(name))
        return;
    setUserName(QString());
    setPassword(QString());
    showAvatar(std::wstring());
    const std::list<CRememberedUser> remaining = rememberedAccounts();
    if (!remaining.empty())
        fillFromAccount(remaining.front());
}

void CLoginWin::notify(int module, int subCode, const std::wstring& text, const std::wstring& text2, CDataBase*)
{
    if (module == UiNotifyModule::StoreNotice) {
        // The account's database is opened while this window is still up:
        // the notice is shown here, before the main window comes. Its box
        // has no parent: it stays when this window goes with the login.
        if (!text2.empty())
            showMessage(QString::fromStdWString(text), QString::fromStdWString(text2), nullptr);
        return;
    }
    if (module != UiNotifyModule::Login)
        return;
    if (subCode == UiNotifyResult::Failed) {
        if (isLoggingIn())
            clickLogin();
        const QString title = QString::fromStdWString(text);
        const QString reason = QString::fromStdWString(text2);
        writeLogQ(QString::fromLatin1(kLoginWinTag), QStringLiteral("login failed: ") + title + QStringLiteral(" / ") + reason);
        showMessage(title, reason, this);
    } else if (subCode == UiNotifyResult::Succeeded) {
        finishLogin(true);
    }
}
