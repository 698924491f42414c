#pragma once

#include "network/CThread.h"
#include "services/ServiceBase.h"

#include <atomic>
#include <mutex>
#include <string>

class CPhoto;

// Kinds of picture the avatar service supplies.
enum PhotoTaskKind : int {
    PhotoUser = 0,
    PhotoGroup = 1,
    PhotoApp = 3,
};

// Avatars, group head images and application icons. A request answers at
// once with the picture at hand; fetching new ones is the worker's job.
class CBusPhoto : public CServiceBase, public CThread
{
public:
    CBusPhoto();
    explicit CBusPhoto(CBusinessObserverManager* bus);
    ~CBusPhoto() override;

    // The pictures shown while an avatar is missing: user, group, system
    // group and application.
    void setDefaultImages(const std::wstring& user, const std::wstring& group, const std::wstring& systemGroup,
        const std::wstring& app);
    // Fills the record with the id and the path of the picture to show now;
    // kinds other than 0, 1 and 3 leave it untouched.
    void requestPhoto(const std::wstring& id, int kind, CPhoto& photo);

private:
    std::mutex m_mutex;
    std::wstring m_defaultUser;
    std::wstring m_defaultGroup;
    std::wstring m_defaultSystemGroup;
    std::wstring m_defaultApp;
    std::atomic<bool> m_unavailableLogged{false};
};
