#include "services/BusPhoto.h"

#include "model/Photo.h"

CBusPhoto::CBusPhoto()
    : CThread("velta-photo")
{
}

CBusPhoto::CBusPhoto(CBusinessObserverManager* bus)
    : CServiceBase(bus)
    , CThread("velta-photo")
{
}

CBusPhoto::~CBusPhoto()
{
    leaveBus();
    shutdown();
}

void CBusPhoto::setDefaultImages(const std::wstring& user, const std::wstring& group, const std::wstring& systemGroup,
    const std::wstring& app)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultUser = user;
    m_defaultGroup = group;
    m_defaultSystemGroup = systemGroup;
    m_defaultApp = app;
}

void CBusPhoto::requestPhoto(const std::wstring& id, int kind, CPhoto& photo)
{
    std::wstring path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (kind) {
        case PhotoUser:
            path = m_defaultUser;
            break;
        case PhotoGroup:
            path = m_defaultGroup;
            break;
        case PhotoApp:
            path = m_defaultApp;
            break;
        default:
            return;
        }
    }
    photo.id = id;
    photo.path = path;
    // Downloading avatars and composing group heads come with the worker;
    // said once, as windows ask for pictures all the time.
    if (!m_unavailableLogged.exchange(true))
        logUnavailable("CBusPhoto::requestPhoto (download)");
}
