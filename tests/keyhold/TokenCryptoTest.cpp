// Token cryptography through libKeyhold.so against a SoftHSM2 token: session
// key ciphers, digests and signatures compared with OpenSSL, and calls with a
// short output buffer that leave no operation open.
#include "tests/keyhold/TestCrypto.h"
#include "tests/keyhold/TokenFixture.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>

using namespace keyhold_test;

namespace {

// Computes the expected result with OpenSSL alone, so the token is not checked against itself. It
// needs a 16-byte key and whole blocks of data, because padding is off.
Bytes aesEcb(const Bytes& key, const Bytes& data, bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    Bytes out(data.size() + 16);
    int n = 0;
    int tail = 0;
    EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0);
    // With padding on, encrypting 32 bytes would give 48, and decrypting would fail on data that
    // carries no padding.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    EVP_CipherUpdate(ctx.get(), out.data(), &n, data.data(), static_cast<int>(data.size()));
    EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail);
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

class TokenCryptoTest : public TokenFixture {
protected:
    // Each test starts with row 0 connected and the user logged in; if either step fails, the test
    // body does not run.
    void SetUp() override
    {
        TokenFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(connectToken());
        uint32_t tries = 0;
        ASSERT_EQ(token_login(0, kUserPin, &tries), 0);
    }

    const Bytes key1 = Bytes(16, 0x11);
    // Exactly 32 bytes, two AES blocks, because the tests pass this length as a number and ECB
    // takes whole blocks only.
    const Bytes data = Bytes{'V', 'e', 'l', 't', 'a', ' ', 'k', 'e', 'y', 'h', 'o', 'l', 'd', ' ', 't', 'e',
                             's', 't', ' ', 'b', 'l', 'o', 'c', 'k', 's', ' ', 'o', 'f', ' ', 'A', 'E', 'S'};
};

TEST_F(TokenCryptoTest, SessionKeyCiphersAgreeWithOpenSsl)
{
    Bytes out(64);
    uint32_t length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(algo_encrypt_data(0, data.data(), 32, out.data(), &length), 1) << "no session key yet";

    ASSERT_EQ(algo_set_key(0, CKM_AES_ECB, key1.data(), 16), 0);
    ASSERT_EQ(algo_encrypt_data(0, data.data(), 32, out.data(), &length), 0);
    const Bytes cipher(out.begin(), out.begin() + length);
    EXPECT_EQ(cipher, aesEcb(key1, data, true));
    // The length is capacity on input and size on output. Encrypting left it at 32, so it is set
    // back to 64 before each further call.
    length = static_cast<uint32_t>(out.size());
    ASSERT_EQ(algo_decrypt_data(0, cipher.data(), 32, out.data(), &length), 0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + length), data);

    // A second key replaces the first.
    const Bytes key2(16, 0x22);
    ASSERT_EQ(algo_set_key(0, CKM_AES_ECB, key2.data(), 16), 0);
    length = static_cast<uint32_t>(out.size());
    ASSERT_EQ(algo_encrypt_data(0, data.data(), 32, out.data(), &length), 0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + length), aesEcb(key2, data, true));
}

TEST_F(TokenCryptoTest, ShortOutputLeavesNoOperationOpen)
{
    ASSERT_EQ(algo_set_key(0, CKM_AES_ECB, key1.data(), 16), 0);
    const Bytes cipher = aesEcb(key1, data, true);
    Bytes out(32, 0xEE);
    for (bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
        // Both exports have the same signature, so one loop body tests the two directions.
        auto run = encrypt ? algo_encrypt_data : algo_decrypt_data;
        const Bytes& input = encrypt ? data : cipher;
        uint32_t length = 31;
        // One byte too few for the 32 bytes of output. The 33 is a result code, not a needed
        // length: length itself stays at 31.
        EXPECT_EQ(run(0, input.data(), 32, out.data(), &length), 33);
        EXPECT_EQ(length, 31u);
        EXPECT_EQ(out, Bytes(32, 0xEE)) << "nothing written";
        length = 32;
        // A null output is refused even with enough length; unlike the digest below, the ciphers
        // offer no length query.
        EXPECT_EQ(run(0, input.data(), 32, nullptr, &length), 33);
        // The next call on the session starts a new operation.
        length = 32;
        // In PKCS#11 a too small buffer leaves the operation active, and starting another would
        // then fail. Success here shows that neither refused call left one behind.
        ASSERT_EQ(run(0, input.data(), 32, out.data(), &length), 0);
        EXPECT_EQ(out, encrypt ? cipher : data);
        // Restores the filler, so the decrypt pass can check again that nothing is written.
        out.assign(32, 0xEE);
    }
}

TEST_F(TokenCryptoTest, DigestAgreesWithOpenSslAndAShortBufferEndsTheOperation)
{
    Bytes digest(SHA256_DIGEST_LENGTH + 4, 0);
    uint32_t length = 0;
    // A null output asks for the length only: it succeeds and raises length from 0 to 32.
    ASSERT_EQ(algo_hash_data(0, CKM_SHA256, data.data(), 32, nullptr, &length), 0);
    EXPECT_EQ(length, 32u);
    length = 31;
    // A short buffer gives 2 here and replaces 31 with the needed 32, where the ciphers give 33
    // and leave the length alone.
    EXPECT_EQ(algo_hash_data(0, CKM_SHA256, data.data(), 32, digest.data(), &length), 2);
    EXPECT_EQ(length, 32u) << "the needed length";
    length = static_cast<uint32_t>(digest.size());
    ASSERT_EQ(algo_hash_data(0, CKM_SHA256, data.data(), 32, digest.data(), &length), 0);
    ASSERT_EQ(length, 32u);
    Bytes expected(SHA256_DIGEST_LENGTH);
    SHA256(data.data(), data.size(), expected.data());
    EXPECT_EQ(Bytes(digest.begin(), digest.begin() + 32), expected);
    EXPECT_EQ(algo_hash_data(0, 0x7FFFFFF0, data.data(), 32, digest.data(), &length), 2) << "unknown mechanism";
}

TEST_F(TokenCryptoTest, SignaturesAgreeWithOpenSsl)
{
    unsigned char modulus[128];
    uint32_t modulusLength = sizeof modulus;
    uint32_t exponent = 0;
    // The key is made under key spec 2 with 1024 bits, so modulus and signature both take 128
    // bytes.
    ASSERT_EQ(algo_rsa_generate_keypair(0, "Signer", 2, 1024, modulus, &modulusLength, &exponent), 0);
    // Turns the number into big-endian bytes for OpenSSL: 65537, or 0x010001, becomes 01 00 01.
    // Three bytes hold exponents below 2^24.
    const Bytes e = {static_cast<unsigned char>(exponent >> 16), static_cast<unsigned char>(exponent >> 8),
                     static_cast<unsigned char>(exponent)};
    Pkey publicKey = rsaPublicKey(Bytes(modulus, modulus + modulusLength), e);
    ASSERT_TRUE(publicKey);

    Bytes signature(128, 0);
    uint32_t length = 0;
    EXPECT_EQ(algo_rsa_pkcs1_sign(0, "Signer", 1, CKM_SHA256_RSA_PKCS, data.data(), 32, nullptr, &length), 2)
        << "no exchange key in the container";
    ASSERT_EQ(algo_rsa_pkcs1_sign(0, "Signer", 2, CKM_SHA256_RSA_PKCS, data.data(), 32, nullptr, &length), 0);
    EXPECT_EQ(length, 128u);
    // One byte short is refused with 2, and the full-sized call after it must be able to start a
    // new signature.
    length = 127;
    EXPECT_EQ(algo_rsa_pkcs1_sign(0, "Signer", 2, CKM_SHA256_RSA_PKCS, data.data(), 32, signature.data(), &length),
              2);
    length = 128;
    ASSERT_EQ(algo_rsa_pkcs1_sign(0, "Signer", 2, CKM_SHA256_RSA_PKCS, data.data(), 32, signature.data(), &length),
              0);
    // OpenSSL checks the signature with a key built from the exported modulus and exponent, so
    // this also proves that the exported numbers belong to the signing key.
    EXPECT_TRUE(verifySha256(publicKey.get(), data, signature));

    EXPECT_EQ(algo_rsa_pkcs1_verify(0, "Signer", 2, CKM_SHA256_RSA_PKCS, data.data(), 32, signature.data(), 128), 0);
    Bytes changed = data;
    // A single flipped bit must make the verification fail while the signature itself stays valid
    // for data.
    changed[5] ^= 1;
    EXPECT_EQ(algo_rsa_pkcs1_verify(0, "Signer", 2, CKM_SHA256_RSA_PKCS, changed.data(), 32, signature.data(), 128),
              2);
    // The container holds no key under spec 1, so even the right data and signature give 2.
    EXPECT_EQ(algo_rsa_pkcs1_verify(0, "Signer", 1, CKM_SHA256_RSA_PKCS, data.data(), 32, signature.data(), 128), 2);
    // Verifying leaves nothing open either.
    EXPECT_EQ(algo_rsa_pkcs1_verify(0, "Signer", 2, CKM_SHA256_RSA_PKCS, data.data(), 32, signature.data(), 128), 0);
}

TEST_F(TokenCryptoTest, CryptographyExportsApplyTheTokenRule)
{
    uint32_t length = 16;
    unsigned char out[16];
    // Only row 0 is connected. The 1 tells a refused row from the 2 that digest and signature
    // errors give in the tests above.
    EXPECT_EQ(algo_set_key(4, CKM_AES_ECB, key1.data(), 16), 1);
    EXPECT_EQ(algo_decrypt_data(4, data.data(), 16, out, &length), 1);
    EXPECT_EQ(algo_hash_data(4, CKM_SHA256, data.data(), 16, out, &length), 1);
    EXPECT_EQ(algo_rsa_pkcs1_sign(4, "Signer", 2, CKM_SHA256_RSA_PKCS, data.data(), 16, out, &length), 1);
    EXPECT_EQ(algo_rsa_pkcs1_verify(4, "Signer", 2, CKM_SHA256_RSA_PKCS, data.data(), 16, out, 16), 1);
}

} // namespace
