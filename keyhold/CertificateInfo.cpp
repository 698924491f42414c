/*
 * Decodes a DER certificate with OpenSSL and copies its names, serial number and RSA public key
 * into plain strings and byte vectors. parse_certificate decodes the bytes once, and the helpers
 * then each read one part of the decoded X509. That object stays owned by a unique_ptr until the
 * function returns; the names, serial number and key taken from it are borrowed and must not be
 * freed. simple_display_name shares name_display with the parser, so both choose a name by the
 * same order.
 */
#include "keyhold/CertificateInfo.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <climits>
#include <memory>

namespace keyhold {

namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct BigNumFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
struct NamesFree {
    void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};

// OpenSSL allocates the UTF-8 buffer, so it is copied by its length and then freed; a failed
// conversion gives an empty string.
std::string utf8_of(const ASN1_STRING* text)
{
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, text);
    if (length < 0)
        return {};
    std::string result(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
    OPENSSL_free(utf8);
    return result;
}

std::string first_entry(const X509_NAME* name, int nid)
{
    // The -1 starts the search before entry 0, so the first of several entries of one kind is
    // taken.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    return utf8_of(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
}

std::string name_display(const X509_NAME* name)
{
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
        std::string text = first_entry(name, nid);
        // An entry that is present but empty, or cannot be converted, falls through to the next
        // kind.
        if (!text.empty())
            return text;
    }
    return {};
}

std::string display_name_of(X509* certificate)
{
    std::string text = name_display(X509_get_subject_name(certificate));
    if (!text.empty())
        return text;
    std::unique_ptr<GENERAL_NAMES, NamesFree> alt_names(static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
    // Only a subject without a usable name gets here; the first e-mail entry decides, even if its
    // text is empty.
    if (alt_names) {
        for (int i = 0; i < sk_GENERAL_NAME_num(alt_names.get()); ++i) {
            const GENERAL_NAME* entry = sk_GENERAL_NAME_value(alt_names.get(), i);
            if (entry->type == GEN_EMAIL)
                return utf8_of(entry->d.rfc822Name);
        }
    }
    return {};
}

template <typename T, typename Encoder>
std::vector<unsigned char> encode(T* object, Encoder encoder)
{
    // A null output asks only for the length. The second call advances the pointer it is given,
    // hence the separate variable out.
    const int length = encoder(object, nullptr);
    if (length <= 0)
        return {};
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    unsigned char* out = bytes.data();
    encoder(object, &out);
    return bytes;
}

std::vector<unsigned char> big_endian(const EVP_PKEY* key, const char* parameter)
{
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, parameter, &raw) != 1)
        return {};
    std::unique_ptr<BIGNUM, BigNumFree> number(raw);
    // BN_num_bytes counts no leading zeros: the exponent 65537 becomes the three bytes 01 00 01.
    std::vector<unsigned char> bytes(static_cast<size_t>(BN_num_bytes(number.get())));
    BN_bn2bin(number.get(), bytes.data());
    return bytes;
}

} // namespace

std::string simple_display_name(const void* x509_name)
{
    return x509_name == nullptr ? std::string() : name_display(static_cast<const X509_NAME*>(x509_name));
}

bool parse_certificate(const unsigned char* der, size_t length, certificate_info& info)
{
    if (der == nullptr || length == 0 || length > static_cast<size_t>(LONG_MAX))
        return false;
    const unsigned char* cursor = der;
    std::unique_ptr<X509, X509Free> certificate(d2i_X509(nullptr, &cursor, static_cast<long>(length)));
    if (!certificate)
        return false;
    // d2i_X509 has moved cursor just past the certificate: of 1000 certificate bytes and 24
    // trailing ones, 1000 are kept.
    info.der.assign(der, cursor);
    info.display_name = display_name_of(certificate.get());
    info.issuer_display_name = name_display(X509_get_issuer_name(certificate.get()));
    info.serial_der = encode(X509_get_serialNumber(certificate.get()), i2d_ASN1_INTEGER);
    info.subject_der = encode(X509_get_subject_name(certificate.get()), i2d_X509_NAME);
    info.issuer_der = encode(X509_get_issuer_name(certificate.get()), i2d_X509_NAME);
    // A failure here leaves info partly filled, so its contents count only after true.
    if (info.serial_der.empty() || info.subject_der.empty() || info.issuer_der.empty())
        return false;
    info.rsa_modulus.clear();
    info.rsa_exponent.clear();
    const EVP_PKEY* key = X509_get0_pubkey(certificate.get());
    if (key != nullptr && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) {
        info.rsa_modulus = big_endian(key, OSSL_PKEY_PARAM_RSA_N);
        info.rsa_exponent = big_endian(key, OSSL_PKEY_PARAM_RSA_E);
    }
    return true;
}

} // namespace keyhold
