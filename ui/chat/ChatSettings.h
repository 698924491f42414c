#pragma once

#include "foundation/UserConfig.h"

#include <functional>

// The logged-in account's settings as the chat windows read and change them,
// through the window-facing controls. Without a local environment (no
// account yet, or a test that gives none) the defaults are read and changes
// are dropped (false).
CUserSettings chatUserSettings();
bool updateChatUserSettings(const std::function<void(CUserSettings&)>& change);
// The server's switch that forbids sending files.
bool chatBanSendFile();
