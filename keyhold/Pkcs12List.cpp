#include "keyhold/Pkcs12List.h"

#include "keyhold/CertificateFile.h"
#include "keyhold/CertificateInfo.h"
#include "keyhold/KeyBlob.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

namespace keyhold {

namespace {

struct Pkcs12Free {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
};
struct SafesFree {
    void operator()(STACK_OF(PKCS7) * s) const { sk_PKCS7_pop_free(s, PKCS7_free); }
};
struct BagsFree {
    void operator()(STACK_OF(PKCS12_SAFEBAG) * s) const { sk_PKCS12_SAFEBAG_pop_free(s, PKCS12_SAFEBAG_free); }
};
struct P8Free {
    void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

struct parsed_key {
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    uint32_t key_spec = 1;
};

// What went wrong with a part that could not be decrypted.
enum class bag_failure { none, wrong_password, unsupported };

struct parsed_bags {
    std::vector<parsed_key> keys;
    std::vector<std::unique_ptr<X509, X509Free>> certificates;
    bag_failure failure = bag_failure::none;
};

// Older exporters protect certificates with RC2 (40-bit) and keys with
// triple DES; OpenSSL keeps RC2 in its legacy provider. PFX files are read in
// a library context of their own with the default and the legacy provider,
// so nothing else in the process is offered the legacy algorithms.
OSSL_LIB_CTX* pkcs12_library_context()
{
    static OSSL_LIB_CTX* const context = [] {
        OSSL_LIB_CTX* made = OSSL_LIB_CTX_new();
        if (made == nullptr)
            return made;
        // Without the legacy provider such files report an unsupported
        // algorithm; everything else still reads.
        OSSL_PROVIDER_load(made, "default");
        OSSL_PROVIDER_load(made, "legacy");
        ERR_clear_error();
        return made;
    }();
    return context;
}

// Makes the PFX context this thread's default for the lifetime of the guard.
class pkcs12_context_guard {
public:
    pkcs12_context_guard()
    {
        if (OSSL_LIB_CTX* context = pkcs12_library_context())
            previous_ = OSSL_LIB_CTX_set0_default(context);
    }
    ~pkcs12_context_guard()
    {
        if (previous_ != nullptr)
            OSSL_LIB_CTX_set0_default(previous_);
    }
    pkcs12_context_guard(const pkcs12_context_guard&) = delete;
    pkcs12_context_guard& operator=(const pkcs12_context_guard&) = delete;

private:
    OSSL_LIB_CTX* previous_ = nullptr;
};

// A decryption that failed because no provider has the algorithm, or
// because the password does not open it. The error queue is emptied.
bag_failure failure_from_errors()
{
    bag_failure failure = bag_failure::wrong_password;
    for (unsigned long error = ERR_get_error(); error != 0; error = ERR_get_error()) {
        const int reason = ERR_GET_REASON(error);
        if (reason == ERR_R_UNSUPPORTED
            || (ERR_GET_LIB(error) == ERR_LIB_EVP
                && (reason == EVP_R_UNKNOWN_CIPHER || reason == EVP_R_UNKNOWN_PBE_ALGORITHM
                    || reason == EVP_R_UNSUPPORTED_CIPHER || reason == EVP_R_UNSUPPORTED_PRF
                    || reason == EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION
                    || reason == EVP_R_UNSUPPORTED_KEYLENGTH || reason == EVP_R_UNKNOWN_DIGEST)))
            failure = bag_failure::unsupported;
    }
    return failure;
}

void note_failure(parsed_bags& out)
{
    const bag_failure failure = failure_from_errors();
    if (out.failure != bag_failure::unsupported)
        out.failure = failure;
}

// A key whose bag says it may only sign is a signature key; any other is an
// exchange key.
uint32_t key_spec_of(const PKCS8_PRIV_KEY_INFO* p8)
{
    const STACK_OF(X509_ATTRIBUTE)* attributes = PKCS8_pkey_get0_attrs(p8);
    const int at = X509at_get_attr_by_NID(attributes, NID_key_usage, -1);
    if (at < 0)
        return 1;
    const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(X509at_get_attr(attributes, at), 0);
    if (value == nullptr || value->type != V_ASN1_BIT_STRING)
        return 1;
    const ASN1_BIT_STRING* bits = value->value.bit_string;
    const bool signs = ASN1_BIT_STRING_get_bit(bits, 0) != 0;       // digitalSignature
    const bool exchanges = ASN1_BIT_STRING_get_bit(bits, 4) != 0;   // keyAgreement
    const bool enciphers = ASN1_BIT_STRING_get_bit(bits, 2) != 0;   // keyEncipherment
    return signs && !exchanges && !enciphers ? 2 : 1;
}

void add_key(parsed_bags& out, const PKCS8_PRIV_KEY_INFO* p8)
{
    parsed_key key;
    key.key.reset(EVP_PKCS82PKEY(p8));
    if (!key.key)
        return;
    key.key_spec = key_spec_of(p8);
    out.keys.push_back(std::move(key));
}

void collect_bags(const STACK_OF(PKCS12_SAFEBAG) * bags, const char* password, int password_length,
                  parsed_bags& out, int depth)
{
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_keyBag:
            if (const PKCS8_PRIV_KEY_INFO* p8 = PKCS12_SAFEBAG_get0_p8inf(bag))
                add_key(out, p8);
            break;
        case NID_pkcs8ShroudedKeyBag: {
            // A key that does not decrypt means a wrong password even where
            // no MAC said so: it must not end as a list without that key.
            std::unique_ptr<PKCS8_PRIV_KEY_INFO, P8Free> p8(PKCS12_decrypt_skey(bag, password, password_length));
            if (p8)
                add_key(out, p8.get());
            else
                note_failure(out);
            break;
        }
        case NID_certBag:
            if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
                std::unique_ptr<X509, X509Free> certificate(PKCS12_SAFEBAG_get1_cert(bag));
                if (certificate)
                    out.certificates.push_back(std::move(certificate));
            }
            break;
        case NID_safeContentsBag:
            if (depth < 4)
                collect_bags(PKCS12_SAFEBAG_get0_safes(bag), password, password_length, out, depth + 1);
            break;
        default:
            break;
        }
    }
}

bool collect(PKCS12* p12, const char* password, int password_length, parsed_bags& out)
{
    std::unique_ptr<STACK_OF(PKCS7), SafesFree> safes(PKCS12_unpack_authsafes(p12));
    if (!safes)
        return false;
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7* safe = sk_PKCS7_value(safes.get(), i);
        std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), BagsFree> bags;
        switch (OBJ_obj2nid(safe->type)) {
        case NID_pkcs7_data:
            bags.reset(PKCS12_unpack_p7data(safe));
            break;
        case NID_pkcs7_encrypted:
            bags.reset(PKCS12_unpack_p7encdata(safe, password, password_length));
            break;
        default:
            break;
        }
        if (!bags) {
            note_failure(out);
            return false;
        }
        collect_bags(bags.get(), password, password_length, out, 0);
    }
    return out.failure == bag_failure::none;
}

// The password that opens the PFX: the given one, or for an empty one the
// empty text and then no password at all.
bool open_with_password(PKCS12* p12, const char* password, const char*& used, int& used_length)
{
    const bool empty = password == nullptr || password[0] == '\0';
    const bool has_mac = PKCS12_mac_present(p12) == 1;
    if (!empty) {
        used = password;
        used_length = static_cast<int>(std::strlen(password));
        return !has_mac || PKCS12_verify_mac(p12, used, used_length) == 1;
    }
    if (!has_mac || PKCS12_verify_mac(p12, "", 0) == 1) {
        used = "";
        used_length = 0;
        return true;
    }
    used = nullptr;
    used_length = 0;
    return PKCS12_verify_mac(p12, nullptr, 0) == 1;
}

bool make_entry(X509* certificate, const parsed_bags& bags, pkcs12_entry& entry)
{
    const parsed_key* match = nullptr;
    for (const parsed_key& key : bags.keys) {
        if (X509_check_private_key(certificate, key.key.get()) == 1) {
            match = &key;
            break;
        }
    }
    if (match == nullptr)
        return false; // an authority certificate of the chain
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0)
        return false;
    entry.certificate.resize(static_cast<size_t>(length));
    unsigned char* cursor = entry.certificate.data();
    i2d_X509(certificate, &cursor);
    certificate_info info;
    if (!parse_certificate(entry.certificate.data(), entry.certificate.size(), info))
        return false;
    entry.subject_name = cut_utf8(info.display_name, kMaxNameLength);
    entry.issuer_name = cut_utf8(info.issuer_display_name, kMaxNameLength);
    entry.key_spec = match->key_spec;
    const uint32_t alg_id = entry.key_spec == 2 ? kCalgRsaSign : kCalgRsaKeyx;
    return write_private_key_blob(match->key.get(), alg_id, entry.private_key_blob.bytes)
           && write_public_key_blob(match->key.get(), alg_id, entry.public_key_blob);
}

} // namespace

std::vector<pkcs12_entry>& pkcs12_list()
{
    static std::vector<pkcs12_entry> list;
    return list;
}

std::string cut_utf8(const std::string& text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

pkcs12_parse_result parse_pkcs12_file(const char* file_name, const char* password)
{
    secret_bytes raw;
    if (!read_whole_file(file_name, raw.bytes))
        return pkcs12_parse_result::unreadable;
    return parse_pkcs12_bytes(raw.bytes, password);
}

pkcs12_parse_result parse_pkcs12_bytes(const std::vector<unsigned char>& raw, const char* password)
{
    std::vector<pkcs12_entry>& list = pkcs12_list();
    list.clear();
    if (password != nullptr && std::strlen(password) > kMaxPfxPasswordLength)
        return pkcs12_parse_result::not_imported;

    const pkcs12_context_guard context;
    ERR_clear_error();
    const unsigned char* cursor = raw.data();
    std::unique_ptr<PKCS12, Pkcs12Free> p12(d2i_PKCS12(nullptr, &cursor, static_cast<long>(raw.size())));
    const char* used = nullptr;
    int used_length = 0;
    parsed_bags bags;
    if (!p12) {
        ERR_clear_error();
        return pkcs12_parse_result::not_imported;
    }
    // An integrity check whose digest or MAC form no provider has says
    // nothing about the password.
    if (!open_with_password(p12.get(), password, used, used_length))
        return failure_from_errors() == bag_failure::unsupported ? pkcs12_parse_result::unsupported
                                                                 : pkcs12_parse_result::not_imported;
    if (!collect(p12.get(), used, used_length, bags)) {
        ERR_clear_error();
        return bags.failure == bag_failure::unsupported ? pkcs12_parse_result::unsupported
                                                        : pkcs12_parse_result::not_imported;
    }

    for (const auto& certificate : bags.certificates) {
        pkcs12_entry entry;
        if (!make_entry(certificate.get(), bags, entry))
            continue;
        if (list.size() < kMaxPkcs12Entries)
            list.push_back(std::move(entry));
    }
    return pkcs12_parse_result::ok;
}

} // namespace keyhold
