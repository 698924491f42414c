/*
 * Turns RSA keys held by OpenSSL into CryptoAPI blobs and reads the ALG_ID back out of a finished
 * one. Both writers start with the same header step, which vets the key, begins the blob afresh
 * and hands back the modulus with its rounded bit length. That length then fixes the width of each
 * number appended after it. No state is kept between calls.
 */
#include "keyhold/KeyBlob.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace keyhold {

namespace {

constexpr unsigned char kPrivateKeyBlob = 0x07;
constexpr unsigned char kPublicKeyBlob = 0x06;
constexpr unsigned char kBlobVersion = 0x02;
// Written low byte first, this becomes the bytes 52 53 41 31, the text "RSA1".
constexpr uint32_t kRsa1Magic = 0x31415352;
constexpr uint32_t kRsa2Magic = 0x32415352;

// Wipes each number before its memory is freed, since the private components pass through this
// type too.
struct BigNumFree {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
using big_number = std::unique_ptr<BIGNUM, BigNumFree>;

big_number parameter(const EVP_PKEY* key, const char* name)
{
    // Must start as null: OpenSSL then allocates the number and the caller owns it. A key without
    // the component, such as a public key asked for d, gives null.
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1)
        return nullptr;
    return big_number(raw);
}

// Shifts rather than a memory copy keep the order independent of the host: 0xA400 becomes 00 A4 00
// 00.
void append_le32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The number as exactly size bytes, least significant first.
bool append_little_endian(std::vector<unsigned char>& out, const BIGNUM* number, size_t size)
{
    // Kept as an offset because resize may move the data. A number too big for size bytes fails
    // with the vector already grown, so the caller must discard it.
    const size_t at = out.size();
    out.resize(at + size);
    return BN_bn2lebinpad(number, out.data() + at, static_cast<int>(size)) == static_cast<int>(size);
}

// Writes the 20 bytes that precede the numbers. The exponent is limited to 32 bits by its
// four-byte field. A modulus of 2047 bits is recorded as 2048, one of 1025 as 1040. A refused key
// leaves blob untouched.
bool header(const EVP_PKEY* key, unsigned char type, uint32_t alg_id, uint32_t magic, big_number& modulus,
            uint32_t& bits, std::vector<unsigned char>& blob)
{
    if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        return false;
    modulus = parameter(key, OSSL_PKEY_PARAM_RSA_N);
    const big_number exponent = parameter(key, OSSL_PKEY_PARAM_RSA_E);
    if (!modulus || !exponent || BN_num_bits(exponent.get()) > 32)
        return false;
    // Whole 16-bit steps, so the halves of the private blob are whole bytes.
    bits = static_cast<uint32_t>((BN_num_bits(modulus.get()) + 15) / 16 * 16);
    blob.clear();
    blob.push_back(type);
    blob.push_back(kBlobVersion);
    blob.push_back(0);
    blob.push_back(0);
    append_le32(blob, alg_id);
    append_le32(blob, magic);
    append_le32(blob, bits);
    append_le32(blob, static_cast<uint32_t>(BN_get_word(exponent.get())));
    return true;
}

} // namespace

bool write_private_key_blob(const EVP_PKEY* key, uint32_t alg_id, std::vector<unsigned char>& blob)
{
    big_number modulus;
    uint32_t bits = 0;
    if (!header(key, kPrivateKeyBlob, alg_id, kRsa2Magic, modulus, bits, blob))
        return false;
    const big_number p = parameter(key, OSSL_PKEY_PARAM_RSA_FACTOR1);
    const big_number q = parameter(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
    const big_number dp = parameter(key, OSSL_PKEY_PARAM_RSA_EXPONENT1);
    const big_number dq = parameter(key, OSSL_PKEY_PARAM_RSA_EXPONENT2);
    const big_number qinv = parameter(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    const big_number d = parameter(key, OSSL_PKEY_PARAM_RSA_D);
    if (!p || !q || !dp || !dq || !qinv || !d)
        return false;
    // For 2048 bits full is 256 and half is 128, so the numbers take 2 * 256 + 5 * 128 = 1152
    // bytes after the header.
    const size_t full = bits / 8;
    const size_t half = bits / 16;
    // Room for the whole blob first: a growing vector would leave copies of
    // the private numbers behind in memory it frees without wiping.
    blob.reserve(blob.size() + 2 * full + 5 * half);
    // The order is the blob's format and must not change. A prime longer than half the modulus
    // does not fit and fails the whole blob.
    const bool ok = append_little_endian(blob, modulus.get(), full) && append_little_endian(blob, p.get(), half)
                    && append_little_endian(blob, q.get(), half) && append_little_endian(blob, dp.get(), half)
                    && append_little_endian(blob, dq.get(), half) && append_little_endian(blob, qinv.get(), half)
                    && append_little_endian(blob, d.get(), full);
    if (!ok) {
        // Wiped before clear, which only resets the size and would leave the private numbers in
        // memory.
        OPENSSL_cleanse(blob.data(), blob.size());
        blob.clear();
    }
    return ok;
}

bool write_public_key_blob(const EVP_PKEY* key, uint32_t alg_id, std::vector<unsigned char>& blob)
{
    big_number modulus;
    uint32_t bits = 0;
    // The header step must run first, as it sets modulus and bits; 2048 bits give 20 + 256 = 276
    // bytes.
    return header(key, kPublicKeyBlob, alg_id, kRsa1Magic, modulus, bits, blob)
           && append_little_endian(blob, modulus.get(), bits / 8);
}

uint32_t blob_alg_id(const std::vector<unsigned char>& blob)
{
    if (blob.size() < kBlobAlgIdOffset + 4)
        return 0;
    const unsigned char* p = blob.data() + kBlobAlgIdOffset;
    // Each byte is widened before its shift, because p[3] << 24 on a plain int could reach the
    // sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace keyhold
