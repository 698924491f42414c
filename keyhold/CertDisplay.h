// Display data of a certificate for the helper exports: names as wide
// texts, the serial as text, validity dates in local time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace keyhold {

// UTF-8 to wide text (one wchar_t per code point); bad bytes become U+FFFD.
std::wstring wide_of_utf8(const std::string& text);

// Copies at most room - 1 characters and a terminator.
void copy_wide(wchar_t* out, size_t room, const std::wstring& text);

struct certificate_display {
    std::wstring subject_name;
    std::wstring issuer_name;
    uint32_t version = 0;
    std::string serial_text;
    uint32_t valid_from[3] = {};
    uint32_t valid_to[3] = {};
};

// False for bytes that are no DER certificate, or a serial over 20 bytes.
bool read_certificate_display(const unsigned char* der, size_t length, certificate_display& display);

// Room for the serial text of the longest serial allowed (20 bytes).
constexpr size_t kSerialTextRoom = 61;
constexpr size_t kWideNameRoom = 256;
// Names are compared as the original store lookup read them.
constexpr size_t kStoreLookupNameRoom = 128;

} // namespace keyhold
