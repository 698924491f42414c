// The library's own encoders and parsers: Base64, PEM to DER, key blobs and
// X.500 name texts.
#include "keyhold/Base64.h"
#include "keyhold/CertRequest.h"
#include "keyhold/CertificateFile.h"
#include "keyhold/KeyBlob.h"
#include "tests/keyhold/TestCrypto.h"

#include <gtest/gtest.h>

#include <openssl/x509.h>

#include <memory>
#include <string>

using namespace keyhold;
using keyhold_test::Bytes;

namespace {

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

TEST(KeyholdCodecTest, Base64OfTheStandardVectors)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x3e", "//4+"},
    };
    for (const auto& [plain, encoded] : vectors) {
        const Bytes data = bytesOf(plain);
        EXPECT_EQ(base64_encode(data.data(), data.size()), encoded);
        EXPECT_EQ(base64_room(data.size()), encoded.size() + 1);
        Bytes decoded;
        ASSERT_TRUE(base64_decode(encoded, decoded)) << encoded;
        EXPECT_EQ(decoded, data);
    }
    for (const char* bad : {"Zm9v!", "Zg===", "Zg==Zg==", "Z", "Zm 9v", "Zm9v\n"}) {
        Bytes decoded;
        EXPECT_FALSE(base64_decode(bad, decoded)) << bad;
    }
}

TEST(KeyholdCodecTest, PemBecomesDerAndOtherBytesStay)
{
    Bytes pem = bytesOf(" -----BEGIN CERTIFICATE-----\r\n  Zm9v\r\n YmFy  \r\n-----END CERTIFICATE-----\r\n");
    ASSERT_TRUE(pem_to_der(pem));
    EXPECT_EQ(pem, bytesOf("foobar"));

    // DER is left alone, even when a zero byte comes before the marker text.
    Bytes der = {0x30, 0x82, 0x00, 'B', 'E', 'G', 'I', 'N', ' ', 'C', 'E', 'R', 'T', 'I', 'F', 'I', 'C', 'A', 'T', 'E'};
    const Bytes original = der;
    ASSERT_TRUE(pem_to_der(der));
    EXPECT_EQ(der, original);

    for (const char* bad : {"-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n",
                            "-----BEGIN CERTIFICATE-----\nZm9v*\n-----END CERTIFICATE-----\n"}) {
        Bytes text = bytesOf(bad);
        const Bytes before = text;
        EXPECT_FALSE(pem_to_der(text)) << bad;
        EXPECT_EQ(text, before) << "a failed decode leaves the buffer as it was";
    }
}

TEST(KeyholdCodecTest, PemIsReadByItsBlockBoundaries)
{
    // "Zm9v" is "foo", "YmE=" is "ba" (padded), "YmFy" is "bar".
    const std::string block = "-----BEGIN CERTIFICATE-----\nZm9vYmE=\n-----END CERTIFICATE-----\n";
    const struct {
        const char* name;
        std::string text;
        const char* der; // nullptr: refused
    } cases[] = {
        {"a description before the block",
         "Certificate:\n    Data:\n        Version: 3 (0x2)\n        Serial Number: 3 (0x3)\n" + block, "fooba"},
        {"a PKCS#12 dump's bag attributes",
         "Bag Attributes\n    localKeyID: 01 02 03\nsubject=CN = Keyhold Leaf, O = Velta\n\n" + block, "fooba"},
        {"a chain whose first block ends in padding", block + block, "fooba"},
        {"a chain whose first block has none",
         "-----BEGIN CERTIFICATE-----\nZm9v\n-----END CERTIFICATE-----\n" + block, "foo"},
        {"another kind of block before it",
         "-----BEGIN PRIVATE KEY-----\n!!not base64!!\n-----END PRIVATE KEY-----\n" + block, "fooba"},
        {"text after the block", block + "trailing words: (not=base64)\n", "fooba"},
        {"a block without its end", "-----BEGIN CERTIFICATE-----\nZm9vYmE=\n", nullptr},
        {"a damaged first block before a good one",
         "-----BEGIN CERTIFICATE-----\nZm9v*\n-----END CERTIFICATE-----\n" + block, nullptr},
        {"the marker text without its dashes", "BEGIN CERTIFICATE\nZm9v\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes text = bytesOf(c.text);
        const Bytes before = text;
        EXPECT_EQ(pem_to_der(text), c.der != nullptr);
        EXPECT_EQ(text, c.der ? bytesOf(c.der) : before);
    }
}

TEST(KeyholdCodecTest, KeyBlobsHaveTheCryptoApiLayout)
{
    keyhold_test::Pkey key = keyhold_test::generateRsa(1024);
    Bytes blob;
    ASSERT_TRUE(write_private_key_blob(key.get(), kCalgRsaSign, blob));
    // The same bytes as the test's own writer, apart from the ALG_ID.
    Bytes expected = keyhold_test::privateKeyBlob(key.get());
    ASSERT_EQ(blob.size(), expected.size());
    EXPECT_EQ(blob_alg_id(blob), kCalgRsaSign);
    EXPECT_EQ(blob_alg_id(expected), kCalgRsaKeyx);
    std::copy(blob.begin() + 4, blob.begin() + 8, expected.begin() + 4);
    EXPECT_EQ(blob, expected);

    Bytes publicBlob;
    ASSERT_TRUE(write_public_key_blob(key.get(), kCalgRsaKeyx, publicBlob));
    EXPECT_EQ(publicBlob.size(), 20u + 128u);
    EXPECT_EQ(publicBlob[0], 0x06);
    EXPECT_EQ(std::string(publicBlob.begin() + 8, publicBlob.begin() + 12), "RSA1");
    EXPECT_TRUE(std::equal(publicBlob.begin() + 20, publicBlob.end(), blob.begin() + 20)) << "the same modulus";
}

std::string oneLine(X509_NAME* name)
{
    char text[256];
    X509_NAME_oneline(name, text, sizeof text);
    return text;
}

TEST(KeyholdCodecTest, SubjectTextsAreEncodedInReverseOrder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CN=Zhang San, OU=Dev, O=Velta, C=CN", "/C=CN/O=Velta/OU=Dev/CN=Zhang San"},
        {"CN=\"Li, Si\"; E=li@example.com", "/emailAddress=li@example.com/CN=Li, Si"},
        {"OID.2.5.4.3=Oid Name, S=Beijing, L=Haidian", "/L=Haidian/ST=Beijing/CN=Oid Name"},
        {"2.5.4.10=Numeric", "/O=Numeric"},
    };
    for (const auto& [text, expected] : cases) {
        std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)> name(parse_x500_subject(text), X509_NAME_free);
        ASSERT_TRUE(name) << text;
        EXPECT_EQ(oneLine(name.get()), expected) << text;
    }
    for (const char* bad : {"", "CN", "CN=", "CN=a, =b", "XX=unknown", "CN=\"open", "CN=a,, O=b"}) {
        X509_NAME* name = parse_x500_subject(bad);
        EXPECT_EQ(name, nullptr) << bad;
        X509_NAME_free(name);
    }
}

} // namespace
