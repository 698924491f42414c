// The library's exports against a real SoftHSM2 token, reached through the
// stand-in vendor module, the way the client uses them.
#include "keyhold/Keyhold.h"
#include "tests/keyhold/TestCrypto.h"
#include "tests/keyhold/TestToken.h"

#include <gtest/gtest.h>

#include <QFile>

#include <openssl/core_names.h>
#include <openssl/x509.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace keyhold_test;

namespace {

constexpr const char* kContainer = "KeyholdTest";

// The key and certificate written to every test's token, made once with the
// openssl command line.
struct Material {
    QTemporaryDir dir;
    QString error;
    Bytes certificate;
    Bytes modulus;

    Material()
    {
        const QString key = dir.filePath("key.pem");
        const QString pem = dir.filePath("cert.pem");
        if (!runProgram("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", pem,
                                    "-subj", "/CN=Keyhold Test/O=Velta", "-days", "30"},
                        &error)
            || !runProgram("openssl", {"x509", "-in", pem, "-outform", "DER", "-out", path("cert.der")}, &error)
            || !runProgram("openssl", {"pkey", "-in", key, "-outform", "DER", "-out", path("key.der")}, &error)
            || !runProgram("openssl", {"pkey", "-in", key, "-pubout", "-outform", "DER", "-out", path("pub.der")},
                           &error))
            return;
        QFile file(path("cert.der"));
        file.open(QIODevice::ReadOnly);
        const QByteArray der = file.readAll();
        certificate.assign(der.begin(), der.end());
        const unsigned char* cursor = certificate.data();
        X509* x509 = d2i_X509(nullptr, &cursor, static_cast<long>(certificate.size()));
        if (x509 != nullptr) {
            modulus = rsaParameter(X509_get0_pubkey(x509), OSSL_PKEY_PARAM_RSA_N);
            X509_free(x509);
        }
    }
    QString path(const char* name) const { return dir.filePath(name); }
};

Material& material()
{
    static Material m;
    return m;
}

class KeyholdExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(material().error.isEmpty()) << material().error.toStdString();
        ASSERT_TRUE(token.ok()) << token.error().toStdString();
        ASSERT_TRUE(token.writeObjects(material().path("key.der"), material().path("pub.der"),
                                       material().path("cert.der"), "01"))
            << token.error().toStdString();
        ASSERT_TRUE(module().ok());
        module().reset();
        module().bind(kContainer, KEYHOLD_KEYSPEC_SIGNATURE, {0x01});
    }
    void TearDown() override
    {
        uninit_pkcs11();
        module().reset();
    }

    static TestModule& module() { return TestModule::instance(); }
    static std::string modulePath() { return TestModule::path().toStdString(); }

    // init, find and connect row 0, as the client does.
    void connectFirstToken()
    {
        ASSERT_EQ(init_pkcs11(modulePath().c_str()), 0);
        uint32_t slotIds[8] = {};
        uint32_t count = 8;
        ASSERT_EQ(token_find(slotIds, &count), 0);
        ASSERT_GE(count, 1u);
        ASSERT_EQ(token_connect(0), 0);
    }

    static std::vector<std::string> containerNames(const std::vector<char>& buffer, uint32_t length)
    {
        std::vector<std::string> names;
        size_t at = 0;
        while (at < length && buffer[at] != '\0') {
            const size_t end = std::find(buffer.begin() + at, buffer.begin() + length, '\0') - buffer.begin();
            names.emplace_back(buffer.data() + at, end - at);
            at = end + 1;
        }
        return names;
    }

    TestToken token;
};

TEST_F(KeyholdExportsTest, ClientSequenceReadsTheCertificateWrittenToTheToken)
{
    ASSERT_EQ(init_pkcs11(modulePath().c_str()), 0);
    uint32_t slotIds[8] = {};
    uint32_t count = 8;
    ASSERT_EQ(token_find(slotIds, &count), 0);
    ASSERT_GE(count, 1u);
    ASSERT_EQ(token_connect(0), 0);

    std::vector<char> names(1024, 0);
    uint32_t namesLength = 1024;
    ASSERT_EQ(container_load_all(0, names.data(), &namesLength), 0);
    const std::vector<std::string> containers = containerNames(names, namesLength);
    ASSERT_EQ(containers, std::vector<std::string>{kContainer});

    std::vector<unsigned char> der(4096, 0);
    uint32_t derLength = 4096;
    ASSERT_EQ(container_get_cert(0, containers[0].c_str(), KEYHOLD_KEYSPEC_SIGNATURE, der.data(), &derLength), 0);
    der.resize(derLength);
    EXPECT_EQ(der, material().certificate);
    EXPECT_EQ(uninit_pkcs11(), 0);
}

TEST_F(KeyholdExportsTest, CertificateLengthIsReportedBeforeABufferTooSmall)
{
    connectFirstToken();
    const auto size = static_cast<uint32_t>(material().certificate.size());

    uint32_t length = 0;
    EXPECT_EQ(container_get_cert(0, kContainer, KEYHOLD_KEYSPEC_SIGNATURE, nullptr, &length), 0);
    EXPECT_EQ(length, size);

    std::vector<unsigned char> buffer(size + 16, 0xEE);
    length = size - 1;
    EXPECT_EQ(container_get_cert(0, kContainer, KEYHOLD_KEYSPEC_SIGNATURE, buffer.data(), &length),
              KEYHOLD_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, size);
    EXPECT_EQ(buffer[0], 0xEE) << "nothing is written into a buffer that is too small";

    length = size;
    EXPECT_EQ(container_get_cert(0, kContainer, KEYHOLD_KEYSPEC_SIGNATURE, buffer.data(), &length), 0);
    EXPECT_TRUE(std::equal(material().certificate.begin(), material().certificate.end(), buffer.begin()));
    EXPECT_EQ(buffer[size], 0xEE);

    // No certificate under the other key spec, nor in an unknown container.
    length = size;
    EXPECT_EQ(container_get_cert(0, kContainer, KEYHOLD_KEYSPEC_EXCHANGE, buffer.data(), &length), 1);
    EXPECT_EQ(container_get_cert(0, "NoSuchContainer", KEYHOLD_KEYSPEC_SIGNATURE, buffer.data(), &length), 1);
}

TEST_F(KeyholdExportsTest, ContainerWithOnlyKeysHasNoCertificate)
{
    connectFirstToken();
    UserSession user;
    ASSERT_TRUE(user.ok());
    unsigned char modulus[128];
    uint32_t modulusLength = sizeof modulus;
    uint32_t exponent = 0;
    ASSERT_EQ(algo_rsa_generate_keypair(0, "KeysOnly", 2, 1024, modulus, &modulusLength, &exponent), 0);
    uint32_t length = 0;
    EXPECT_EQ(container_get_cert(0, "KeysOnly", 2, nullptr, &length), 1);
}

TEST_F(KeyholdExportsTest, ModuleLoading)
{
    // A module that cannot be loaded, and a real PKCS#11 module without the
    // vendor's extension table, cannot be bound; each failure leaves nothing
    // behind, so the next init loads the right module.
    EXPECT_EQ(init_pkcs11("/nonexistent/libnothing.so"), 3);
    EXPECT_EQ(init_pkcs11(nullptr), 3);
    EXPECT_EQ(init_pkcs11(kSoftHsmModule), 3);
    uint32_t count = 8;
    uint32_t slotIds[8];
    EXPECT_EQ(token_find(slotIds, &count), 1) << "no module is bound after a failed init";
    EXPECT_EQ(module().get("initialize_calls"), 0);

    EXPECT_EQ(init_pkcs11(modulePath().c_str()), 0);
    EXPECT_EQ(init_pkcs11(modulePath().c_str()), 0);
    EXPECT_EQ(init_pkcs11(kSoftHsmModule), 0) << "a bound module is kept";
    EXPECT_EQ(module().get("initialize_calls"), 1) << "a second init does not load again";
    EXPECT_EQ(uninit_pkcs11(), 0);
    EXPECT_EQ(module().get("finalize_calls"), 1);
}

TEST_F(KeyholdExportsTest, OnlyARegularFileIsLoadedAsAModule)
{
    // A FIFO would block the loader's open for ever (the test's time-out
    // would end it), a device would be read without end.
    const std::string fifo = material().path("module.so").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(init_pkcs11(fifo.c_str()), 3);
    EXPECT_EQ(init_pkcs11("/dev/zero"), 3);
    EXPECT_EQ(init_pkcs11(material().dir.path().toStdString().c_str()), 3);
    ::unlink(fifo.c_str());
    EXPECT_EQ(init_pkcs11(modulePath().c_str()), 0);
}

TEST_F(KeyholdExportsTest, FailedInitialisationIsNotReportedAsSuccessLater)
{
    module().set("fail_initialize", 1);
    EXPECT_EQ(init_pkcs11(modulePath().c_str()), 3);
    module().set("fail_initialize", 0);
    EXPECT_EQ(init_pkcs11(modulePath().c_str()), 0);
    EXPECT_EQ(module().get("initialize_calls"), 2) << "the second init loaded afresh";
    uint32_t slotIds[8];
    uint32_t count = 8;
    EXPECT_EQ(token_find(slotIds, &count), 0);
}

TEST_F(KeyholdExportsTest, ModuleInitialisedByAnotherUserStaysInitialised)
{
    CK_FUNCTION_LIST_PTR f = module().functions();
    ASSERT_EQ(f->C_Initialize(nullptr), CKR_OK);
    ASSERT_EQ(init_pkcs11(modulePath().c_str()), 0);
    uint32_t slotIds[8];
    uint32_t count = 8;
    ASSERT_EQ(token_find(slotIds, &count), 0);
    ASSERT_EQ(token_connect(0), 0);
    EXPECT_EQ(uninit_pkcs11(), 0);
    EXPECT_EQ(module().get("finalize_calls"), 0) << "the other user's module is not finalised under it";
    CK_ULONG slotCount = 0;
    EXPECT_EQ(f->C_GetSlotList(CK_TRUE, nullptr, &slotCount), CKR_OK);
    EXPECT_EQ(f->C_Finalize(nullptr), CKR_OK);
}

TEST_F(KeyholdExportsTest, FindingAgainKeepsTheSessionOfAnUnchangedRow)
{
    connectFirstToken();
    uint32_t slotIds[8];
    uint32_t count = 8;
    ASSERT_EQ(token_find(slotIds, &count), 0);
    uint32_t length = 0;
    EXPECT_EQ(container_get_cert(0, kContainer, 2, nullptr, &length), 0);

    module().set("hide_slots", 1);
    ASSERT_EQ(token_find(slotIds, &count), 0);
    module().set("hide_slots", 0);
    count = 8;
    ASSERT_EQ(token_find(slotIds, &count), 0);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(container_get_cert(0, kContainer, 2, nullptr, &length), 1) << "the row's token went away";
}

TEST_F(KeyholdExportsTest, CallbacksReachTheModuleOnlyWhenBothAreSet)
{
    ASSERT_EQ(init_pkcs11_ex(0, 5, 6, modulePath().c_str()), 0);
    EXPECT_EQ(module().get("callback_b"), 0);
    uninit_pkcs11();
    ASSERT_EQ(init_pkcs11_ex(4, 5, 6, modulePath().c_str()), 0);
    EXPECT_EQ(module().get("callback_a"), 4);
    EXPECT_EQ(module().get("callback_b"), 5);
    EXPECT_EQ(module().get("callback_c"), 6);
}

TEST_F(KeyholdExportsTest, NothingReachesTheModuleAfterUninit)
{
    EXPECT_EQ(uninit_pkcs11(), 0) << "uninit without init";
    connectFirstToken();
    ASSERT_EQ(uninit_pkcs11(), 0);

    uint32_t slot = 0;
    uint32_t count = 8;
    uint32_t slotIds[8];
    std::vector<char> names(64);
    uint32_t length = 64;
    unsigned char buffer[256];
    unsigned char exponent[4];
    uint32_t type = 0;
    uint32_t bits = 0;
    EXPECT_EQ(token_connect(0), 1);
    EXPECT_EQ(token_disconnect(0), 1);
    EXPECT_EQ(container_load_all(0, names.data(), &length), 1);
    EXPECT_EQ(container_create_new(0, "A"), 1);
    EXPECT_EQ(container_delete(0, "A"), 1);
    EXPECT_EQ(container_get_cert(0, kContainer, 2, nullptr, &length), 1);
    EXPECT_EQ(container_get_pubkey(0, kContainer, 2, &type, &bits, buffer, exponent), 1);
    EXPECT_EQ(container_get_prikey(0, kContainer, 2, &type, &bits), 1);
    EXPECT_EQ(container_delete_cert(0, kContainer, 2), 1);
    length = sizeof buffer;
    EXPECT_EQ(algo_rsa_generate_keypair(0, kContainer, 2, 1024, buffer, &length, &slot), 1);
    EXPECT_EQ(token_find(slotIds, &count), 1);
    EXPECT_EQ(token_waitfor_event(&slot), 1);
    EXPECT_EQ(uninit_pkcs11(), 0);

    // A new init starts over.
    connectFirstToken();
    length = 0;
    EXPECT_EQ(container_get_cert(0, kContainer, 2, nullptr, &length), 0);
}

TEST_F(KeyholdExportsTest, TokenTableKeepsThirtyTwoRows)
{
    ASSERT_EQ(init_pkcs11(modulePath().c_str()), 0);
    // SoftHSM2 lists its initialised token first and a free slot after it.
    uint32_t real = 0;
    ASSERT_EQ(token_find(nullptr, &real), 0);
    ASSERT_GE(real, 1u);
    module().set("extra_slots", 40 - real);

    std::vector<uint32_t> slotIds(64, 0);
    uint32_t count = 8;
    EXPECT_EQ(token_find(slotIds.data(), &count), 1) << "the array is too small";
    EXPECT_EQ(count, 40u) << "the needed count comes back";
    EXPECT_EQ(token_connect(0), 1) << "no rows after a refused search";

    count = 64;
    ASSERT_EQ(token_find(slotIds.data(), &count), 0);
    EXPECT_EQ(count, 40u);
    EXPECT_EQ(slotIds[39], 0x7F000000u + 39 - real);
    EXPECT_EQ(token_connect(0), 0);
    EXPECT_EQ(token_disconnect(31), 0) << "a row without a session";
    for (int32_t index : {32, 39, 40, -1, INT32_MIN})
        EXPECT_EQ(token_connect(index), 1) << index;
    EXPECT_EQ(token_disconnect(32), 1);

    // A fake slot has no token behind it: the module refuses the session.
    EXPECT_EQ(token_connect(31), 1);
    uint32_t length = 0;
    EXPECT_EQ(container_get_cert(31, kContainer, 2, nullptr, &length), 1) << "row 31 is not connected";
    EXPECT_EQ(container_get_cert(0, kContainer, 2, nullptr, &length), 0);
    EXPECT_EQ(token_disconnect(0), 0);
    EXPECT_EQ(container_get_cert(0, kContainer, 2, nullptr, &length), 1) << "row 0 is disconnected";
}

TEST_F(KeyholdExportsTest, NoTokensMeansNoRows)
{
    module().set("hide_slots", 1);
    ASSERT_EQ(init_pkcs11(modulePath().c_str()), 0);
    uint32_t slotIds[8];
    uint32_t count = 8;
    EXPECT_EQ(token_find(slotIds, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(token_connect(0), 1);
    uint32_t length = 0;
    EXPECT_EQ(container_get_cert(0, kContainer, 2, nullptr, &length), 1);

    // A count query leaves the table empty too.
    module().set("hide_slots", 0);
    count = 0;
    EXPECT_EQ(token_find(nullptr, &count), 0);
    EXPECT_GE(count, 1u);
    EXPECT_EQ(token_connect(0), 1);

    // An array with no room is too small, not a count query: success would
    // claim ids that were never written.
    const uint32_t present = count;
    count = 0;
    EXPECT_EQ(token_find(slotIds, &count), 1);
    EXPECT_EQ(count, present);
    EXPECT_EQ(token_connect(0), 1);
}

TEST_F(KeyholdExportsTest, SlotEvents)
{
    ASSERT_EQ(init_pkcs11(modulePath().c_str()), 0);
    uint32_t slot = 0;
    EXPECT_EQ(token_waitfor_event(&slot), 1) << "SoftHSM2 does not report slot events";
    module().set("event_slot", 7);
    EXPECT_EQ(token_waitfor_event(&slot), 0);
    EXPECT_EQ(slot, 7u);
}

TEST_F(KeyholdExportsTest, ContainersAreListedCreatedAndDeleted)
{
    connectFirstToken();
    EXPECT_EQ(container_create_new(0, "Second"), 0);
    EXPECT_NE(container_create_new(0, "Second"), 0) << "the module's refusal comes back";

    std::vector<char> names(1024, 0);
    uint32_t length = 1024;
    ASSERT_EQ(container_load_all(0, names.data(), &length), 0);
    EXPECT_EQ(containerNames(names, length), (std::vector<std::string>{kContainer, "Second"}));

    uint32_t small = 5;
    EXPECT_EQ(container_load_all(0, names.data(), &small), 3);

    EXPECT_EQ(container_delete(0, "Second"), 0);
    EXPECT_NE(container_delete(0, "Second"), 0);
    length = 1024;
    ASSERT_EQ(container_load_all(0, names.data(), &length), 0);
    EXPECT_EQ(containerNames(names, length), std::vector<std::string>{kContainer});
}

TEST_F(KeyholdExportsTest, PublicAndPrivateKeysAreRead)
{
    connectFirstToken();
    uint32_t type = 99;
    uint32_t bits = 0;
    unsigned char modulus[256] = {};
    unsigned char exponent[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(container_get_pubkey(0, kContainer, 2, &type, &bits, modulus, exponent), 0);
    EXPECT_EQ(type, CKK_RSA);
    EXPECT_EQ(bits, 2048u);
    EXPECT_EQ(Bytes(modulus, modulus + 256), material().modulus);
    EXPECT_EQ(Bytes(exponent, exponent + 4), (Bytes{0x01, 0x00, 0x01, 0xEE})) << "the fourth byte is left as it was";
    EXPECT_EQ(container_get_pubkey(0, kContainer, 1, &type, &bits, modulus, exponent), 1);

    // The private key is a private object: found only once the user is logged in.
    EXPECT_EQ(container_get_prikey(0, kContainer, 2, &type, &bits), 1);
    UserSession user;
    ASSERT_TRUE(user.ok());
    type = 99;
    bits = 0;
    EXPECT_EQ(container_get_prikey(0, kContainer, 2, &type, &bits), 0);
    EXPECT_EQ(type, CKK_RSA);
    EXPECT_EQ(bits, 2048u);
}

TEST_F(KeyholdExportsTest, NonRsaKeyGivesTwoHundredFiftySixBitsAndLeavesTheModulus)
{
    connectFirstToken();
    UserSession user;
    ASSERT_TRUE(user.ok());
    // A P-256 key pair placed in a container through the vendor attributes.
    CK_FUNCTION_LIST_PTR f = module().functions();
    const unsigned char p256[] = {0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};
    const char name[] = "EcContainer";
    uint32_t spec = 1;
    unsigned char id[] = {0xEC};
    CK_BBOOL yes = CK_TRUE;
    CK_ATTRIBUTE publicTemplate[] = {{CKA_EC_PARAMS, const_cast<unsigned char*>(p256), sizeof p256},
                                     {CKA_TOKEN, &yes, 1},
                                     {CKA_ID, id, 1},
                                     {keyhold::kAttrContainerName, const_cast<char*>(name), sizeof name},
                                     {keyhold::kAttrKeySpec, &spec, 4}};
    CK_ATTRIBUTE privateTemplate[] = {{CKA_TOKEN, &yes, 1}, {CKA_ID, id, 1}, {CKA_SIGN, &yes, 1}};
    CK_MECHANISM mechanism{CKM_EC_KEY_PAIR_GEN, nullptr, 0};
    CK_OBJECT_HANDLE pub = 0;
    CK_OBJECT_HANDLE pri = 0;
    ASSERT_EQ(f->C_GenerateKeyPair(user.handle(), &mechanism, publicTemplate, 5, privateTemplate, 3, &pub, &pri),
              CKR_OK);

    uint32_t type = 99;
    uint32_t bits = 0;
    unsigned char modulus[256];
    std::memset(modulus, 0xAB, sizeof modulus);
    unsigned char exponent[4] = {1, 2, 3, 4};
    ASSERT_EQ(container_get_pubkey(0, name, 1, &type, &bits, modulus, exponent), 0);
    EXPECT_EQ(type, CKK_EC);
    EXPECT_EQ(bits, 256u);
    EXPECT_EQ(modulus[0], 0xAB);
    EXPECT_EQ(modulus[255], 0xAB);
    EXPECT_EQ(exponent[0], 1);
    EXPECT_EQ(container_get_prikey(0, name, 1, &type, &bits), 0);
    EXPECT_EQ(bits, 256u);
}

struct KeyUse {
    uint32_t keySpec;
    bool encrypt;
    bool sign;
};

class GeneratedKeyUseTest : public KeyholdExportsTest, public ::testing::WithParamInterface<KeyUse> {};

CK_BBOOL booleanOf(CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                   CK_ATTRIBUTE_TYPE type)
{
    CK_BBOOL value = 0xFF;
    CK_ATTRIBUTE attribute{type, &value, 1};
    f->C_GetAttributeValue(session, object, &attribute, 1);
    return value;
}

CK_OBJECT_HANDLE findById(CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE session, CK_OBJECT_CLASS objectClass,
                          const Bytes& id)
{
    CK_ATTRIBUTE search[] = {{CKA_CLASS, &objectClass, sizeof objectClass},
                             {CKA_ID, const_cast<unsigned char*>(id.data()), id.size()}};
    CK_OBJECT_HANDLE found = 0;
    CK_ULONG count = 0;
    f->C_FindObjectsInit(session, search, 2);
    f->C_FindObjects(session, &found, 1, &count);
    f->C_FindObjectsFinal(session);
    return count == 1 ? found : 0;
}

TEST_P(GeneratedKeyUseTest, KeySpecDecidesTheKeyUse)
{
    const KeyUse use = GetParam();
    connectFirstToken();
    UserSession user;
    ASSERT_TRUE(user.ok());

    unsigned char modulus[300];
    uint32_t modulusLength = sizeof modulus;
    uint32_t exponent = 0;
    ASSERT_EQ(algo_rsa_generate_keypair(0, "Generated", use.keySpec, 1024, modulus, &modulusLength, &exponent), 0);
    EXPECT_EQ(modulusLength, 128u);
    EXPECT_EQ(exponent, 65537u);

    // The keys' identifier: the name, a zero byte, 0xFF, the key spec least significant byte first.
    Bytes id = {'G', 'e', 'n', 'e', 'r', 'a', 't', 'e', 'd', 0x00, 0xFF};
    for (int i = 0; i < 4; ++i)
        id.push_back(static_cast<unsigned char>(use.keySpec >> (8 * i)));
    CK_FUNCTION_LIST_PTR f = module().functions();
    const CK_OBJECT_HANDLE pub = findById(f, user.handle(), CKO_PUBLIC_KEY, id);
    const CK_OBJECT_HANDLE pri = findById(f, user.handle(), CKO_PRIVATE_KEY, id);
    ASSERT_NE(pub, 0u);
    ASSERT_NE(pri, 0u);
    EXPECT_EQ(booleanOf(f, user.handle(), pub, CKA_ENCRYPT), use.encrypt);
    EXPECT_EQ(booleanOf(f, user.handle(), pri, CKA_DECRYPT), use.encrypt);
    EXPECT_EQ(booleanOf(f, user.handle(), pub, CKA_VERIFY), use.sign);
    EXPECT_EQ(booleanOf(f, user.handle(), pri, CKA_SIGN), use.sign);
    EXPECT_EQ(booleanOf(f, user.handle(), pri, CKA_SENSITIVE), CK_TRUE);

    uint32_t type = 0;
    uint32_t bits = 0;
    unsigned char readModulus[256];
    unsigned char readExponent[4];
    ASSERT_EQ(container_get_pubkey(0, "Generated", use.keySpec, &type, &bits, readModulus, readExponent), 0);
    EXPECT_EQ(bits, 1024u);
    EXPECT_EQ(0, std::memcmp(readModulus, modulus, 128));
}

INSTANTIATE_TEST_SUITE_P(KeySpecs, GeneratedKeyUseTest,
                         ::testing::Values(KeyUse{1, true, false}, KeyUse{2, false, true}, KeyUse{5, true, true}));

TEST_F(KeyholdExportsTest, GeneratingIntoATooShortModulusBufferTouchesNoToken)
{
    connectFirstToken();
    unsigned char modulus[256];
    uint32_t length = 255;
    uint32_t exponent = 0;
    EXPECT_EQ(algo_rsa_generate_keypair(0, "Short", 2, 2048, modulus, &length, &exponent), 2);
    EXPECT_EQ(algo_rsa_generate_keypair(0, "Short", 2, 2048, nullptr, &length, &exponent), 2);
    EXPECT_EQ(module().get("generate_calls"), 0);
    // Without a login the module refuses to make private token objects.
    length = 256;
    EXPECT_EQ(algo_rsa_generate_keypair(0, "Short", 2, 2048, modulus, &length, &exponent), 3);
}

TEST_F(KeyholdExportsTest, ModulusRoomIsCheckedInWholeBytesBeforeGenerating)
{
    connectFirstToken();
    UserSession user;
    ASSERT_TRUE(user.ok());
    // 1020 bits need 128 bytes: 127 is refused before any key exists.
    std::vector<unsigned char> buffer(160, 0xEE);
    uint32_t length = 127;
    uint32_t exponent = 0;
    EXPECT_EQ(algo_rsa_generate_keypair(0, "Odd", 2, 1020, buffer.data(), &length, &exponent), 2);
    EXPECT_EQ(module().get("generate_calls"), 0);
    EXPECT_EQ(length, 127u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == 0xEE; }));
}

TEST_F(KeyholdExportsTest, PairWhoseModulusDoesNotFitLeavesNoKeyOnTheToken)
{
    connectFirstToken();
    UserSession user;
    ASSERT_TRUE(user.ok());
    // The token makes a longer key than asked for: 1040 bits in 130 bytes.
    module().set("generate_bits", 1040);
    std::vector<unsigned char> buffer(160, 0xEE);
    uint32_t length = 128;
    uint32_t exponent = 7;
    EXPECT_EQ(algo_rsa_generate_keypair(0, "Longer", 2, 1024, buffer.data(), &length, &exponent), 4);
    EXPECT_EQ(module().get("generate_calls"), 1);
    EXPECT_EQ(length, 128u);
    EXPECT_EQ(exponent, 7u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == 0xEE; }));
    uint32_t type = 0;
    uint32_t bits = 0;
    unsigned char modulus[256];
    unsigned char exponentBytes[4];
    EXPECT_EQ(container_get_prikey(0, "Longer", 2, &type, &bits), 1) << "the private key stayed";
    EXPECT_EQ(container_get_pubkey(0, "Longer", 2, &type, &bits, modulus, exponentBytes), 1);
}

TEST_F(KeyholdExportsTest, FailedPublicKeyReadWritesNothing)
{
    connectFirstToken();
    uint32_t type = 0xAAAA;
    uint32_t bits = 0xBBBB;
    unsigned char modulus[256];
    unsigned char exponent[4];
    // The container's RSA key is there, but no room was given for its numbers.
    EXPECT_EQ(container_get_pubkey(0, kContainer, 2, &type, &bits, nullptr, exponent), 1);
    EXPECT_EQ(container_get_pubkey(0, kContainer, 2, &type, &bits, modulus, nullptr), 1);
    EXPECT_EQ(type, 0xAAAAu);
    EXPECT_EQ(bits, 0xBBBBu);
}

TEST_F(KeyholdExportsTest, GeneratedExponentIsReadAsABigEndianNumber)
{
    connectFirstToken();
    UserSession user;
    ASSERT_TRUE(user.ok());
    module().set("generate_exponent", 65539); // bytes 01 00 03
    unsigned char modulus[128];
    uint32_t length = sizeof modulus;
    uint32_t exponent = 0;
    ASSERT_EQ(algo_rsa_generate_keypair(0, "Exponent", 1, 1024, modulus, &length, &exponent), 0);
    EXPECT_EQ(exponent, 65539u);
}

TEST_F(KeyholdExportsTest, DeletingACertificateRemovesTheWholeKeyPair)
{
    connectFirstToken();
    UserSession user;
    ASSERT_TRUE(user.ok());

    // A module that refuses to destroy: the search is not repeated forever.
    module().set("refuse_destroy", 1);
    EXPECT_EQ(container_delete_cert(0, kContainer, 2), 0);
    EXPECT_EQ(module().get("destroy_calls"), 3);
    module().set("refuse_destroy", 0);

    EXPECT_EQ(container_delete_cert(0, kContainer, 2), 0);
    uint32_t length = 0;
    uint32_t type = 0;
    uint32_t bits = 0;
    unsigned char modulus[256];
    unsigned char exponent[4];
    EXPECT_EQ(container_get_cert(0, kContainer, 2, nullptr, &length), 1);
    EXPECT_EQ(container_get_pubkey(0, kContainer, 2, &type, &bits, modulus, exponent), 1);
    EXPECT_EQ(container_get_prikey(0, kContainer, 2, &type, &bits), 1);

    // Nothing left: one search and done.
    const long searches = module().get("find_init_calls");
    EXPECT_EQ(container_delete_cert(0, kContainer, 2), 0);
    EXPECT_EQ(module().get("find_init_calls"), searches + 1);
}

} // namespace
