/*
 * Produces a PKCS#10 request signed by an RSA key that stays in the PKCS#11 token. generate_csr
 * parses the subject, opens the provider and logs in, finds the key pair by CKA_ID, and rebuilds
 * the public key in OpenSSL from modulus and exponent. OpenSSL then encodes the part to be signed,
 * the token signs its SHA-256 digest, and the finished DER goes out as Base64. The status number
 * returned tells at which stage it stopped. OpenSSL objects are held in unique_ptr with the small
 * deleters below, so the many early returns free them.
 */
#include "keyhold/CertRequest.h"

#include "keyhold/AttributeTemplate.h"
#include "keyhold/Base64.h"
#include "keyhold/ObjectSearch.h"
#include "keyhold/ProviderRegistry.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>
#include <new>

namespace keyhold {

namespace {

struct NameFree {
    void operator()(X509_NAME* n) const { X509_NAME_free(n); }
};
struct ReqFree {
    void operator()(X509_REQ* r) const { X509_REQ_free(r); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BldFree {
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamsFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct BnFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
struct AlgorFree {
    void operator()(X509_ALGOR* a) const { X509_ALGOR_free(a); }
};
struct BitsFree {
    void operator()(ASN1_BIT_STRING* b) const { ASN1_BIT_STRING_free(b); }
};

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The attribute name OpenSSL knows for a name of the text.
std::string attribute_name(std::string key)
{
    if (key.rfind("OID.", 0) == 0 || key.rfind("oid.", 0) == 0)
        key = key.substr(4);
    std::string upper;
    // Upper-casing covers ASCII letters alone and so does not depend on the locale.
    for (char c : key)
        upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
    // Matched against the upper-case copy, so "cn" and "CN" are equal. Some names differ from
    // OpenSSL's: "S" becomes "ST" and "E" becomes "emailAddress".
    static const std::pair<const char*, const char*> names[] = {
        {"CN", "CN"}, {"L", "L"},   {"O", "O"},         {"OU", "OU"},           {"C", "C"},
        {"S", "ST"},  {"ST", "ST"}, {"E", "emailAddress"}, {"STREET", "street"}, {"DC", "DC"},
        {"T", "title"}, {"G", "GN"}, {"GN", "GN"}, {"SN", "SN"}, {"I", "initials"},
        {"SERIALNUMBER", "serialNumber"},
    };
    for (const auto& [text, name] : names) {
        if (upper == text)
            return name;
    }
    // A dotted OID stays as it is; anything else is refused.
    for (char c : key) {
        if (!(c == '.' || (c >= '0' && c <= '9')))
            return {};
    }
    // An empty key also arrives here and comes back empty, which parse_x500_subject refuses.
    return key;
}

// Splits the text into its RDN texts at ',' and ';' outside quotes.
bool split_rdns(const std::string& text, std::vector<std::string>& parts)
{
    std::string current;
    bool quoted = false;
    for (char c : text) {
        // The quotes stay in the part, and parse_x500_subject strips them later. CN="A, B", O=C
        // therefore splits into two parts, not three.
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == ',' || c == ';')) {
            parts.push_back(current);
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    if (quoted)
        return false;
    // The last part is added even when empty, so a trailing separator leaves a part without '='
    // and the whole subject is refused.
    parts.push_back(current);
    return true;
}

std::unique_ptr<EVP_PKEY, PkeyFree> rsa_public_key(const std::vector<unsigned char>& modulus,
                                                  const std::vector<unsigned char>& exponent)
{
    // PKCS#11 gives big integers most significant byte first, the order BN_bin2bn reads. The
    // builder refers to n and e until OSSL_PARAM_BLD_to_param has run, so both must live at least
    // that long.
    std::unique_ptr<BIGNUM, BnFree> n(BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr));
    std::unique_ptr<BIGNUM, BnFree> e(BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr));
    std::unique_ptr<OSSL_PARAM_BLD, BldFree> build(OSSL_PARAM_BLD_new());
    if (!n || !e || !build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1
        || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        return nullptr;
    std::unique_ptr<OSSL_PARAM, ParamsFree> params(OSSL_PARAM_BLD_to_param(build.get()));
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1
        || EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    return std::unique_ptr<EVP_PKEY, PkeyFree>(key);
}

// DigestInfo of SHA-256 (RFC 8017), followed by the 32-byte digest.
const unsigned char kSha256DigestInfo[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                           0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

} // namespace

// The caller owns the returned name and releases it with X509_NAME_free.
X509_NAME* parse_x500_subject(const std::string& text)
{
    std::vector<std::string> parts;
    if (!split_rdns(text, parts))
        return nullptr;
    std::unique_ptr<X509_NAME, NameFree> name(X509_NAME_new());
    if (!name)
        return nullptr;
    // The text names the most specific RDN first; the encoding starts with
    // the least specific one.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        // The first '=' divides name from value, so a value may itself contain '='.
        const size_t equals = part->find('=');
        if (equals == std::string::npos)
            return nullptr;
        const std::string field = attribute_name(trim(part->substr(0, equals)));
        std::string value = trim(part->substr(equals + 1));
        // Quotes go after trimming, so blanks inside them are kept while blanks around them are
        // lost.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // The -1 appends at the end and the 0 starts a new RDN, so the entries keep the order of
        // this loop and none are joined into a multi-valued RDN.
        if (field.empty() || value.empty()
            || X509_NAME_add_entry_by_txt(name.get(), field.c_str(), MBSTRING_ASC,
                                          reinterpret_cast<const unsigned char*>(value.data()),
                                          static_cast<int>(value.size()), -1, 0)
                   != 1)
            return nullptr;
    }
    return X509_NAME_entry_count(name.get()) > 0 ? name.release() : nullptr;
}

int32_t generate_csr(const char* pin, const char* container, uint32_t key_spec, const char* provider,
                     const char* subject, char* output, uint32_t* length)
{
    // strnlen stops one past the limit, so an overlong subject is detected without reading it to
    // its end: 255 bytes pass, 256 do not.
    if (length == nullptr || subject == nullptr || strnlen(subject, kMaxSubjectLength + 1) > kMaxSubjectLength)
        return 1;
    std::unique_ptr<X509_NAME, NameFree> name(parse_x500_subject(subject));
    if (!name)
        return 1;
    if (i2d_X509_NAME(name.get(), nullptr) <= 0)
        return 3;

    if (container == nullptr || strnlen(container, kMaxContainerLength + 1) > kMaxContainerLength)
        return 4;
    // Must outlive the work below: token refers into it, and the token session is used up to the
    // last C_Sign.
    provider_context context;
    if (context.acquire(provider, nullptr) != 0)
        return 4;
    const token_context& token = context.token();
    const std::vector<unsigned char> id = provider_key_id(container, key_spec);
    attribute_template private_search;
    private_search.add_ulong(CKA_CLASS, CKO_PRIVATE_KEY).add_bytes(CKA_ID, id);
    // Login has to come before the search, because a token hides private objects from a session
    // that is not logged in.
    if (!context.login(pin))
        return 5;
    const CK_OBJECT_HANDLE private_key = find_first_object(token, private_search);
    if (private_key == 0)
        return 4; // no key of that spec in the container
    attribute_template public_search;
    public_search.add_ulong(CKA_CLASS, CKO_PUBLIC_KEY).add_bytes(CKA_ID, id);
    CK_OBJECT_HANDLE public_key = find_first_object(token, public_search);
    // Without a public key object the private one is asked instead, since an RSA private key
    // object can also carry the modulus and public exponent. If it does not, the reads below end
    // in status 5.
    if (public_key == 0)
        public_key = private_key;
    std::vector<unsigned char> modulus;
    std::vector<unsigned char> exponent;
    if (read_attribute(token, public_key, CKA_MODULUS, modulus) != CKR_OK
        || read_attribute(token, public_key, CKA_PUBLIC_EXPONENT, exponent) != CKR_OK)
        return 5;
    std::unique_ptr<EVP_PKEY, PkeyFree> key = rsa_public_key(modulus, exponent);
    if (!key)
        return 7;

    std::unique_ptr<X509_REQ, ReqFree> request(X509_REQ_new());
    std::unique_ptr<X509_ALGOR, AlgorFree> algorithm(X509_ALGOR_new());
    if (!request || !algorithm)
        return 6;
    // The signature algorithm needs an explicit NULL parameter, hence V_ASN1_NULL. The set1 call
    // copies the algorithm, so the unique_ptr still owns and frees its own.
    if (X509_REQ_set_version(request.get(), X509_REQ_VERSION_1) != 1
        || X509_REQ_set_subject_name(request.get(), name.get()) != 1 || X509_REQ_set_pubkey(request.get(), key.get()) != 1
        || X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256WithRSAEncryption), V_ASN1_NULL, nullptr) != 1
        || X509_REQ_set1_signature_algo(request.get(), algorithm.get()) != 1)
        return 7;
    // A null pointer makes OpenSSL allocate the buffer, which is released once it has been hashed.
    unsigned char* tbs = nullptr;
    const int tbs_length = i2d_re_X509_REQ_tbs(request.get(), &tbs);
    if (tbs_length <= 0)
        return 8;
    // CKM_RSA_PKCS pads and signs but does not hash or name the digest, so the DigestInfo is put
    // together here: 19 bytes of prefix and 32 of digest, 51 in all.
    unsigned char to_sign[sizeof kSha256DigestInfo + SHA256_DIGEST_LENGTH];
    std::memcpy(to_sign, kSha256DigestInfo, sizeof kSha256DigestInfo);
    SHA256(tbs, static_cast<size_t>(tbs_length), to_sign + sizeof kSha256DigestInfo);
    OPENSSL_free(tbs);

    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    // With a null buffer C_Sign reports just the length and leaves the operation active, so the
    // second C_Sign needs no new C_SignInit.
    CK_ULONG signature_length = 0;
    if (token.functions->C_SignInit(token.session, &mechanism, private_key) != CKR_OK
        || token.functions->C_Sign(token.session, to_sign, sizeof to_sign, nullptr, &signature_length) != CKR_OK) {
        return 8;
    }
    std::vector<unsigned char> signature;
    try {
        signature.resize(signature_length);
    } catch (const std::bad_alloc&) {
        return 9; // the session closes with the context, ending the operation
    }
    if (token.functions->C_Sign(token.session, to_sign, sizeof to_sign, signature.data(), &signature_length) != CKR_OK)
        return 10;
    // The first length may be an upper bound, so the buffer is cut to what the token wrote.
    signature.resize(signature_length);
    std::unique_ptr<ASN1_BIT_STRING, BitsFree> bits(ASN1_BIT_STRING_new());
    if (!bits || ASN1_BIT_STRING_set(bits.get(), signature.data(), static_cast<int>(signature.size())) != 1)
        return 9;
    // All bits count, trailing zero bits included.
    bits->flags &= ~(ASN1_STRING_FLAG_BITS_LEFT | 0x07);
    // With this flag the low three bits give the count of unused bits, here 0. Without it the
    // encoder would work that count out from trailing zero bits, and a signature ending in 0x80
    // would be marked as having 7 unused bits.
    bits->flags |= ASN1_STRING_FLAG_BITS_LEFT;
    // The request takes ownership of the bit string, hence release().
    X509_REQ_set0_signature(request.get(), bits.release());

    const int der_length = i2d_X509_REQ(request.get(), nullptr);
    if (der_length <= 0)
        return 10;
    std::vector<unsigned char> der(static_cast<size_t>(der_length));
    // i2d_X509_REQ advances the pointer it is given, so it gets a copy and der keeps its start.
    unsigned char* cursor = der.data();
    i2d_X509_REQ(request.get(), &cursor);

    const size_t room = base64_room(der.size());
    if (room > 0xFFFFFFFFU)
        return 11;
    // A null output asks for the size. The key has already signed by now, because the size is
    // taken from the finished DER.
    if (output == nullptr) {
        *length = static_cast<uint32_t>(room);
        return 0;
    }
    // The needed room counts the terminator, while the length set on success does not: 700 bytes
    // of DER need 937, and success reports 936.
    if (*length < room) {
        *length = static_cast<uint32_t>(room);
        return 11;
    }
    const std::string text = base64_encode(der.data(), der.size());
    std::memcpy(output, text.c_str(), text.size() + 1);
    *length = static_cast<uint32_t>(text.size());
    return 0;
}

} // namespace keyhold
