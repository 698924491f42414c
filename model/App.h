/*
 * Holds an application record whose fields are plain values, so copies share nothing and need no
 * freeing by hand. Numbers start at zero and texts empty; a field added here needs a line in copy,
 * or copies lose it.
 */
#pragma once

#include "model/DataBase.h"

#include <cstdint>

// A company web application (id and name of the application).
class CApp : public CDataBase {
public:
    CApp();
    CApp(const CApp& other);
    CApp& operator=(const CApp& other);
    ~CApp() override;

    void copy(const CBasicData& other) override;

    std::wstring appType;
    std::wstring desc;
    std::wstring url;
    std::wstring configUrl;
    std::wstring iconUrl;
    std::wstring iconMd5;
    std::int64_t iconSize = 0;
    std::wstring iconId;
    std::int32_t status = 0;
    std::uint8_t isVisible = 0;
    std::wstring iconExt;
    std::wstring md5;
    std::uint8_t defaultBrowser = 0;
    std::wstring unreadUrl;
    std::int32_t unreadCount = 0;
    std::wstring cleanUnreadUrl;
};
