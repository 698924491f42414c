// Storing keys and certificates in a container, against a real SoftHSM2
// token reached through the stand-in vendor module.
#include "keyhold/ContainerObjects.h"
#include "keyhold/KeyImport.h"
#include "keyhold/ObjectSearch.h"
#include "tests/keyhold/TestCrypto.h"
#include "tests/keyhold/TestToken.h"

#include <gtest/gtest.h>

#include <openssl/core_names.h>

#include <cstring>

using namespace keyhold_test;
using keyhold::token_context;

namespace {

constexpr const char* kImportContainer = "Imported";
constexpr uint32_t kSpec = 1;

class KeyImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(token_.ok()) << token_.error().toStdString();
        ASSERT_TRUE(TestModule::instance().ok());
        TestModule::instance().reset();
        f_ = TestModule::instance().functions();
        ASSERT_NE(f_, nullptr);
        CK_C_INITIALIZE_ARGS args{};
        args.flags = CKF_OS_LOCKING_OK;
        ASSERT_EQ(f_->C_Initialize(&args), CKR_OK);
        user_ = std::make_unique<UserSession>();
        ASSERT_TRUE(user_->ok());
        token.functions = f_;
        token.extension = TestModule::instance().extension();
        token.session = user_->handle();
    }
    void TearDown() override
    {
        user_.reset();
        f_->C_Finalize(nullptr);
        TestModule::instance().reset();
    }

    static EVP_PKEY* key()
    {
        static Pkey k = generateRsa(2048);
        return k.get();
    }

    std::vector<CK_OBJECT_HANDLE> containerObjects(CK_OBJECT_CLASS objectClass)
    {
        keyhold::attribute_template search;
        search.add_ulong(CKA_CLASS, objectClass).add_container(kImportContainer, kSpec);
        return keyhold::find_objects(token, search, 16);
    }

    Bytes attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type)
    {
        Bytes value;
        EXPECT_EQ(keyhold::read_attribute(token, object, type, value), CKR_OK);
        return value;
    }

    TestToken token_;
    CK_FUNCTION_LIST_PTR f_ = nullptr;
    std::unique_ptr<UserSession> user_;
    token_context token;
};

TEST_F(KeyImportTest, PrivateKeyBlobBecomesAKeyPairThatSignsAndNeverLeavesTheToken)
{
    const Bytes blob = privateKeyBlob(key());
    ASSERT_EQ(keyhold::import_private_key(token, kImportContainer, kSpec, nullptr, 0, blob.data(), blob.size()), CKR_OK);

    uint32_t type = 0;
    uint32_t bits = 0;
    unsigned char modulus[256];
    unsigned char exponent[4] = {0, 0, 0, 0};
    ASSERT_EQ(keyhold::read_container_public_key(token, kImportContainer, kSpec, &type, &bits, modulus, exponent), 0);
    EXPECT_EQ(bits, 2048u);
    EXPECT_EQ(Bytes(modulus, modulus + 256), rsaParameter(key(), OSSL_PKEY_PARAM_RSA_N));
    EXPECT_EQ(Bytes(exponent, exponent + 3), (Bytes{0x01, 0x00, 0x01}));

    const std::vector<CK_OBJECT_HANDLE> privateKeys = containerObjects(CKO_PRIVATE_KEY);
    ASSERT_EQ(privateKeys.size(), 1u);
    const CK_OBJECT_HANDLE privateKey = privateKeys[0];
    EXPECT_EQ(attribute(privateKey, CKA_SENSITIVE), Bytes{CK_TRUE});
    EXPECT_EQ(attribute(privateKey, CKA_EXTRACTABLE), Bytes{CK_FALSE});
    EXPECT_EQ(attribute(privateKey, CKA_ID), keyhold::key_object_id(kImportContainer, kSpec));
    Bytes value;
    EXPECT_EQ(keyhold::read_attribute(token, privateKey, CKA_PRIVATE_EXPONENT, value), CKR_ATTRIBUTE_SENSITIVE);

    // The token's key signs what the original key's public half verifies.
    const Bytes data = {'v', 'e', 'l', 't', 'a'};
    CK_MECHANISM mechanism{CKM_SHA256_RSA_PKCS, nullptr, 0};
    ASSERT_EQ(f_->C_SignInit(token.session, &mechanism, privateKey), CKR_OK);
    Bytes signature(256);
    CK_ULONG length = signature.size();
    ASSERT_EQ(f_->C_Sign(token.session, const_cast<unsigned char*>(data.data()), data.size(), signature.data(),
                         &length),
              CKR_OK);
    signature.resize(length);
    EXPECT_TRUE(verifySha256(key(), data, signature));
}

TEST_F(KeyImportTest, WholeExponentIsKeptAndCallerIdentifierUsed)
{
    Pkey wide = generateRsa(1024, 0x01000001);
    ASSERT_TRUE(wide);
    const Bytes blob = privateKeyBlob(wide.get());
    const Bytes id = {0xCA, 0xFE};
    ASSERT_EQ(keyhold::import_private_key(token, kImportContainer, kSpec, id.data(), id.size(), blob.data(), blob.size()),
              CKR_OK);
    const std::vector<CK_OBJECT_HANDLE> publicKeys = containerObjects(CKO_PUBLIC_KEY);
    ASSERT_EQ(publicKeys.size(), 1u);
    EXPECT_EQ(attribute(publicKeys[0], CKA_PUBLIC_EXPONENT), (Bytes{0x01, 0x00, 0x00, 0x01}));
    EXPECT_EQ(attribute(publicKeys[0], CKA_ID), id);
}

TEST_F(KeyImportTest, MalformedBlobsAreRefusedBeforeTheToken)
{
    const Bytes blob = privateKeyBlob(key());
    Bytes wrongType = blob;
    wrongType[0] = 0x06; // PUBLICKEYBLOB
    Bytes wrongMagic = blob;
    wrongMagic[11] = '1'; // "RSA1"
    Bytes oddBits = blob;
    oddBits[12] = 0x08; // 2056 bits: not whole halves
    Bytes hugeBits = blob;
    hugeBits[14] = 0x01; // 67584 bits
    for (const Bytes& bad : {Bytes(blob.begin(), blob.end() - 1), Bytes(blob.begin(), blob.begin() + 19), wrongType,
                             wrongMagic, oddBits, hugeBits}) {
        EXPECT_EQ(keyhold::import_private_key(token, kImportContainer, kSpec, nullptr, 0, bad.data(), bad.size()),
                  CKR_ARGUMENTS_BAD);
    }
    EXPECT_EQ(keyhold::import_private_key(token, kImportContainer, kSpec, nullptr, 0, nullptr, 0), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(TestModule::instance().get("create_calls"), 0);
}

TEST_F(KeyImportTest, CertificateIsStoredOnceForItsKeyPair)
{
    const Bytes blob = privateKeyBlob(key());
    ASSERT_EQ(keyhold::import_private_key(token, kImportContainer, kSpec, nullptr, 0, blob.data(), blob.size()), CKR_OK);
    // A serial whose top bit is set needs a leading zero to stay positive.
    const Bytes certificate = makeCertificate(key(), key(), {0x80, 0x01}, "Imported Key");
    ASSERT_EQ(keyhold::import_cert_to_container(token, kImportContainer, certificate.data(), certificate.size(), kSpec),
              CKR_OK);
    const long created = TestModule::instance().get("create_calls");
    ASSERT_EQ(keyhold::import_cert_to_container(token, kImportContainer, certificate.data(), certificate.size(), kSpec),
              CKR_OK);
    EXPECT_EQ(TestModule::instance().get("create_calls"), created) << "the second store updates";

    const std::vector<CK_OBJECT_HANDLE> certificates = containerObjects(CKO_CERTIFICATE);
    ASSERT_EQ(certificates.size(), 1u);
    EXPECT_EQ(attribute(certificates[0], CKA_VALUE), certificate);
    EXPECT_EQ(attribute(certificates[0], CKA_SERIAL_NUMBER), (Bytes{0x02, 0x03, 0x00, 0x80, 0x01}));
    EXPECT_EQ(attribute(certificates[0], CKA_LABEL), (Bytes{'I', 'm', 'p', 'o', 'r', 't', 'e', 'd', ' ', 'K', 'e', 'y'}));
    EXPECT_EQ(attribute(certificates[0], CKA_ID), keyhold::key_object_id(kImportContainer, kSpec));

    Bytes der(certificate.size());
    uint32_t length = static_cast<uint32_t>(der.size());
    EXPECT_EQ(keyhold::find_container_cert(token, kImportContainer, kSpec, der.data(), &length), 0);
    EXPECT_EQ(der, certificate);
}

TEST_F(KeyImportTest, CertificateOfAnotherKeyIsRefused)
{
    const Bytes blob = privateKeyBlob(key());
    ASSERT_EQ(keyhold::import_private_key(token, kImportContainer, kSpec, nullptr, 0, blob.data(), blob.size()), CKR_OK);
    const Bytes modulus = rsaParameter(key(), OSSL_PKEY_PARAM_RSA_N);
    Pkey other = generateRsa(2048);
    Pkey smallExponent = rsaPublicKey(modulus, {0x03});
    // A modulus that is only the leading half of the key's.
    Pkey prefix = rsaPublicKey(Bytes(modulus.begin(), modulus.begin() + 128), {0x01, 0x00, 0x01});
    ASSERT_TRUE(other && smallExponent && prefix);

    for (EVP_PKEY* subject : {other.get(), smallExponent.get(), prefix.get()}) {
        const Bytes certificate = makeCertificate(subject, key(), {0x05}, "Someone Else");
        ASSERT_FALSE(certificate.empty());
        EXPECT_NE(keyhold::import_cert_to_container(token, kImportContainer, certificate.data(), certificate.size(), kSpec),
                  CKR_OK);
    }
    EXPECT_TRUE(containerObjects(CKO_CERTIFICATE).empty());

    // No key pair in the container at all, and input that is no certificate.
    const Bytes certificate = makeCertificate(key(), key(), {0x05}, "No Keys");
    EXPECT_NE(keyhold::import_cert_to_container(token, "Empty", certificate.data(), certificate.size(), kSpec), CKR_OK);
    const Bytes garbage = {0x30, 0x03, 0x02, 0x01, 0x01};
    EXPECT_EQ(keyhold::import_cert_to_container(token, kImportContainer, garbage.data(), garbage.size(), kSpec),
              CKR_ARGUMENTS_BAD);
}

TEST_F(KeyImportTest, X509CertificateIsStoredWithoutKeys)
{
    const Bytes certificate = makeCertificate(key(), key(), {0x01, 0x02}, "Plain");
    ASSERT_EQ(keyhold::import_x509_to_container(token, kImportContainer, certificate.data(), certificate.size(), kSpec),
              CKR_OK);
    const std::vector<CK_OBJECT_HANDLE> certificates = containerObjects(CKO_CERTIFICATE);
    ASSERT_EQ(certificates.size(), 1u);
    // The certificate form of the identifier: no zero byte after the name.
    Bytes id(kImportContainer, kImportContainer + std::strlen(kImportContainer));
    id.insert(id.end(), {0xFF, kSpec, 0, 0, 0});
    EXPECT_EQ(attribute(certificates[0], CKA_ID), id);
    EXPECT_EQ(attribute(certificates[0], CKA_SERIAL_NUMBER), (Bytes{0x02, 0x02, 0x01, 0x02}));

    // Anything after the certificate is not stored with it.
    Bytes trailing = certificate;
    trailing.push_back(0x00);
    ASSERT_EQ(keyhold::import_x509_to_container(token, kImportContainer, trailing.data(), trailing.size(), kSpec), CKR_OK);
    EXPECT_EQ(attribute(certificates[0], CKA_VALUE), certificate);
}

} // namespace
