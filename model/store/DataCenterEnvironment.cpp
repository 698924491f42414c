// The data centre's seam to the local environment (paths, settings, device
// identity).
#include "model/store/DataCenter.h"

#if __has_include("foundation/LocalEnvironment.h")
#include "foundation/LocalEnvironment.h"
#define VELTA_HAVE_ENVIRONMENT 1
#else
// TEMPORARY until the local environment lands.
class CLocalEnvironment {
};
#endif

CDataCenter::CDataCenter(std::unique_ptr<CLocalEnvironment> environment)
    : m_recentSessions(this)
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


void CDataCenter::resetEnvironmentOnLogout()
{
}

std::wstring CDataCenter::deviceIdentifier() const
{
    return std::wstring();
}

std::wstring CDataCenter::accountDirectory() const
{
    return std::wstring();
}

std::wstring CDataCenter::imageDir()
{
    return std::wstring();
}

std::wstring CDataCenter::thumbnailDir()
{
    return std::wstring();
}

std::wstring CDataCenter::audioDir()
{
    return std::wstring();
}

std::wstring CDataCenter::videoDir()
{
    return std::wstring();
}
