#pragma once

#include "foundation/ClientConfig.h"

// Section [support] of the built-in configuration: optional features of a build.
class CSupportConfig
{
public:
    explicit CSupportConfig(const QString& iniPath = QString::fromLatin1(kBuiltInConfigPath));

    // A switch is on for any text but "", "0" and "false" (any case). Direct
    // peer-to-peer transfer is switched off whatever the file says.
    void load(const QString& iniPath = QString::fromLatin1(kBuiltInConfigPath));

    bool windowsShare = false;  // the cloud disk's network-location feature
    bool singelExample = false; // single-instance start
    bool p2p = false;           // direct peer-to-peer file transfer; never on
    bool banMainWin = false;    // main window property "isBanMainWinMode"
    bool remoteControl = false; // remote assistance offered; set after login
    bool banGroupHead = false;  // skip composing group avatars
};
