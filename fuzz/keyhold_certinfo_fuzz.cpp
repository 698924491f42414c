// libFuzzer entry point for Keyhold's certificate-information reader
// (helper_get_cert_info): names as wide texts, version, serial text and
// validity dates of a DER certificate, copied into the caller's small
// buffers. Any bytes must never crash, hang or leak.

#include "keyhold/CertDisplay.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    keyhold::certificate_display display;
    if (keyhold::read_certificate_display(data, size, display)) {
        wchar_t name[keyhold::kWideNameRoom];
        keyhold::copy_wide(name, sizeof name / sizeof name[0], display.subject_name);
        wchar_t small[4];
        keyhold::copy_wide(small, sizeof small / sizeof small[0], display.issuer_name);
    }
    // The same bytes as a UTF-8 name.
    keyhold::wide_of_utf8(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
