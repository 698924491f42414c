// OpenSSL helpers for the token tests: keys, certificates and CryptoAPI key
// blobs made at test time.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

namespace keyhold_test {

using Bytes = std::vector<unsigned char>;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

Pkey generateRsa(unsigned bits, unsigned long exponent = 65537);
// A public key of any modulus and exponent, for certificates that must not
// match a token key.
Pkey rsaPublicKey(const Bytes& modulus, const Bytes& exponent);
// "n" or "e" of an RSA key, big-endian.
Bytes rsaParameter(const EVP_PKEY* key, const char* name);

// A certificate for subject's public key, signed with issuer.
Bytes makeCertificate(EVP_PKEY* subject, EVP_PKEY* issuer, const Bytes& serial, const std::string& commonName);

// The CryptoAPI PRIVATEKEYBLOB of an RSA key (ALG_ID CALG_RSA_KEYX).
Bytes privateKeyBlob(const EVP_PKEY* key);

bool verifySha256(EVP_PKEY* key, const Bytes& data, const Bytes& signature);

} // namespace keyhold_test
