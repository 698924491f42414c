// The identities of USB-key certificates: the reading's steps against a
// stand-in token library whose answers each case scripts, the decoding of
// one certificate, and a SoftHSM2 token read through the real library.

#include "platform/TokenCertificates.h"

#include "keyhold/Keyhold.h"
#include "tests/keyhold/TestToken.h"
#include "tests/platform/FakeKeyhold.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using NameEntries = std::vector<std::pair<int, std::string>>;

// A certificate made here: the subject and issuer entries, the serial's
// bytes and a comment of `padding` characters to make it large.
std::vector<unsigned char> makeCertificate(const NameEntries& subject, const NameEntries& issuer,
                                           const std::vector<unsigned char>& serial, int padding = 0)
{
    // The key is new on each call and also signs, so two certificates with the same entries still
    // differ in bytes; the cases compare decoded fields, not the encoding.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // The version field counts from zero: 2 means X.509 v3, which the extension added for
    // `padding` needs.
    X509_set_version(certificate, 2);
    // The bytes are read as one big-endian number, so 0a 0b 0c becomes 0x0a0b0c. A leading zero
    // byte would be lost here.
    BIGNUM* number = BN_bin2bn(serial.data(), static_cast<int>(serial.size()), nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    // Adds the entries in order, at the end of the name, with the text length taken from its NUL.
    // An empty list leaves the name empty, which is how the case without an issuer name is made.
    const auto fill = [](X509_NAME* name, const NameEntries& entries) {
        for (const auto& entry : entries)
            X509_NAME_add_entry_by_NID(name, entry.first, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(entry.second.c_str()), -1, -1, 0);
    };
    fill(X509_get_subject_name(certificate), subject);
    fill(X509_get_issuer_name(certificate), issuer);
    X509_set_pubkey(certificate, key);
    if (padding > 0) {
        std::string comment(static_cast<std::size_t>(padding), 'x');
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, nullptr, NID_netscape_comment, comment.c_str());
        // X509_add_ext stores a copy, so the extension made here is still ours to free.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers the names, serial, dates, key and extension
    // set above.
    X509_sign(certificate, key, EVP_sha256());
    // A null pointer makes i2d_X509 allocate the buffer itself, which is why it goes back through
    // OPENSSL_free.
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    // A failed encoding returns a negative length; it is raised to 0 so the result is an empty
    // vector, which callers can test for.
    std::vector<unsigned char> bytes(der, der + std::max(length, 0));
    OPENSSL_free(der);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return bytes;
}

// Shared by the certificates that must get past the issuer check.
const NameEntries kIssuer = {{NID_commonName, "Velta Test CA"}};

// Builds a certificate for each row and decodes it. The results told apart are 0 for a decoded
// certificate, 1 for bytes that are not a whole certificate, 2 for no subject name and 3 for no
// issuer name.
TEST(TokenCertificate, ParseTable)
{
    const std::vector<unsigned char> serial = {0x0a, 0x0b, 0x0c};
    struct Case
    {
        const char* label;
        NameEntries subject;
        NameEntries issuer;
        int result;
        QString name;
        QString id;
    };
    // The id is the given name up to its first bar: "zhangsan|0001|x" gives "zhangsan", not
    // "zhangsan|0001". A bar at position 0 would leave nothing, so "|lisi" stays whole.
    const Case cases[] = {
        {"given name cut at the bar", {{NID_commonName, "张三"}, {NID_givenName, "zhangsan|0001|x"}}, kIssuer, 0,
         "张三", "zhangsan"},
        {"a bar first is kept", {{NID_commonName, "Li Si"}, {NID_givenName, "|lisi"}}, kIssuer, 0, "Li Si", "|lisi"},
        {"no given name, empty id", {{NID_commonName, "Wang Wu"}}, kIssuer, 0, "Wang Wu", ""},
        {"the unit stands in for the name", {{NID_organizationalUnitName, "Unit"}, {NID_givenName, "u"}}, kIssuer, 0,
         "Unit", "u"},
        {"no subject name", {{NID_givenName, "nobody"}}, kIssuer, 2, "", ""},
        {"no issuer name", {{NID_commonName, "Zhao Liu"}}, {}, 3, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<unsigned char> der = makeCertificate(c.subject, c.issuer, serial);
        ASSERT_FALSE(der.empty());
        QString name, number, id;
        ASSERT_EQ(parseTokenCertificate(der.data(), der.size(), name, number, id), c.result);
        // The blank name and id in the failing rows are fillers; what the outputs hold after a
        // failure is not checked.
        if (c.result != 0)
            continue;
        EXPECT_EQ(name, c.name);
        // Two lowercase hex digits and a space for each serial byte, the last one included, hence
        // the trailing space.
        EXPECT_EQ(number, "0a 0b 0c ");
        EXPECT_EQ(id, c.id);
    }
    // Not a certificate, and a certificate cut short.
    const std::vector<unsigned char> der = makeCertificate({{NID_commonName, "x"}}, kIssuer, serial);
    QString name, number, id;
    // Half the bytes still begin like a certificate, but the length stated at the start runs past
    // the end given.
    EXPECT_EQ(parseTokenCertificate(der.data(), der.size() / 2, name, number, id), 1);
    const unsigned char garbage[] = {0x30, 0x03, 0x02, 0x01};
    EXPECT_EQ(parseTokenCertificate(garbage, sizeof garbage, name, number, id), 1);
}

// The stand-in library, loaded by path as the reading loads it.
class FakeLibraryTest : public ::testing::Test
{
protected:
    // A fatal assertion here skips the test body, but TearDown still runs and so has to cope with
    // a null handle.
    void SetUp() override
    {
        // Loading the same path again gives the same library instance, so the script set through
        // this handle is the one the reading meets. Holding the handle until TearDown also keeps
        // the counters readable after the reading is done.
        handle = dlopen(VELTA_FAKE_KEYHOLD, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        script = reinterpret_cast<fake_keyhold_script_fn>(dlsym(handle, "fake_keyhold_script"));
        calls = reinterpret_cast<fake_keyhold_calls_fn>(dlsym(handle, "fake_keyhold_calls"));
        ASSERT_TRUE(script && calls);
    }
    void TearDown() override
    {
        if (handle)
            dlclose(handle);
    }
    // The script has to be in place before the reading starts. The counts the cases then compare
    // are those of this one reading, not totals over a loop.
    std::string read(const FakeKeyholdScript& answers, std::list<TokenIdentity>& identities,
                     const char* library = VELTA_FAKE_KEYHOLD)
    {
        script(&answers);
        return readTokenCertificates(library, "vendor-module.so", identities);
    }

    void* handle = nullptr;
    // Both pointers lead into the loaded library and are valid only while `handle` is open.
    fake_keyhold_script_fn script = nullptr;
    fake_keyhold_calls_fn calls = nullptr;
};

// The rows follow the order of the reading's steps, each letting the earlier steps succeed. The
// module is unloaded once in every row whose initialisation succeeded, and not at all where the
// library was not found or initialisation failed.
TEST_F(FakeLibraryTest, EachFailingStepGivesItsTextAndUnloadsTheModuleOnceItWasLoaded)
{
    // The list is NUL-ended names closed by an empty one. The literal's own final NUL is that
    // empty name: 6 + 7 + 1 = 14 bytes, which sizeof counts.
    static const char kTwoNames[] = "first\0second\0";
    struct Case
    {
        const char* library;
        FakeKeyholdScript answers;
        std::string text;
        int inits;
        int uninits;
    };
    FakeKeyholdScript base;
    base.names = kTwoNames;
    base.namesLength = sizeof kTwoNames;
    // Changes a copy of `base`, so a row differs from the good answers in one field and no change
    // carries over to the next row.
    const auto with = [&base](auto change) {
        FakeKeyholdScript answers = base;
        change(answers);
        return answers;
    };
    const Case cases[] = {
        {"/nonexistent/libKeyhold.so.1", base, "调用Keyhold.dll动态库失败!", 0, 0},
        {VELTA_FAKE_KEYHOLD, with([](FakeKeyholdScript& a) { a.initResult = 3; }), "初始化pkcs11失败!", 1, 0},
        {VELTA_FAKE_KEYHOLD, with([](FakeKeyholdScript& a) { a.findResult = 1; }), "查找token失败！", 1, 1},
        {VELTA_FAKE_KEYHOLD, with([](FakeKeyholdScript& a) { a.tokens = 0; }), "未找到token信息！", 1, 1},
        {VELTA_FAKE_KEYHOLD, with([](FakeKeyholdScript& a) { a.connectResult = 1; }), "连接token失败！", 1, 1},
        {VELTA_FAKE_KEYHOLD, with([](FakeKeyholdScript& a) { a.loadResult = 3; }), "加载容器失败！", 1, 1},
        // Two containers, neither with a certificate.
        {VELTA_FAKE_KEYHOLD, base, "获取签名失败！", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::list<TokenIdentity> identities;
        EXPECT_EQ(read(c.answers, identities, c.library), c.text);
        EXPECT_TRUE(identities.empty());
        EXPECT_EQ(calls()->init, c.inits);
        EXPECT_EQ(calls()->uninit, c.uninits);
    }
    // These are still the counts of the last row: one read for each of its two containers, so the
    // first one without a certificate did not end the search.
    EXPECT_EQ(calls()->certificateReads, 2);
}

TEST_F(FakeLibraryTest, ReadsRowZeroAndALargeCertificateAtItsReportedLength)
{
    const std::vector<unsigned char> large =
        makeCertificate({{NID_commonName, "Large"}, {NID_givenName, "big"}}, kIssuer, {0x01}, 6000);
    const std::vector<unsigned char> small =
        makeCertificate({{NID_commonName, "Small"}, {NID_givenName, "little"}}, kIssuer, {0x02});
    // Guards the test's own premise: a certificate that fitted the first buffer would not cause
    // the second read counted below.
    ASSERT_GT(large.size(), 4096u);
    static const char kNames[] = "empty\0large\0small\0";
    FakeKeyholdScript answers;
    // More tokens than the eight slots of old, the first with a slot id that
    // is not its row.
    answers.tokens = 12;
    // `lastToken` below must be 0, the row; a reading that passed the slot id on would show this
    // number instead.
    answers.firstSlotId = 1804289383;
    answers.names = kNames;
    answers.namesLength = sizeof kNames;
    // The script holds bare pointers, so `large` and `small` must outlive the reading. "empty"
    // gets no entry here and so has no certificate.
    answers.certificates[0] = {"large", large.data(), static_cast<uint32_t>(large.size())};
    answers.certificates[1] = {"small", small.data(), static_cast<uint32_t>(small.size())};
    std::list<TokenIdentity> identities;
    EXPECT_EQ(read(answers, identities), "");
    // The container without a certificate is skipped without an error, and the identities keep the
    // order of the container list.
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_EQ(identities.front().at("name"), "Large");
    EXPECT_EQ(identities.front().at("id"), "big");
    EXPECT_EQ(identities.back().at("name"), "Small");
    EXPECT_EQ(calls()->lastToken, 0);
    EXPECT_EQ(calls()->findCapacity, uint32_t(KEYHOLD_MAX_TOKENS));
    // empty, large twice (too small, then at its length), small.
    EXPECT_EQ(calls()->certificateReads, 4);
    EXPECT_EQ(calls()->uninit, 1);
}

TEST_F(FakeLibraryTest, AContainerListWithoutItsEndIsNotReadPastTheBuffer)
{
    const std::vector<unsigned char> der = makeCertificate({{NID_commonName, "A"}}, kIssuer, {0x03});
    // "a", then names filling the rest of the 1024 bytes with no empty name
    // and no final NUL.
    std::string names("a", 2);
    // The string starts as 'a' and its NUL, 2 bytes, so 1022 more fill the 1024.
    names.append(1024 - names.size(), 'x');
    FakeKeyholdScript answers;
    answers.names = names.data();
    answers.namesLength = static_cast<uint32_t>(names.size());
    answers.certificates[0] = {"a", der.data(), static_cast<uint32_t>(der.size())};
    std::list<TokenIdentity> identities;
    EXPECT_EQ(read(answers, identities), "");
    ASSERT_EQ(identities.size(), 1u);
    EXPECT_EQ(identities.front().at("name"), "A");
    // The unended run of 'x' still counts as a second container, but it has no certificate, so "a"
    // alone gives an identity.
    EXPECT_EQ(calls()->certificateReads, 2);
}

// A key pair and a certificate made with the openssl command line, as files
// for pkcs11-tool.
struct CertificateFiles
{
    // Deletes the files when the object goes, so it must live until the token has taken them.
    QTemporaryDir dir;
    // Empty means that all the commands succeeded; the constructor has no other way to report a
    // failure.
    QString error;

    // Makes the key and certificate as PEM, then converts certificate, private key and public key
    // to DER. It returns at the first failure, so a later command cannot hide the error. The key
    // is left unencrypted so that no command asks for a passphrase.
    explicit CertificateFiles(const QString& subject)
    {
        using keyhold_test::runProgram;
        const QString key = path("key.pem");
        const QString pem = path("cert.pem");
        if (!runProgram("openssl", {"req", "-x509", "-utf8", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                    pem, "-subj", subject, "-set_serial", "0x0a0b0c", "-days", "30"},
                        &error)
            || !runProgram("openssl", {"x509", "-in", pem, "-outform", "DER", "-out", path("cert.der")}, &error)
            || !runProgram("openssl", {"pkey", "-in", key, "-outform", "DER", "-out", path("key.der")}, &error))
            return;
        runProgram("openssl", {"pkey", "-in", key, "-pubout", "-outform", "DER", "-out", path("pub.der")}, &error);
    }
    QString path(const char* name) const { return dir.filePath(name); }
};

TEST(SoftHsmToken, TwoContainersOnlyTheSecondWithACertificateGiveOneIdentity)
{
    using keyhold_test::TestModule;
    keyhold_test::TestToken token;
    ASSERT_TRUE(token.ok()) << token.error().toStdString();
    const CertificateFiles files(QStringLiteral("/CN=张三/GN=zhangsan|0001/O=Velta"));
    ASSERT_TRUE(files.error.isEmpty()) << files.error.toStdString();
    // The id "02" ties these objects to the container bound to {0x02} below; nothing is written
    // under 01, so "First" stays without a certificate.
    ASSERT_TRUE(token.writeObjects(files.path("key.der"), files.path("pub.der"), files.path("cert.der"), "02"))
        << token.error().toStdString();
    ASSERT_TRUE(TestModule::instance().ok());
    // The module instance is shared by the whole process, so bindings left by another test would
    // show up as extra containers.
    TestModule::instance().reset();
    TestModule::instance().bind("First", KEYHOLD_KEYSPEC_SIGNATURE, {0x01});
    TestModule::instance().bind("Second", KEYHOLD_KEYSPEC_SIGNATURE, {0x02});

    // SoftHSM2's slot ids are large numbers: the reading still uses row 0.
    std::list<TokenIdentity> identities;
    EXPECT_EQ(readTokenCertificates(TestModule::path().toStdString(), identities), "");
    ASSERT_EQ(identities.size(), 1u);
    EXPECT_EQ(identities.front().at("name"), "张三");
    EXPECT_EQ(identities.front().at("number"), "0a 0b 0c ");
    EXPECT_EQ(identities.front().at("id"), "zhangsan");
    uninit_pkcs11();
    // Leaves no bindings behind for the tests that follow.
    TestModule::instance().reset();
}

} // namespace
