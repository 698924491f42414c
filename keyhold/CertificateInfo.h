// What storing a certificate on the token needs to know of it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace keyhold {

struct certificate_info {
    // The certificate's DER encoding, without anything that followed it.
    std::vector<unsigned char> der;
    // The display name (common name, else organisational unit, organisation,
    // e-mail address), UTF-8.
    std::string display_name;
    // The issuer's display name by the same rule (without alternative names).
    std::string issuer_display_name;
    // The serial number as a DER INTEGER.
    std::vector<unsigned char> serial_der;
    std::vector<unsigned char> subject_der;
    std::vector<unsigned char> issuer_der;
    // The RSA public key, big-endian; empty for other key types.
    std::vector<unsigned char> rsa_modulus;
    std::vector<unsigned char> rsa_exponent;
};

// The display name of an X.509 name: common name, else organisational unit,
// organisation, e-mail address; UTF-8, empty when it has none of them.
std::string simple_display_name(const void* x509_name);

// False when the bytes do not start with a DER X.509 certificate.
bool parse_certificate(const unsigned char* der, size_t length, certificate_info& info);

} // namespace keyhold
