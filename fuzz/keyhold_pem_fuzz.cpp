// libFuzzer entry point for Keyhold's PEM reader: a certificate file or
// buffer as x509_import_certificate(_data) reads it, PEM text to DER and the
// DER parsed. Any bytes must never crash, hang or leak.

#include "keyhold/CertificateFile.h"
#include "keyhold/CertificateInfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> buffer(data, data + size);
    if (!keyhold::pem_to_der(buffer))
        return 0;
    keyhold::certificate_info info;
    keyhold::parse_certificate(buffer.data(), buffer.size(), info);
    return 0;
}
