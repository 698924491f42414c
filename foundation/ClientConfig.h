#pragma once

#include <QString>
#include <string>

// Where the built-in client configuration lives: an INI file compiled into the
// foundation library as a Qt resource.
extern const char* const kBuiltInConfigPath; // ":/config.ini"

// Registers the foundation's resources (the built-in configuration). Static
// libraries do not register their resources by themselves; every reader of
// the resource calls this first, so callers never need to. Idempotent and
// thread-safe.
void initFoundationResources();

// The messaging server a build points at when config.ini names none.
extern const wchar_t* const kDefaultServerHost; // "127.0.0.1"
constexpr int kDefaultServerPort = 443;

// Section [setting] of the built-in configuration: the brand of the build, its
// default messaging server and some web pages. Read once when the local
// environment is built; a missing resource or key leaves the defaults.
class CClientConfig
{
public:
    // The defaults, then the built-in configuration (or the given INI file).
    explicit CClientConfig(const QString& iniPath = QString::fromLatin1(kBuiltInConfigPath));

    // Every key present with a non-empty text replaces its field; a port that
    // is no decimal number becomes 0.
    void load(const QString& iniPath = QString::fromLatin1(kBuiltInConfigPath));

    std::wstring project;           // customer project; empty for the standard build
    std::wstring host;              // default messaging-server host
    int port = kDefaultServerPort;  // default messaging-server port
    std::wstring appName;           // "Velta"
    std::wstring corpName;          // " "
    std::wstring copyright;         // " "
    std::wstring registerUrl;
    std::wstring forgetPasswordUrl;
    std::wstring editPasswordUrl;   // template relative to the application base URL
    std::wstring webUrl;            // " "
};
