#pragma once

#include "network/http/FileServerEndpoint.h"

// The file server of the signed-in account, as the data centre knows it
// after login.
class CAccountFileEndpoint : public IFileServerEndpoint
{
public:
    std::wstring resourceUrl(const std::wstring& path, bool withTicket) const override;
    std::wstring ticket() const override;
    std::wstring deviceId() const override;
};
