// Controller operations on login and settings, the organisation, users and
// presence.
#include "network/controller/Sower.h"

#include "extras/BusCompanyApp.h"
#include "foundation/LocalEnvironment.h"
#include "model/Department.h"
#include "model/Photo.h"
#include "model/Session.h"
#include "model/State.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/UIObserverManager.h"
#include "network/UiNotify.h"
#include "network/controller/BusFacade.h"
#include "network/controller/BusLogin.h"
#include "services/BusPhoto.h"
#include "services/BusStructure.h"
#include "services/BusUser.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// Project names compared with the one in the client configuration; the match is exact, including
// case. ssoLogin picks its password rule by them, and readKeyCertificates works only for the
// first.
const wchar_t kSolvane[] = L"Solvane";
const wchar_t kTervan[] = L"Tervan";

// Reports failures found on this side before any command is sent, under the Login module with the
// shared title. A missing observer manager is tolerated, so callers need not test it.
void postLoginFailure(CUIObserverManager* ui, const std::wstring& reason)
{
    if (ui)
        ui->notify(UiNotifyModule::Login, UiNotifyResult::Failed, kLoginFailedTitle, reason, nullptr);
}

} // namespace

// The JSON commands built by the controller's operations leave through here. Having the null test
// in one place lets the callers build and pass a command without checking the facade; without one,
// nothing happens.
void CSower::runCommand(const QJsonObject& command)
{
    if (m_facade)
        m_facade->execute(command);
}

// ---- login and settings -----------------------------------------------------------

void CSower::login(const std::wstring& name, const std::wstring& password, bool autoLogin)
{
    QJsonObject command = CBusFacade::makeCommand(FacadeCommand::login);
    command.insert(QStringLiteral("name"), QString::fromStdWString(name));
    command.insert(QStringLiteral("password"), QString::fromStdWString(password));
    // The key is present here with true or false, whereas ssoLogin leaves it out altogether.
    command.insert(QStringLiteral("auto"), autoLogin);
    runCommand(command);
}

void CSower::prepareLogin()
{
    if (m_facade)
        m_facade->login->prepare();
}

// Reads the account the data centre currently holds as prepared. Changes to it are announced
// through setExpectedAccountHandler, after which this can be called again.
bool CSower::expectedAccount(std::wstring& userId, std::vector<CSession>& sessions)
{
    return m_data && m_data->preparedAccount(userId, sessions);
}

void CSower::setExpectedAccountHandler(std::function<void()> changed)
{
    if (!m_data)
        return;
    // An empty function must be caught before it is wrapped: the lambda below would count as a
    // valid handler and later queue a call to nothing.
    if (!changed) {
        m_data->setPreparedAccountHandler(nullptr);
        return;
    }
    // The data centre calls on the thread that made the change (the worker
    // that opened the store, the login's dispatcher).
    m_data->setPreparedAccountHandler([changed = std::move(changed)] {
        // The queued call moves the handler to the application object's thread, so it may touch
        // windows, and it runs only once that thread's event loop gets to it. The captured
        // function is copied for each call, so it can fire repeatedly. With no application object
        // the change is not announced.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, changed, Qt::QueuedConnection);
    });
}

void CSower::logout()
{
    // The logout command is handed over first, and the application service is stopped after it.
    runCommand(CBusFacade::makeCommand(FacadeCommand::logout));
    if (m_facade)
        m_facade->companyApp->stop();
}

bool CSower::ssoLogin(const QString& name, const QString& token)
{
    // Tested before anything else, as an empty login id can be reported to the user even when
    // there is no data centre.
    if (token.isEmpty()) {
        postLoginFailure(m_ui, L"登录ID为空");
        return false;
    }
    if (!m_data)
        return false;
    const std::wstring project = m_data->localEnvironment().clientConfig().project;
    QJsonObject command = CBusFacade::makeCommand(FacadeCommand::login);
    command.insert(QStringLiteral("name"), name);
    // The token itself takes the place of the password, marked by a prefix: the token "abc" is
    // sent as "-Aabc".
    if (project == kSolvane) {
        // No "auto": the account is remembered without its password.
        command.insert(QStringLiteral("password"), QStringLiteral("-A") + token);
    } else if (project == kTervan) {
        // The password this project's server expects of every single
        // sign-on is deployment configuration, never part of the program.
        const QString password = m_deployment.ssoPassword();
        // Tested before the identity is stored, so a missing deployment password leaves the data
        // centre unchanged.
        if (password.isEmpty()) {
            postLoginFailure(m_ui, L"未配置单点登录密码，请联系管理员");
            return false;
        }
        // In this branch the command does not carry the token, so the data centre has to know it
        // before the command runs.
        m_data->setSsoIdentity(token);
        command.insert(QStringLiteral("password"), password);
    } else {
        // For other projects there is no rule for turning the token into a password, so the
        // half-built command is dropped and the user is told.
        postLoginFailure(m_ui, L"当前项目不支持单点登录");
        return false;
    }
    runCommand(command);
    // True says that the request was handed over, not that the login succeeded.
    return true;
}

void CSower::loginWithToken(const std::wstring& token)
{
    if (m_facade)
        m_facade->login->loginWithToken(token);
}

std::wstring CSower::fetchDesktopToken()
{
    return m_facade ? m_facade->login->fetchDesktopToken() : std::wstring();
}

// The result tells whether key certificates apply to this project at all, not whether reading them
// worked: false for a project other than kSolvane or without a data centre.
bool CSower::readKeyCertificates(std::list<TokenIdentity>& identities)
{
    if (!m_data || m_data->localEnvironment().clientConfig().project != kSolvane)
        return false;
    std::string error;
    // A reader set on the controller takes precedence; otherwise the module named by the
    // deployment is used. Both report through the same string, where empty means no error.
    if (m_tokenReader)
        error = m_tokenReader(identities);
    else
        error = readTokenCertificates(m_deployment.tokenModule().toStdString(), identities);
    // The error text is UTF-8 and is converted for the notice. The method still returns true
    // afterwards, so callers learn of the failure through the login notice.
    if (!error.empty())
        postLoginFailure(m_ui, QString::fromUtf8(error.c_str()).toStdWString());
    return true;
}

// Changes only the stored configuration; no connection is opened or closed here.
void CSower::setServer(const std::wstring& host, int port)
{
    if (m_data)
        m_data->localEnvironment().globalConfig().setServer(host, port);
}

bool CSower::getCurrentUser(CUser& out)
{
    if (m_data)
        m_data->getCurrentUser(out);
    return true;
}

void CSower::modifyUser(const CUser& user)
{
    if (m_facade)
        m_facade->user->modUser(user);
}

void CSower::setPhotoSettings(const std::wstring& user, const std::wstring& group, const std::wstring& systemGroup,
    const std::wstring& app)
{
    if (m_facade)
        m_facade->photo->setDefaultImages(user, group, systemGroup, app);
}

void CSower::requestPhoto(const std::wstring& id, AvatarKind kind, CPhoto& out)
{
    if (m_facade)
        m_facade->photo->requestPhoto(id, static_cast<int>(kind), out);
}

// Differs from requestPhoto only in the extra false given to the photo service, an argument that
// requestPhoto leaves out.
void CSower::requestShownPhoto(const std::wstring& id, AvatarKind kind, CPhoto& out)
{
    if (m_facade)
        m_facade->photo->requestPhoto(id, static_cast<int>(kind), out, false);
}

// ---- organisation, users and presence --------------------------------------------------

bool CSower::getDepartment(CDepartment& out, const std::wstring& id, bool refresh)
{
    if (!m_data)
        return false;
    const bool found = m_data->getDepartment(id, out);
    // Unlike getUser and getGroup, a department missing from the store is not requested unless
    // refresh is set, and an empty id is not requested at all. The company id and digest are taken
    // from out as it stands after the read.
    if (!id.empty() && refresh && m_facade)
        m_facade->structure->listUser(out.corpId, id, 1, out.md5);
    return found;
}

bool CSower::getUser(CUser& out, const std::wstring& id, bool refresh)
{
    if (!m_data)
        return false;
    const bool found = m_data->getUser(id, out);
    // An unknown user is requested even without refresh. The digest is sent only if the store
    // filled out; otherwise an empty one goes along, so a leftover value of the caller's object is
    // not used.
    if ((refresh || !found) && m_facade)
        m_facade->user->getUser(id, found ? out.md5 : std::wstring());
    return found;
}

// A stored user with talk1 equal to 0 gives false, and other values give true. An unknown user
// gives true for now, and the request sent meanwhile lets a later call answer from the store.
bool CSower::canTalkTo(const std::wstring& userId)
{
    CUser user;
    if (m_data && m_data->getUser(userId, user))
        return user.talk1 != 0;
    // Unknown yet: ask for the user and let the server decide on sending.
    getUser(user, userId, true);
    return true;
}

bool CSower::userTalkFlag(const CUser* user) const
{
    // No user object means no known restriction, so null gives true; only a stored 0 forbids.
    // groupFlag follows the same rule with group1.
    return !user || user->talk1 != 0;
}

bool CSower::groupFlag(const CUser* user) const
{
    return !user || user->group1 != 0;
}

// A user without a stored state is shown as offline, and so is everyone when there is no data
// centre.
PresenceStatus CSower::getState(const std::wstring& userId)
{
    CState state;
    if (m_data && m_data->getState(userId, state))
        return static_cast<PresenceStatus>(state.status);
    return PresenceOffline;
}

int CSower::onlineCount(const std::wstring& departmentId)
{
    return m_data ? m_data->onlineCount(departmentId) : 0;
}

void CSower::subscribeState()
{
    runCommand(CBusFacade::makeCommand(FacadeCommand::subscribeState));
}

void CSower::cancelSubscribe()
{
    runCommand(CBusFacade::makeCommand(FacadeCommand::cancelSubscribe));
}

// Only sends the request: the partners are not returned here. getPartnerUsers and searchUser work
// the same way.
void CSower::getPartners()
{
    runCommand(CBusFacade::makeCommand(FacadeCommand::getPartners));
}

void CSower::getPartnerUsers(const std::wstring& id)
{
    QJsonObject command = CBusFacade::makeCommand(FacadeCommand::getPartnerUsers);
    command.insert(QStringLiteral("id"), QString::fromStdWString(id));
    runCommand(command);
}

void CSower::searchUser(const std::wstring& key)
{
    QJsonObject command = CBusFacade::makeCommand(FacadeCommand::searchUser);
    command.insert(QStringLiteral("key"), QString::fromStdWString(key));
    runCommand(command);
}

// Carries the one flag that can be set for a user, unlike setGroup with its four.
void CSower::setUser(const std::wstring& id, bool top)
{
    QJsonObject command = CBusFacade::makeCommand(FacadeCommand::setUser);
    command.insert(QStringLiteral("id"), QString::fromStdWString(id));
    command.insert(QStringLiteral("top"), top);
    runCommand(command);
}
