// CryptoAPI RSA key blobs written from OpenSSL keys: PRIVATEKEYBLOB (header,
// "RSA2", then n, p, q, dp, dq, qinv, d) and PUBLICKEYBLOB (header, "RSA1",
// then n), all numbers least significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace keyhold {

// ALG_IDs of RSA keys: the exchange (key spec 1) and the signature key (2).
constexpr uint32_t kCalgRsaKeyx = 0x0000A400;
constexpr uint32_t kCalgRsaSign = 0x00002400;

// Offset of the ALG_ID in a blob's header.
constexpr size_t kBlobAlgIdOffset = 4;

// False for a key that is not RSA, or whose public exponent needs more than
// 32 bits. The private blob is key material: the caller wipes it.
bool write_private_key_blob(const EVP_PKEY* key, uint32_t alg_id, std::vector<unsigned char>& blob);
bool write_public_key_blob(const EVP_PKEY* key, uint32_t alg_id, std::vector<unsigned char>& blob);

// The ALG_ID of a blob, 0 when it is too short to have one.
uint32_t blob_alg_id(const std::vector<unsigned char>& blob);

} // namespace keyhold
