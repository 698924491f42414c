// libFuzzer entry point for Keyhold's DER certificate reader: what storing a
// certificate on a token takes from it (its own DER, names, serial, RSA key).
// Any bytes must never crash, hang or leak.

#include "keyhold/CertificateInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    keyhold::certificate_info info;
    if (keyhold::parse_certificate(data, size, info)) {
        // What a certificate parsed from its own DER gives again.
        keyhold::certificate_info again;
        keyhold::parse_certificate(info.der.data(), info.der.size(), again);
    }
    return 0;
}
