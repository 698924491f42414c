// The data centre's seam to the local environment (paths, settings, device
// identity): everything it reads from there goes through here.
#include "model/store/DataCenter.h"

#include "foundation/LocalEnvironment.h"
#include "model/store/AccountStore.h"

CDataCenter::CDataCenter()
    : CDataCenter(std::make_unique<CLocalEnvironment>())
{
}

CDataCenter::CDataCenter(std::unique_ptr<CLocalEnvironment> environment)
    : m_store(std::make_unique<CAccountStore>([this] {
        // Only what a message names of its own side, not a copy of the user.
        std::lock_guard<std::mutex> lock(m_stateMutex);
        return CMessageTables::Self{m_currentUser.id, m_currentUser.name};
    }))
    , m_recentSessions(this)
    , m_environment(std::move(environment))
{
    m_groupCache.kind = KindGroup;
    m_appCache.kind = KindApp;
}

CDataCenter::~CDataCenter()
{
    if (ModelContext::currentUserSource() == this)
        ModelContext::setCurrentUserSource(nullptr);
    if (ModelContext::groupSource() == this)
        ModelContext::setGroupSource(nullptr);
    if (ModelContext::accountDirs() == this)
        ModelContext::setAccountDirs(nullptr);
    if (ModelContext::recentSessions() == &m_recentSessions)
        ModelContext::setRecentSessions(nullptr);
    if (dataCenter() == this)
        setDataCenter(nullptr);
}

void CDataCenter::forgetWhatTheFileHeld()
{
    // The digests of the lists name what an earlier file held: kept, they
    // would tell the server that this one holds it too, and the lists would
    // never come again.
    m_environment->userConfig().update([](CUserSettings& settings) {
        settings.friendsMd5.clear();
        settings.groupsMd5.clear();
        settings.existNewFriend = false;
    });
    m_groupCache.clear();
    m_appCache.clear();
}

void CDataCenter::resetEnvironmentOnLogout()
{
    m_environment->reloadModuleConfig();
}

std::wstring CDataCenter::deviceIdentifier() const
{
    return m_environment->deviceInfo().deviceId;
}

std::wstring CDataCenter::accountDirectory() const
{
    return m_environment->paths().accountDir;
}

std::wstring CDataCenter::imageDir()
{
    return m_environment->paths().imageDir;
}

std::wstring CDataCenter::thumbnailDir()
{
    return m_environment->paths().thumbnailDir;
}

std::wstring CDataCenter::audioDir()
{
    return m_environment->paths().audioDir;
}

std::wstring CDataCenter::videoDir()
{
    return m_environment->paths().videoDir;
}
