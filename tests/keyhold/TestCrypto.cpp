/*
 * Builds RSA keys, X.509 certificates and key blobs with OpenSSL's provider interface, and checks
 * signatures made with such keys. Numbers travel between the functions as big-endian byte vectors:
 * rsaParameter reads them out of a key, bignum turns bytes back into numbers, and privateKeyBlob
 * reverses them into little-endian fields. The functions share no state, so the only order is that
 * a key exists before it is used. Failed key generation gives a null key, and a failed parameter
 * read or signing gives an empty vector.
 */
#include "tests/keyhold/TestCrypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdint>

namespace keyhold_test {

namespace {

struct BnFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// BN_bin2bn takes the most significant byte first, so 01 00 01 becomes 65537.
Bn bignum(const Bytes& bytes)
{
    return Bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

// A number as exactly size bytes, least significant first.
void appendLittleEndian(Bytes& out, const Bytes& bigEndian, size_t size)
{
    // Right-aligned in the zeroed buffer, the number has its padding at the most significant end,
    // which the reversed insert then places last. With size 4, 01 02 is appended as 02 01 00 00.
    // The number must not be longer than size, or the copy would start before the buffer.
    Bytes padded(size, 0);
    std::copy(bigEndian.begin(), bigEndian.end(), padded.end() - static_cast<std::ptrdiff_t>(bigEndian.size()));
    out.insert(out.end(), padded.rbegin(), padded.rend());
}

void appendLe32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

} // namespace

Pkey generateRsa(unsigned bits, unsigned long exponent)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                                     EVP_PKEY_CTX_free);
    Bn e(BN_new());
    BN_set_word(e.get(), exponent);
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)) != 1
        || EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1)
        return nullptr;
    return Pkey(key);
}

Pkey rsaPublicKey(const Bytes& modulus, const Bytes& exponent)
{
    Bn n = bignum(modulus);
    Bn e = bignum(exponent);
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    // The builder refers to n and e until OSSL_PARAM_BLD_to_param copies them, so both must
    // outlive that call.
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e.get());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata_init(ctx) == 1)
        EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    return Pkey(key);
}

Bytes rsaParameter(const EVP_PKEY* key, const char* name)
{
    // A null pointer makes OpenSSL allocate the number, which Bn then owns. The result has no
    // leading zeros, which is why the blob fields are padded again.
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1)
        return {};
    Bn number(raw);
    Bytes bytes(static_cast<size_t>(BN_num_bytes(number.get())));
    BN_bn2bin(number.get(), bytes.data());
    return bytes;
}

Bytes makeCertificate(EVP_PKEY* subject, EVP_PKEY* issuer, const Bytes& serial, const std::string& commonName)
{
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    // The version field counts from zero, so 2 means X.509 v3.
    X509_set_version(certificate.get(), 2);
    Bn serialNumber = bignum(serial);
    BN_to_ASN1_INTEGER(serialNumber.get(), X509_get_serialNumber(certificate.get()));
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 30L * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Velta Test"), -1, -1,
                               0);
    // The issuer name equals the subject name even when another key signs; only the signature
    // tells the two cases apart.
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), subject);
    if (X509_sign(certificate.get(), issuer, EVP_sha256()) <= 0)
        return {};
    // The first call only measures. The second advances the pointer it is given, hence the
    // separate out.
    const int length = i2d_X509(certificate.get(), nullptr);
    Bytes der(static_cast<size_t>(length));
    unsigned char* out = der.data();
    i2d_X509(certificate.get(), &out);
    return der;
}

Bytes privateKeyBlob(const EVP_PKEY* key)
{
    const Bytes n = rsaParameter(key, OSSL_PKEY_PARAM_RSA_N);
    const Bytes e = rsaParameter(key, OSSL_PKEY_PARAM_RSA_E);
    // A modulus of 256 bytes gives 2048 bits, so the full fields take 256 bytes and the half-size
    // ones 128.
    const auto bits = static_cast<uint32_t>(n.size() * 8);
    Bytes blob = {0x07, 0x02, 0x00, 0x00};
    appendLe32(blob, 0x0000A400); // CALG_RSA_KEYX
    appendLe32(blob, 0x32415352); // "RSA2"
    appendLe32(blob, bits);
    uint32_t exponent = 0;
    // The bytes 01 00 01 accumulate as 0x1, 0x100 and 0x10001.
    for (unsigned char byte : e)
        exponent = (exponent << 8) | byte;
    appendLe32(blob, exponent);
    appendLittleEndian(blob, n, bits / 8);
    // The blob carries no field names, so this order and these widths are the format. The private
    // exponent comes last, at full modulus width.
    appendLittleEndian(blob, rsaParameter(key, OSSL_PKEY_PARAM_RSA_FACTOR1), bits / 16);
    appendLittleEndian(blob, rsaParameter(key, OSSL_PKEY_PARAM_RSA_FACTOR2), bits / 16);
    appendLittleEndian(blob, rsaParameter(key, OSSL_PKEY_PARAM_RSA_EXPONENT1), bits / 16);
    appendLittleEndian(blob, rsaParameter(key, OSSL_PKEY_PARAM_RSA_EXPONENT2), bits / 16);
    appendLittleEndian(blob, rsaParameter(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1), bits / 16);
    appendLittleEndian(blob, rsaParameter(key, OSSL_PKEY_PARAM_RSA_D), bits / 8);
    return blob;
}

bool verifySha256(EVP_PKEY* key, const Bytes& data, const Bytes& signature)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) == 1
           && EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
}

} // namespace keyhold_test
