// The certificate store, key providers and certificate helpers of
// libKeyhold.so: a store in a temporary data folder, a provider registered
// for the SoftHSM2 token, certificate requests checked with openssl.
#include "tests/keyhold/TestCrypto.h"
#include "tests/keyhold/TokenFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <cstring>
#include <memory>
#include <string>

using namespace keyhold_test;

namespace {

// The name does two jobs: it is passed to the library as the provider, and registerProvider builds
// the registration's file name from it, "Velta Test CSP.conf". Both sides must use this one string
// or the library finds no registration.
constexpr const char* kProvider = "Velta Test CSP";
constexpr int32_t kNteFail = static_cast<int32_t>(0x80090020);

// A certificate with the given serial, validity and names.
Bytes certificate(EVP_PKEY* key, const Bytes& serial, const char* notBefore, const char* notAfter,
                  const std::string& subject, const std::string& issuer)
{
    // The certificate is assembled in memory and returned as DER. The signature is made with the
    // subject's own key whatever the issuer name says, so the result shows an issuer without
    // having a verifiable chain.
    std::unique_ptr<X509, decltype(&X509_free)> x(X509_new(), X509_free);
    // X.509 versions count from zero: 2 is written for a v3 certificate, which
    // CertificateDisplayData reads back as 3.
    X509_set_version(x.get(), 2);
    // The serial bytes are read most significant first, so {0x01, 0xA2, 0xFF} becomes 0x01A2FF.
    // The number is only a carrier: its value is copied into the certificate's ASN.1 integer and
    // it is freed at once.
    BIGNUM* n = BN_bin2bn(serial.data(), static_cast<int>(serial.size()), nullptr);
    BN_to_ASN1_INTEGER(n, X509_get_serialNumber(x.get()));
    BN_free(n);
    ASN1_TIME_set_string(X509_getm_notBefore(x.get()), notBefore);
    ASN1_TIME_set_string(X509_getm_notAfter(x.get()), notAfter);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(subject.c_str()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(X509_get_issuer_name(x.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(issuer.c_str()), -1, -1, 0);
    X509_set_pubkey(x.get(), key);
    // Signing comes after every setter, because the signature covers the serial, dates, names and
    // public key. A field changed after this line would no longer match it.
    X509_sign(x.get(), key, EVP_sha256());
    // The first call, without a buffer, only measures. The second writes and moves the pointer it
    // is given past the end, which is why it gets the separate variable out and not the vector's
    // own pointer.
    const int length = i2d_X509(x.get(), nullptr);
    Bytes der(static_cast<size_t>(length));
    unsigned char* out = der.data();
    i2d_X509(x.get(), &out);
    return der;
}

// Gives each test a fresh data folder, RSA key and matching certificate on top of the token
// fixture. Redirecting XDG_DATA_HOME is what joins the two sides: the library writes its store and
// reads its registrations there, and the helpers below look at the same paths through data.
class CertStoreTest : public TokenFixture {
protected:
    void SetUp() override
    {
        TokenFixture::SetUp();
        ASSERT_TRUE(data.isValid());
        // The old value is saved before the redirection and put back in TearDown, since the
        // environment belongs to the whole test process. If the variable was unset it comes back
        // as empty, which the XDG base directory rules treat alike.
        previousData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        key = generateRsa(1024);
        leaf = certificate(key.get(), {0x01, 0xA2, 0xFF}, "20260301200000Z", "20270615150000Z", "Keyhold Leaf",
                           "Keyhold Issuing CA");
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", previousData);
        TokenFixture::TearDown();
    }

    QString storeDir(const char* name) const { return data.filePath(QString("velta/keyhold/store/") + name); }
    int storedCount(const char* name) const
    {
        // Only the certificates are counted, not the .link files beside them. A store folder that
        // was never created lists nothing and so counts as 0, which lets tests check that a
        // refused call stored nothing.
        return static_cast<int>(QDir(storeDir(name)).entryList({"*.der"}, QDir::Files).size());
    }

    void registerProvider(const QString& body)
    {
        // A failed assertion here leaves only this helper, so callers that must stop wrap the call
        // in ASSERT_NO_FATAL_FAILURE. Opening with WriteOnly truncates, so registering again
        // replaces the earlier text, and the file is flushed and closed when the function returns.
        ASSERT_TRUE(QDir().mkpath(data.filePath("velta/keyhold/providers")));
        QFile file(data.filePath(QString("velta/keyhold/providers/%1.conf").arg(kProvider)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body.toUtf8());
    }

    // A PFX of the leaf and its key, parsed into the library's list.
    void parseLeafPfx() { parsePfx(key.get(), leaf); }
    void parsePfx(EVP_PKEY* pfxKey, const Bytes& der)
    {
        std::unique_ptr<X509, decltype(&X509_free)> x(nullptr, X509_free);
        const unsigned char* cursor = der.data();
        x.reset(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
        // The null and zero arguments mean no friendly name, no further certificates and OpenSSL's
        // default algorithms. The password must be the one given to pkcs12_file_parse below.
        PKCS12* p12 = PKCS12_create("pfx", nullptr, pfxKey, x.get(), nullptr, 0, 0, 0, 0, 0);
        ASSERT_NE(p12, nullptr);
        const std::string path = data.filePath("leaf.p12").toStdString();
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        i2d_PKCS12_fp(out, p12);
        // Closing flushes the stream; the library opens the file by its path and would otherwise
        // see a partial PFX.
        std::fclose(out);
        PKCS12_free(p12);
        uint32_t count = 0;
        // The parsed entry stays in the library's list, and the imports later refer to it by
        // index. With one entry counted, index 0 is valid and 1 is not. Parsing another PFX makes
        // index 0 mean the new one.
        ASSERT_EQ(pkcs12_file_parse(path.c_str(), "pfx", &count), 0);
        ASSERT_EQ(count, 1u);
    }

    std::string csr(const char* pin, const char* container, uint32_t keySpec, const char* subject, int32_t* status)
    {
        // Two calls, as the library expects: one with no buffer for the room needed, one for the
        // text. The room is one byte more than the text, and the second call sets length to the
        // text alone, so the resize drops the extra byte. After a failure only status is
        // meaningful; a failed size query returns an empty string.
        uint32_t length = 0;
        *status = helper_gen_csr(pin, container, keySpec, kProvider, subject, nullptr, &length);
        if (*status != 0)
            return {};
        std::string text(length, '\0');
        *status = helper_gen_csr(pin, container, keySpec, kProvider, subject, text.data(), &length);
        text.resize(length);
        return text;
    }

    // Writes the Base64 request as a PEM file; whether openssl verifies its
    // signature with the key it carries.
    static bool requestVerifies(const std::string& base64, const QString& path, QString* error)
    {
        QFile pem(path);
        if (!pem.open(QIODevice::WriteOnly))
            return false;
        pem.write("-----BEGIN CERTIFICATE REQUEST-----\n");
        // PEM bodies are broken into lines of 64 characters. substr stops at the end of the text,
        // so 130 characters give lines of 64, 64 and 2.
        for (size_t at = 0; at < base64.size(); at += 64)
            pem.write(QByteArray::fromStdString(base64.substr(at, 64)) + "\n");
        pem.write("-----END CERTIFICATE REQUEST-----\n");
        // Closed explicitly because openssl, a separate process, reads the file next; buffered
        // bytes would be missing from it.
        pem.close();
        return runProgram("openssl", {"req", "-verify", "-noout", "-in", path}, error);
    }

    QTemporaryDir data;
    QByteArray previousData;
    Pkey key;
    Bytes leaf;
};

TEST_F(CertStoreTest, AddingTwiceKeepsOneCopyAndRemovingGoesByProvider)
{
    const auto length = static_cast<uint32_t>(leaf.size());
    // The two calls differ in container and key spec but carry the same certificate and provider.
    // One .der file must remain, with a link that names the later container.
    ASSERT_EQ(container_addcert_to_store("Container-1", kProvider, 2, leaf.data(), length), 0);
    ASSERT_EQ(container_addcert_to_store("Container-2", kProvider, 1, leaf.data(), length), 0);
    EXPECT_EQ(storedCount("MY"), 1);
    // value(0) yields an empty name if there is no link file. The path is then the folder itself,
    // which cannot be opened as a file, so the next assertion fails cleanly.
    QFile link(QDir(storeDir("MY")).filePath(QDir(storeDir("MY")).entryList({"*.link"}).value(0)));
    ASSERT_TRUE(link.open(QIODevice::ReadOnly));
    // The link holds the container name in hex: "Container-2" is looked for as
    // container=436f6e7461696e65722d32. The line end belongs to the search, so a longer name with
    // the same beginning would not match.
    EXPECT_TRUE(link.readAll().contains("container=" + QByteArray("Container-2").toHex() + "\n"))
        << "the second link replaced the first";
    EXPECT_EQ(QFile(storeDir("MY")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // The lookup has three answers: 1 for a match on both names, 0 when the store has no such
    // certificate, and -1 when the store itself cannot be searched.
    EXPECT_EQ(helper_find_cert_in_store("MY", L"Keyhold Leaf", L"Keyhold Issuing CA"), 1);
    EXPECT_EQ(helper_find_cert_in_store("MY", L"Keyhold Leaf", L"Other CA"), 0);
    EXPECT_EQ(helper_find_cert_in_store("MY", L"keyhold leaf", L"Keyhold Issuing CA"), 0) << "case matters";
    EXPECT_EQ(helper_find_cert_in_store("Root", L"Keyhold Leaf", L"Keyhold Issuing CA"), -1);

    // Removing for a provider that owns nothing is a success, so the return value does not tell
    // whether anything went. The count after each call does.
    EXPECT_EQ(remove_all_certs_from_store("Other CSP"), 0);
    EXPECT_EQ(storedCount("MY"), 1);
    EXPECT_EQ(remove_all_certs_from_store(kProvider), 0);
    EXPECT_EQ(storedCount("MY"), 0);
}

TEST_F(CertStoreTest, NamesAreCheckedBeforeTheyBecomeFiles)
{
    const auto length = static_cast<uint32_t>(leaf.size());
    for (const char* store : {"../MY", "MY/..", ".hidden", "", "a/b", "tab\there"})
        EXPECT_EQ(helper_find_cert_in_store(store, L"Keyhold Leaf", L"Keyhold Issuing CA"), -1) << store;
    const std::string longName(260, 'c');
    // The codes tell the bad argument apart: 2 for an overlong container name or a missing
    // provider, 3 for certificate bytes cut off after 10. The publishing calls below answer 1 both
    // for a name shaped like a path and for a well-formed name without a registration.
    EXPECT_EQ(container_addcert_to_store(longName.c_str(), kProvider, 2, leaf.data(), length), 2);
    EXPECT_EQ(container_addcert_to_store("C", nullptr, 2, leaf.data(), length), 2);
    EXPECT_EQ(container_addcert_to_store("C", kProvider, 2, leaf.data(), 10), 3);
    EXPECT_EQ(token_add_allcerts_to_msstore("../../evil"), 1);
    EXPECT_EQ(token_add_allcerts_to_msstore("Unregistered CSP"), 1);
    EXPECT_EQ(storedCount("MY"), 0);
    EXPECT_FALSE(QFile::exists(data.filePath("evil")));
}

TEST_F(CertStoreTest, CertificateDisplayData)
{
    wchar_t subject[256];
    wchar_t issuer[256];
    uint32_t version = 0;
    // Each serial byte takes three characters, two hex digits and a space, so 20 bytes need 60 and
    // the terminator makes 61. The trailing space is part of the format, as the expected "01 a2 ff
    // " shows.
    char serial[61];
    uint32_t from[3] = {};
    uint32_t to[3] = {};
    ASSERT_EQ(helper_get_cert_info(leaf.data(), static_cast<uint32_t>(leaf.size()), subject, issuer, &version, serial,
                                   from, to),
              0);
    EXPECT_EQ(std::wstring(subject), L"Keyhold Leaf");
    EXPECT_EQ(std::wstring(issuer), L"Keyhold Issuing CA");
    EXPECT_EQ(version, 3u);
    EXPECT_STREQ(serial, "01 a2 ff ");
    // Local dates in Asia/Shanghai (UTC+8): 20:00 UTC is the next day.
    EXPECT_EQ(std::vector<uint32_t>(from, from + 3), (std::vector<uint32_t>{2026, 3, 2}));
    // The end date is the counterpart: 15:00 UTC is 23:00 at UTC+8, still the same day, so the
    // 15th stays the 15th.
    EXPECT_EQ(std::vector<uint32_t>(to, to + 3), (std::vector<uint32_t>{2027, 6, 15}));

    EXPECT_EQ(helper_get_cert_info(leaf.data(), 12, subject, issuer, &version, serial, from, to), kNteFail);
    // One byte over the limit: 21 bytes would need 63 characters and a terminator, 64 in a buffer
    // of 61. The top bit of 0x11 is clear, so DER adds no leading zero and the length stays
    // exactly 21.
    const Bytes longSerial(21, 0x11);
    const Bytes odd = certificate(key.get(), longSerial, "20260101000000Z", "20270101000000Z", "A", "B");
    EXPECT_EQ(helper_get_cert_info(odd.data(), static_cast<uint32_t>(odd.size()), subject, issuer, &version, serial,
                                   from, to),
              kNteFail)
        << "a serial over 20 bytes would not fit the serial text";

    EXPECT_EQ(helper_show_cert_ui(0, leaf.data(), 12), 1);
    EXPECT_EQ(helper_show_cert_ui(0, leaf.data(), static_cast<uint32_t>(leaf.size())), 2) << "no dialog here";
}

TEST_F(CertStoreTest, ProviderImportCsrAndPublishing)
{
    ASSERT_NO_FATAL_FAILURE(registerProvider(QString("module=%1\ntoken=keyhold-test\n").arg(kSoftHsmModule)));
    ASSERT_NO_FATAL_FAILURE(parseLeafPfx());
    // The last argument is the index into the parsed list and the one before it the key spec. The
    // three refusals come first, so the import that follows also shows that they left the
    // container name usable.
    EXPECT_EQ(pkcs12_import_certificate_csp(kProvider, kUserPin, "Csp", 2, 1), 1) << "no such entry";
    EXPECT_EQ(pkcs12_import_certificate_csp("Unregistered CSP", kUserPin, "Csp", 2, 0),
              static_cast<int32_t>(0x80090019));
    EXPECT_EQ(pkcs12_import_certificate_csp(kProvider, "000000", "Csp", 2, 0), static_cast<int32_t>(0x8010006B));
    ASSERT_EQ(pkcs12_import_certificate_csp(kProvider, kUserPin, "Csp", 2, 0), 0);

    // The request: size query, one byte short, then the text.
    const char* subject = "CN=Request Name, O=Velta; C=CN";
    uint32_t length = 0;
    ASSERT_EQ(helper_gen_csr(kUserPin, "Csp", 2, kProvider, subject, nullptr, &length), 0);
    std::string text(length, '\0');
    const uint32_t room = length;
    // For a text of 600 characters the query answers 601. Offering 600 is refused with 11 and
    // length is set back to 601; offering 601 succeeds and leaves 600. The refused call therefore
    // tells the caller how much to allocate.
    length = room - 1;
    EXPECT_EQ(helper_gen_csr(kUserPin, "Csp", 2, kProvider, subject, text.data(), &length), 11);
    EXPECT_EQ(length, room);
    ASSERT_EQ(helper_gen_csr(kUserPin, "Csp", 2, kProvider, subject, text.data(), &length), 0);
    EXPECT_EQ(length, room - 1);
    text.resize(length);
    EXPECT_EQ(text.size() % 4, 0u);

    QFile pem(data.filePath("request.pem"));
    QString error;
    // This call also writes request.pem, which the openssl runs below read, so it has to come
    // before them.
    EXPECT_TRUE(requestVerifies(text, pem.fileName(), &error)) << error.toStdString();
    ASSERT_TRUE(runProgram("openssl", {"req", "-noout", "-text", "-nameopt", "oneline", "-in", pem.fileName(), "-out",
                                       data.filePath("request.txt")},
                           &error))
        << error.toStdString();
    QFile dump(data.filePath("request.txt"));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray described = dump.readAll();
    // The subject was given as CN, O, C with a comma and a semicolon between the parts. Both
    // separators are accepted, and the request holds the parts in reverse order, country first.
    EXPECT_TRUE(described.contains("Subject: C = CN, O = Velta, CN = Request Name")) << described.toStdString();
    EXPECT_TRUE(described.contains("sha256WithRSAEncryption")) << described.toStdString();
    // The request carries the imported key.
    ASSERT_TRUE(runProgram("openssl", {"req", "-noout", "-pubkey", "-in", pem.fileName(), "-out",
                                       data.filePath("request-key.pem")},
                           &error))
        << error.toStdString();
    QFile requestKey(data.filePath("request-key.pem"));
    ASSERT_TRUE(requestKey.open(QIODevice::ReadOnly));
    std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(memory.get(), key.get());
    char* keyPem = nullptr;
    // keyPem points into the BIO's own buffer and is not a copy, so memory must outlive the
    // comparison below.
    const long keyPemLength = BIO_get_mem_data(memory.get(), &keyPem);
    EXPECT_EQ(requestKey.readAll(), QByteArray(keyPem, static_cast<int>(keyPemLength)));

    int32_t status = 0;
    // Only the status matters in these calls: 4 when the container has no key of that spec or does
    // not exist, 5 for a wrong PIN, 1 for a subject that cannot be parsed or names an unknown
    // attribute.
    csr(kUserPin, "Csp", 1, subject, &status);
    EXPECT_EQ(status, 4) << "no exchange key in the container";
    csr(kUserPin, "Nowhere", 2, subject, &status);
    EXPECT_EQ(status, 4);
    csr("000000", "Csp", 2, subject, &status);
    EXPECT_EQ(status, 5);
    csr(kUserPin, "Csp", 2, "no equals sign", &status);
    EXPECT_EQ(status, 1);
    csr(kUserPin, "Csp", 2, "XYZ=unknown", &status);
    EXPECT_EQ(status, 1);

    // Publishing the provider's certificates, then withdrawing them.
    ASSERT_EQ(token_add_allcerts_to_msstore(kProvider), 0);
    EXPECT_EQ(helper_find_cert_in_store("MY", L"Keyhold Leaf", L"Keyhold Issuing CA"), 1);
    EXPECT_EQ(storedCount("MY"), 1);
    ASSERT_EQ(token_remove_allcerts_from_msstore(kProvider), 0);
    EXPECT_EQ(storedCount("MY"), 0);
    EXPECT_EQ(token_add_allcerts_to_msstore2(kProvider, "No Such Reader"), 0) << "nothing in that reader";
    EXPECT_EQ(storedCount("MY"), 0);

    // The token's own reader: the slot description.
    ASSERT_NO_FATAL_FAILURE(connectToken());
    CK_FUNCTION_LIST_PTR f = module().functions();
    // There is room for four slots that hold a token. PKCS #11 answers CKR_BUFFER_TOO_SMALL for
    // more, and the assertion would then fail.
    CK_SLOT_ID slotIds[4];
    CK_ULONG count = 4;
    CK_SLOT_INFO info{};
    ASSERT_EQ(f->C_GetSlotList(CK_TRUE, slotIds, &count), CKR_OK);
    ASSERT_EQ(f->C_GetSlotInfo(slotIds[0], &info), CKR_OK);
    // PKCS #11 pads slotDescription with spaces and does not terminate it, so the string is built
    // from the field's full size. The padding is then cut to get the reader name; a wholly blank
    // field gives npos + 1, which is 0, and an empty name.
    std::string reader(reinterpret_cast<const char*>(info.slotDescription), sizeof info.slotDescription);
    reader.erase(reader.find_last_not_of(' ') + 1);
    ASSERT_EQ(token_add_allcerts_to_msstore2(kProvider, reader.c_str()), 0);
    EXPECT_EQ(storedCount("MY"), 1);
}

TEST_F(CertStoreTest, ProviderImportLeavesTheParsedEntryAsItWas)
{
    // There is no token line here, unlike in the test above: a registration needs only its module.
    ASSERT_NO_FATAL_FAILURE(registerProvider(QString("module=%1\n").arg(kSoftHsmModule)));
    ASSERT_NO_FATAL_FAILURE(parseLeafPfx());
    // The signature import sets its ALG_ID in a copy of the exchange blob ...
    ASSERT_EQ(pkcs12_import_certificate_csp(kProvider, kUserPin, "Csp", 2, 0), 0);
    // ... so key spec 0 still means the exchange key for the token import.
    ASSERT_NO_FATAL_FAILURE(connectToken());
    uint32_t tries = 0;
    ASSERT_EQ(token_login(0, kUserPin, &tries), 0);
    ASSERT_EQ(pkcs12_import_certificate(0, "After", 0, 0), 0);
    Bytes der(4096);
    uint32_t length = static_cast<uint32_t>(der.size());
    EXPECT_EQ(container_get_cert(0, "After", 1, der.data(), &length), 0);
    der.resize(length);
    EXPECT_EQ(der, leaf);
}

TEST_F(CertStoreTest, ProviderImportKeepsTheEarlierKeyUntilTheNewOneIsStored)
{
    // The provider is pointed at the test module and not at SoftHSM2 directly, so that the refusal
    // switched on below reaches its imports.
    ASSERT_NO_FATAL_FAILURE(registerProvider(QString("module=%1\n").arg(TestModule::path())));
    ASSERT_NO_FATAL_FAILURE(parseLeafPfx());
    ASSERT_EQ(pkcs12_import_certificate_csp(kProvider, kUserPin, "Csp", 2, 0), 0);

    // The key a request of the container is made with.
    const auto requestKeyIs = [this](EVP_PKEY* expected) {
        int32_t status = 0;
        const QByteArray der = QByteArray::fromBase64(QByteArray::fromStdString(csr(kUserPin, "Csp", 2, "CN=R", &status)));
        if (status != 0)
            return false;
        const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
        std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> request(d2i_X509_REQ(nullptr, &cursor, der.size()),
                                                                     X509_REQ_free);
        // A request that does not parse counts as a mismatch. EVP_PKEY_eq also has negative
        // results for keys it cannot compare, hence the test for exactly 1.
        return request && EVP_PKEY_eq(X509_REQ_get0_pubkey(request.get()), expected) == 1;
    };
    ASSERT_TRUE(requestKeyIs(key.get()));

    // A new key the token refuses: the container keeps its key and certificate.
    const Pkey newKey = generateRsa(1024);
    const Bytes newLeaf = certificate(newKey.get(), {0x02}, "20260301200000Z", "20270615150000Z", "Keyhold Renewed",
                                      "Keyhold Issuing CA");
    ASSERT_NO_FATAL_FAILURE(parsePfx(newKey.get(), newLeaf));
    module().set("refuse_private_key", 1);
    // EXPECT, not ASSERT: the test goes on after a mismatch, so the switch is always turned off
    // again before the later import.
    EXPECT_EQ(pkcs12_import_certificate_csp(kProvider, kUserPin, "Csp", 2, 0), KEYHOLD_E_BAD_KEY);
    module().set("refuse_private_key", 0);
    EXPECT_TRUE(requestKeyIs(key.get())) << "the earlier key is still there";
    ASSERT_EQ(token_add_allcerts_to_msstore(kProvider), 0);
    EXPECT_EQ(storedCount("MY"), 1);
    EXPECT_EQ(helper_find_cert_in_store("MY", L"Keyhold Leaf", L"Keyhold Issuing CA"), 1);
    // The store is emptied so that the count of 1 at the end can only come from the second
    // publication.
    ASSERT_EQ(token_remove_allcerts_from_msstore(kProvider), 0);

    // Stored: the new key and certificate replace the earlier ones, one of each.
    ASSERT_EQ(pkcs12_import_certificate_csp(kProvider, kUserPin, "Csp", 2, 0), 0);
    EXPECT_TRUE(requestKeyIs(newKey.get()));
    ASSERT_EQ(token_add_allcerts_to_msstore(kProvider), 0);
    EXPECT_EQ(storedCount("MY"), 1);
    EXPECT_EQ(helper_find_cert_in_store("MY", L"Keyhold Renewed", L"Keyhold Issuing CA"), 1);
}

TEST_F(CertStoreTest, ProviderNeedsAnAbsoluteModulePath)
{
    // A bare library name would leave the choice of file to the loader's search path. The
    // registration is refused and the results are those of an absent provider: 1 for publishing, 4
    // for a request.
    ASSERT_NO_FATAL_FAILURE(registerProvider("module=libsofthsm2.so\n"));
    EXPECT_EQ(token_add_allcerts_to_msstore(kProvider), 1);
    int32_t status = 0;
    csr(kUserPin, "Csp", 2, "CN=x", &status);
    EXPECT_EQ(status, 4);
}

TEST_F(CertStoreTest, RequestsAreSignedWithKeysKeyholdGenerated)
{
    // The provider reaches the token that Keyhold generates keys into. A
    // signature key signs its request (openssl verifies it); an exchange key
    // is generated without the right to sign, so no request can be made
    // with it.
    ASSERT_NO_FATAL_FAILURE(registerProvider(QString("module=%1\ntoken=keyhold-test\n").arg(kSoftHsmModule)));
    ASSERT_NO_FATAL_FAILURE(connectAndLogIn());
    struct Case {
        uint32_t keySpec;
        int32_t status;
    };
    // Both rounds use the container "Generated": key specs 2 and 1 name separate pairs within it.
    // The first must give a request that verifies, the second must stop with status 8.
    for (const Case c : {Case{2, 0}, Case{1, 8}}) {
        SCOPED_TRACE(c.keySpec);
        Bytes modulus(256);
        uint32_t modulusLength = static_cast<uint32_t>(modulus.size());
        uint32_t exponent = 0;
        ASSERT_EQ(algo_rsa_generate_keypair(0, "Generated", c.keySpec, 2048, modulus.data(), &modulusLength, &exponent),
                  0);
        int32_t status = -1;
        const std::string request = csr(kUserPin, "Generated", c.keySpec, "CN=Generated", &status);
        EXPECT_EQ(status, c.status);
        if (c.status != 0)
            continue;
        QString error;
        EXPECT_TRUE(requestVerifies(request, data.filePath("generated.pem"), &error)) << error.toStdString();
    }
}

TEST_F(CertStoreTest, ProviderFilesOthersCouldChangeAreIgnoredWhole)
{
    const QString providers = data.filePath("velta/keyhold/providers");
    const QString conf = providers + "/" + kProvider + ".conf";
    const QString modules = data.filePath("modules");
    // symLinkTarget is empty for a path that is not a link, in which case the path itself is used.
    // The result serves as the source of the copies and as the target of the link in the last
    // case.
    const std::string softHsm = QFile::symLinkTarget(kSoftHsmModule).isEmpty()
                                    ? std::string(kSoftHsmModule)
                                    : QFile::symLinkTarget(kSoftHsmModule).toStdString();
    auto file = [](const QString& path) { return path.toStdString(); };
    // A copy of the SoftHSM2 module in a folder of its own, with the modes given.
    auto moduleCopy = [&](mode_t folderMode, mode_t fileMode) {
        // The modes are set with chmod after the copy, so the umask has no say in them. Each
        // caller loosens one of the two: 0700 with 0777 tests the file, 0777 with 0755 the folder.
        QDir().mkpath(modules);
        const QString copy = modules + "/libsofthsm2.so";
        QFile::copy(QString::fromStdString(softHsm), copy);
        ::chmod(file(copy).c_str(), fileMode);
        ::chmod(file(modules).c_str(), folderMode);
        return copy;
    };
    auto registration = [&](const QString& module) {
        registerProvider(QString("module=%1\ntoken=keyhold-test\n").arg(module));
    };
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        bool needsRoot; // giving a file to another user
        // Run only when its turn comes, because the cases arrange the same folders in conflicting
        // ways.
        std::function<void()> make;
        std::string says; // what the line says after the registration's name
    };
    const Case cases[] = {
        {"registration writable by others", false,
         [&] {
             registration(kSoftHsmModule);
             ::chmod(file(conf).c_str(), 0666);
         },
         ": writable by others"},
        {"registration folder writable by others", false,
         [&] {
             registration(kSoftHsmModule);
             ::chmod(file(providers).c_str(), 0777);
         },
         ": in a folder writable by others"},
        {"registration owned by another user", true,
         [&] {
             registration(kSoftHsmModule);
             ASSERT_EQ(::chown(file(conf).c_str(), 65534, 65534), 0);
         },
         ": owned by another user"},
        {"registration is a link", false,
         [&] {
             registration(kSoftHsmModule);
             // The registration's text stays valid at its new place, so being a link is all that
             // is left to object to.
             QFile::rename(conf, data.filePath("elsewhere.conf"));
             ASSERT_EQ(::symlink(file(data.filePath("elsewhere.conf")).c_str(), file(conf).c_str()), 0);
         },
         ": a link"},
        {"registration is a FIFO", false,
         [&] {
             QDir().mkpath(providers);
             ASSERT_EQ(::mkfifo(file(conf).c_str(), 0600), 0);
         },
         ": not a regular file"},
        {"registration links to a device without end", false,
         [&] {
             QDir().mkpath(providers);
             ASSERT_EQ(::symlink("/dev/zero", file(conf).c_str()), 0);
         },
         ": a link"},
        {"module writable by others", false, [&] { registration(moduleCopy(0700, 0777)); },
         ": its module " + file(modules) + "/libsofthsm2.so is writable by others"},
        {"module folder writable by others", false, [&] { registration(moduleCopy(0777, 0755)); },
         ": its module " + file(modules) + "/libsofthsm2.so is in a folder writable by others"},
        {"module owned by another user", true,
         [&] {
             const QString copy = moduleCopy(0700, 0755);
             ASSERT_EQ(::chown(file(copy).c_str(), 65534, 65534), 0);
             registration(copy);
         },
         ": its module " + file(modules) + "/libsofthsm2.so is owned by another user"},
        {"module is a FIFO", false,
         [&] {
             QDir().mkpath(modules);
             ASSERT_EQ(::mkfifo(file(modules + "/pipe.so").c_str(), 0600), 0);
             registration(modules + "/pipe.so");
         },
         ": its module " + file(modules) + "/pipe.so is not a regular file"},
        {"module links to a device", false,
         [&] {
             QDir().mkpath(modules);
             // A module may be a link, unlike a registration: the link is followed and its target
             // judged, so the message says "not a regular file" where the registration's says "a
             // link".
             ASSERT_EQ(::symlink("/dev/zero", file(modules + "/zero.so").c_str()), 0);
             registration(modules + "/zero.so");
         },
         ": its module " + file(modules) + "/zero.so is not a regular file"},
        {"module reached through a link in a folder writable by others", false,
         [&] {
             QDir().mkpath(modules);
             // The target is the system's own module. What must be refused is the link's folder,
             // where others could point the link elsewhere, so the check cannot stop at the
             // resolved file.
             ASSERT_EQ(::symlink(softHsm.c_str(), file(modules + "/link.so").c_str()), 0);
             ::chmod(file(modules).c_str(), 0777);
             registration(modules + "/link.so");
         },
         ": its module " + file(modules) + "/link.so is in a folder writable by others"},
    };
    int skipped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers would break the next case: mkfifo and symlink fail on an existing name, and
        // QFile's copy and rename do not overwrite.
        QDir(providers).removeRecursively();
        QDir(modules).removeRecursively();
        QFile::remove(data.filePath("elsewhere.conf"));
        if (c.needsRoot && !root) {
            ++skipped;
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(c.make());
        // A FIFO or a device here would block or fill memory: the test's
        // time-out would end it.
        testing::internal::CaptureStderr();
        // EXPECT keeps the test going to the line that ends the capture; leaving earlier would
        // keep stderr redirected.
        EXPECT_EQ(token_add_allcerts_to_msstore(kProvider), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        // The search includes the line end, so the reason must match in full and not merely begin
        // the same way.
        EXPECT_NE(said.find("keyhold: ignored " + file(conf) + c.says + "\n"), std::string::npos) << said;
    }

    // The same registration where only its owner can change it is used; the
    // module is reached through the system's own links.
    QDir(providers).removeRecursively();
    QDir(modules).removeRecursively();
    registration(kSoftHsmModule);
    ::chmod(file(conf).c_str(), 0644);
    ::chmod(file(providers).c_str(), 0755);
    // The counterpart to the cases: readable by others is fine, writable is not. Without this
    // success, a provider that never worked would pass all of them.
    EXPECT_EQ(token_add_allcerts_to_msstore(kProvider), 0);
    // Reported last, so that the cases which can run without root have been checked before the
    // test is marked as skipped.
    if (skipped > 0)
        GTEST_SKIP() << skipped << " cases need root to give a file to another user";
}

} // namespace
