/*
 * Reads and changes the account's settings through its local environment, which is looked up again
 * on each call, so no pointer to it is kept between calls.
 */
#include "ui/chat/ChatSettings.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/ModuleConfig.h"
#include "network/controller/api/IWindowControls.h"

namespace {

CLocalEnvironment* environment()
{
    return windowControls().account().localEnvironment();
}

} // namespace

CUserSettings chatUserSettings()
{
    if (CLocalEnvironment* env = environment())
        return env->userConfig().settings();
    return CUserSettings();
}

bool updateChatUserSettings(const std::function<void(CUserSettings&)>& change)
{
    if (CLocalEnvironment* env = environment())
        return env->userConfig().update(change);
    return false;
}

bool chatBanSendFile()
{
    if (CLocalEnvironment* env = environment())
        return env->moduleConfig().get().banSendFile;
    // Without an environment there is no ban to read, so sending counts as allowed.
    return false;
}
