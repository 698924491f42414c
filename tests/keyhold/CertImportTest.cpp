// PFX and X.509 imports through libKeyhold.so: files made at test time with
// openssl, written into SoftHSM2 containers and read back byte-identical.
#include "tests/keyhold/TestCrypto.h"
#include "tests/keyhold/TokenFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace keyhold_test;

namespace {

// The ASSERT leaves only this helper, not the test that called it, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE. The file is flushed and closed when the QFile goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A chain (root, issuing CA, leaf) and PFX files of the leaf made once with
// the openssl command line.
struct ImportMaterial {
    // Removed with everything in it when the material is destroyed, so the material must outlive
    // every use of its paths.
    QTemporaryDir dir;
    // Empty as long as all steps succeeded. The constructor cannot report a failure itself, so the
    // fixture's SetUp checks this text before each test.
    QString error;
    // The leaf as plain DER, the reference that certificates read back from the token are compared
    // with.
    Bytes leafDer;

    ImportMaterial()
    {
        // Runs one openssl command, but only while no earlier one has failed. Later commands need
        // the files of earlier ones, so this keeps the first error message instead of burying it
        // under those that follow from it.
        auto openssl = [this](const QStringList& arguments) {
            return error.isEmpty() && runProgram("openssl", arguments, &error);
        };
        const QString days = "30";
        // The self-signed root. Without a passphrase on the key (-nodes), no later command stops
        // to ask for one.
        openssl({"req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", path("ca.key"), "-out", path("ca.pem"),
                 "-subj", "/CN=Keyhold Root CA/O=Velta", "-days", days});
        openssl({"req", "-newkey", "rsa:1024", "-nodes", "-keyout", path("ica.key"), "-out", path("ica.csr"), "-subj",
                 "/CN=Keyhold Issuing CA/O=Velta"});
        // The root signs the issuing CA's request. The serial is given outright, so no serial file
        // is needed; the leaf gets 3, so the two issued certificates differ in it.
        openssl({"x509", "-req", "-in", path("ica.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"), "-out",
                 path("ica.pem"), "-days", days, "-set_serial", "2"});
        openssl({"req", "-newkey", "rsa:1024", "-nodes", "-keyout", path("leaf.key"), "-out", path("leaf.csr"),
                 "-subj", "/CN=Keyhold Leaf/O=Velta"});
        openssl({"x509", "-req", "-in", path("leaf.csr"), "-CA", path("ica.pem"), "-CAkey", path("ica.key"), "-out",
                 path("leaf.pem"), "-days", days, "-set_serial", "3"});
        openssl({"x509", "-in", path("leaf.pem"), "-outform", "DER", "-out", path("leaf.der")});
        // The files read below may not exist after a failure; leafDer then stays empty and SetUp
        // reports the error.
        if (!error.isEmpty())
            return;
        QFile chain(path("chain.pem"));
        chain.open(QIODevice::WriteOnly);
        for (const char* name : {"ica.pem", "ca.pem"}) {
            const Bytes pem = readFileBytes(path(name));
            chain.write(reinterpret_cast<const char*>(pem.data()), static_cast<qint64>(pem.size()));
        }
        chain.close();
        const QStringList leaf = {"pkcs12", "-export", "-inkey", path("leaf.key"), "-in", path("leaf.pem")};
        // The leaf's key with three certificates: the leaf, the issuing CA and the root. Only the
        // leaf has its key in the file, which is what the parsing test counts on.
        openssl(leaf + QStringList{"-certfile", path("chain.pem"), "-passout", "pass:secret", "-out", path("chain.p12")});
        // Protected with an empty password and without the authorities, so it holds a single
        // certificate.
        openssl(leaf + QStringList{"-passout", "pass:", "-out", path("empty.p12")});
        // The same key and leaf, but with the key marked for signing only. This mark is the one
        // thing that sends an import with key spec 0 to spec 2 instead of 1.
        openssl(leaf + QStringList{"-keysig", "-passout", "pass:secret", "-out", path("sig.p12")});
        leafDer = readFileBytes(path("leaf.der"));
    }
    QString path(const char* name) const { return dir.filePath(name); }
    // Returns a temporary, so a c_str() taken from it is good only until the end of the full
    // expression. The tests pass it straight into a call or keep the string in a variable.
    std::string file(const char* name) const { return path(name).toStdString(); }
};

// Made at the first call and then shared by all tests of the process, since generating three keys
// and running openssl for each test would be slow. Files that a test adds stay in the folder for
// later tests, so their names must not clash with those made here.
ImportMaterial& importMaterial()
{
    static ImportMaterial m;
    return m;
}

// A PFX of ten self-signed certificates, each with its key, made with the
// OpenSSL API (the command line puts one key into a file).
void writeTenKeyPfx(const std::string& path)
{
    // Starts as null: the first PKCS12_add_cert creates the stack, and later calls append to it.
    STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
    for (int i = 0; i < 10; ++i) {
        Pkey key = generateRsa(1024);
        // Signed with its own key. Serial i + 1 and subject "Entry i" tell the ten apart, so a
        // test can see which of them were kept and in what order.
        const Bytes der = makeCertificate(key.get(), key.get(), {static_cast<unsigned char>(i + 1)},
                                          "Entry " + std::to_string(i));
        // d2i_X509 moves the pointer it is given past the bytes it read, so it gets a copy and der
        // itself is left alone.
        const unsigned char* cursor = der.data();
        X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
        ASSERT_NE(PKCS12_add_cert(&bags, certificate), nullptr);
        // Each key goes into its own encrypted bag, right after its certificate. Usage 0 adds no
        // exchange or signature mark.
        ASSERT_NE(PKCS12_add_key(&bags, key.get(), 0, PKCS12_DEFAULT_ITER, NID_aes_256_cbc, "ten"), nullptr);
        // The bag holds its own encoding of the certificate, so this one can be freed in each
        // round.
        X509_free(certificate);
    }
    STACK_OF(PKCS7)* safes = nullptr;
    // -1 leaves this safe itself unencrypted: the certificates are readable without the password,
    // while the keys stay encrypted in their bags.
    ASSERT_EQ(PKCS12_add_safe(&safes, bags, -1, 0, nullptr), 1);
    // The bags were encoded into the safe, so the stack and its elements are no longer needed. The
    // same holds for the safes once PKCS12_add_safes has packed them.
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    PKCS12* p12 = PKCS12_add_safes(safes, 0);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    ASSERT_NE(p12, nullptr);
    // The MAC is computed over the packed safes, so it has to come after them. It uses the same
    // password as the key bags; -1 takes the length from the terminating zero, and the null salt
    // makes OpenSSL pick a random one.
    ASSERT_EQ(PKCS12_set_mac(p12, "ten", -1, nullptr, 0, PKCS12_DEFAULT_ITER, nullptr), 1);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    i2d_PKCS12_fp(out, p12);
    std::fclose(out);
    PKCS12_free(p12);
}

// Adds the shared import files to the token fixture. The material is checked first, so a failed
// openssl command shows up as its own message and not as a puzzling import error. The base SetUp
// has to run before the login, and a fatal failure inside connectAndLogIn stops the test here.
class CertImportTest : public TokenFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(importMaterial().error.isEmpty()) << importMaterial().error.toStdString();
        TokenFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(connectAndLogIn());
    }

};

TEST_F(CertImportTest, PfxKeepsOnlyCertificatesWithTheirKey)
{
    // Starts at a value the parse cannot give, so the check for 1 proves that the call wrote the
    // count.
    uint32_t count = 99;
    ASSERT_EQ(pkcs12_file_parse(importMaterial().file("chain.p12").c_str(), "secret", &count), 0);
    EXPECT_EQ(count, 1u) << "the two authority certificates have no key";
    char subject[KEYHOLD_NAME_ROOM];
    char issuer[KEYHOLD_NAME_ROOM];
    // Entries count from 0, so with one entry only index 0 is valid; 1 and -1 are both refused
    // with 1.
    ASSERT_EQ(pkcs12_file_get_certinfo(0, subject, issuer), 0);
    EXPECT_STREQ(subject, "Keyhold Leaf");
    EXPECT_STREQ(issuer, "Keyhold Issuing CA");
    EXPECT_EQ(pkcs12_file_get_certinfo(1, subject, issuer), 1);
    EXPECT_EQ(pkcs12_file_get_certinfo(-1, subject, issuer), 1);

    // A file that cannot be read keeps the list; a refused password empties it.
    EXPECT_EQ(pkcs12_file_parse(importMaterial().file("missing.p12").c_str(), "secret", &count), 1);
    // Still the leaf from the first parse: the list lives in the library between calls, and a
    // result of 1 left it untouched. After the wrong password, result 2, the same index is
    // refused.
    EXPECT_EQ(pkcs12_file_get_certinfo(0, subject, issuer), 0);
    EXPECT_EQ(pkcs12_file_parse(importMaterial().file("chain.p12").c_str(), "wrong", &count), 2);
    EXPECT_EQ(pkcs12_file_get_certinfo(0, subject, issuer), 1);
    EXPECT_EQ(pkcs12_file_parse(importMaterial().file("leaf.der").c_str(), "secret", &count), 2) << "not a PFX";
    // 256 characters, with the same result as a wrong password.
    const std::string longPassword(256, 'p');
    EXPECT_EQ(pkcs12_file_parse(importMaterial().file("chain.p12").c_str(), longPassword.c_str(), &count), 2);
}

TEST_F(CertImportTest, EmptyPasswordAndEightEntriesAtMost)
{
    uint32_t count = 0;
    EXPECT_EQ(pkcs12_file_parse(importMaterial().file("empty.p12").c_str(), "", &count), 0);
    EXPECT_EQ(count, 1u);
    // A null password opens the file just as the empty string does.
    EXPECT_EQ(pkcs12_file_parse(importMaterial().file("empty.p12").c_str(), nullptr, &count), 0);
    EXPECT_EQ(count, 1u);

    ASSERT_NO_FATAL_FAILURE(writeTenKeyPfx(importMaterial().file("ten.p12")));
    ASSERT_EQ(pkcs12_file_parse(importMaterial().file("ten.p12").c_str(), "ten", &count), 0);
    // Ten pairs are in the file, but only eight are kept, and the parse still succeeds. Index 7
    // being "Entry 7" shows that they are the first eight in file order; index 8 is refused.
    EXPECT_EQ(count, 8u);
    char subject[KEYHOLD_NAME_ROOM];
    char issuer[KEYHOLD_NAME_ROOM];
    ASSERT_EQ(pkcs12_file_get_certinfo(7, subject, issuer), 0);
    EXPECT_STREQ(subject, "Entry 7");
    EXPECT_EQ(pkcs12_file_get_certinfo(8, subject, issuer), 1);
}

TEST_F(CertImportTest, PfxEntryBecomesAKeyPairAndCertificateOnTheToken)
{
    uint32_t count = 0;
    ASSERT_EQ(pkcs12_file_parse(importMaterial().file("chain.p12").c_str(), "secret", &count), 0);
    // The last argument picks the entry of the parsed list and the first one the token. Entry 1
    // does not exist and gives 2; token 7 does not exist and gives 1.
    EXPECT_EQ(pkcs12_import_certificate(0, "Pfx", 0, 1), 2) << "no such entry";
    EXPECT_EQ(pkcs12_import_certificate(7, "Pfx", 0, 0), 1);
    // Key spec 0: the exchange key blob decides.
    ASSERT_EQ(pkcs12_import_certificate(0, "Pfx", 0, 0), 0);
    EXPECT_EQ(certificateOf("Pfx", 1), importMaterial().leafDer);
    // Only the exchange spec was filled; the same container has no certificate under the signature
    // spec.
    EXPECT_TRUE(certificateOf("Pfx", 2).empty());

    // The token's key is the certificate's: a signature verifies with it.
    const Bytes data = {'s', 'i', 'g', 'n', ' ', 'm', 'e'};
    // Room for more than is needed: the call takes the room in length and puts the real size
    // there. The leaf's 1024-bit key gives 128 bytes, and the buffer must be cut to that before
    // verifying.
    Bytes signature(256);
    uint32_t length = static_cast<uint32_t>(signature.size());
    ASSERT_EQ(algo_rsa_pkcs1_sign(0, "Pfx", 1, CKM_SHA256_RSA_PKCS, data.data(), static_cast<uint32_t>(data.size()),
                                  signature.data(), &length),
              0);
    signature.resize(length);
    // A separate cursor, as d2i_X509 advances it and leafDer is shared with the other tests.
    const unsigned char* cursor = importMaterial().leafDer.data();
    std::unique_ptr<X509, decltype(&X509_free)> leaf(
        d2i_X509(nullptr, &cursor, static_cast<long>(importMaterial().leafDer.size())), X509_free);
    // The public key is borrowed from the certificate, so leaf must live until the check is done
    // and the key is not freed here.
    EXPECT_TRUE(verifySha256(X509_get0_pubkey(leaf.get()), data, signature));

    // The caller's identifier for both keys; the certificate follows the keys.
    const unsigned char id[] = {0xAB, 0xCD, 0xEF};
    // Spec 2 is asked for outright, and it wins over the exchange spec that this same entry got
    // above with spec 0.
    ASSERT_EQ(pkcs12_import_certificate_withid(0, "WithId", 2, 0, id, sizeof id), 0);
    EXPECT_EQ(certificateOf("WithId", 2), importMaterial().leafDer);
}

TEST_F(CertImportTest, SignatureOnlyKeyGoesToTheSignatureSpec)
{
    uint32_t count = 0;
    ASSERT_EQ(pkcs12_file_parse(importMaterial().file("sig.p12").c_str(), "secret", &count), 0);
    ASSERT_EQ(count, 1u);
    // The call is the same as for the unmarked file, with key spec 0, so the choice of spec 2
    // comes from the mark in the file alone.
    ASSERT_EQ(pkcs12_import_certificate(0, "Signing", 0, 0), 0);
    EXPECT_EQ(certificateOf("Signing", 2), importMaterial().leafDer);
    EXPECT_TRUE(certificateOf("Signing", 1).empty());
}

TEST_F(CertImportTest, X509FilesInDerAndPemStoreTheSameCertificate)
{
    ASSERT_EQ(x509_import_certificate(0, "Der", 2, importMaterial().file("leaf.der").c_str()), 0);
    EXPECT_EQ(certificateOf("Der", 2), importMaterial().leafDer);

    // CR LF line ends and blank-padded lines.
    const Bytes text = readFileBytes(importMaterial().path("leaf.pem"));
    QByteArray pem(reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()));
    // Every line end becomes three blanks, CR LF and two blanks, so the BEGIN and END lines are
    // padded as well as the Base64 between them.
    pem.replace("\n", "   \r\n  ");
    ASSERT_NO_FATAL_FAILURE(writeFile(importMaterial().path("padded.pem"), pem));
    ASSERT_EQ(x509_import_certificate(0, "Pem", 1, importMaterial().file("padded.pem").c_str()), 0);
    EXPECT_EQ(certificateOf("Pem", 1), importMaterial().leafDer);

    ASSERT_NO_FATAL_FAILURE(writeFile(importMaterial().path("bad.pem"),
                                      "-----BEGIN CERTIFICATE-----\nnot*base64\n-----END CERTIFICATE-----\n"));
    // The results tell the causes apart: 2 for Base64 that cannot be decoded or a file that cannot
    // be read, 3 for a readable file without a certificate, such as the private key, and 1 for a
    // token that does not exist.
    EXPECT_EQ(x509_import_certificate(0, "Bad", 1, importMaterial().file("bad.pem").c_str()), 2);
    EXPECT_EQ(x509_import_certificate(0, "Bad", 1, importMaterial().file("missing.der").c_str()), 2);
    EXPECT_EQ(x509_import_certificate(0, "Bad", 1, importMaterial().file("leaf.key").c_str()), 3);
    EXPECT_EQ(x509_import_certificate(3, "Bad", 1, importMaterial().file("leaf.der").c_str()), 1);
}

TEST_F(CertImportTest, PemTextOutsideTheBlockIsIgnored)
{
    const ImportMaterial& m = importMaterial();
    QString error;
    // What "openssl x509 -text" writes: the certificate described, then its block.
    ASSERT_TRUE(runProgram("openssl", {"x509", "-in", m.path("leaf.pem"), "-text", "-out", m.path("text.pem")}, &error))
        << error.toStdString();
    // A PKCS#12 dump: "Bag Attributes", subject and issuer lines before each
    // block, the leaf first, then the two authorities.
    ASSERT_TRUE(runProgram("openssl",
                           {"pkcs12", "-in", m.path("chain.p12"), "-passin", "pass:secret", "-nokeys", "-out",
                            m.path("dump.pem")},
                           &error))
        << error.toStdString();
    // An empty dump would make the imports below fail for a reason that has nothing to do with the
    // text around the blocks.
    ASSERT_TRUE(readFileBytes(m.path("dump.pem")).size() > 0);
    for (const char* name : {"text.pem", "dump.pem"}) {
        SCOPED_TRACE(name);
        // Both rounds write to the same two containers, so the second import must also succeed
        // where a certificate is already stored.
        ASSERT_EQ(x509_import_certificate(0, "Described", 1, m.file(name).c_str()), 0);
        EXPECT_EQ(certificateOf("Described", 1), m.leafDer);
        const Bytes bytes = readFileBytes(m.path(name));
        ASSERT_EQ(x509_import_certificate_data(0, "DescribedData", 2, bytes.data(), static_cast<uint32_t>(bytes.size())),
                  0);
        EXPECT_EQ(certificateOf("DescribedData", 2), m.leafDer);
    }

    // Two-certificate chains in every order: the first certificate is
    // stored, whether or not its Base64 ends in padding.
    const char* names[] = {"leaf", "ica", "ca"};
    for (const char* first : names) {
        for (const char* second : names) {
            // Comparing pointers is enough here, since both loops walk the same array. Of the nine
            // pairs, six remain.
            if (first == second)
                continue;
            SCOPED_TRACE(std::string(first) + " then " + second);
            // For the leaf this writes leaf.der again, with the same bytes, so the tests that read
            // it are not disturbed.
            const QString der = m.path((std::string(first) + ".der").c_str());
            ASSERT_TRUE(runProgram("openssl",
                                   {"x509", "-in", m.path((std::string(first) + ".pem").c_str()), "-outform", "DER",
                                    "-out", der},
                                   &error))
                << error.toStdString();
            Bytes chain = readFileBytes(m.path((std::string(first) + ".pem").c_str()));
            const Bytes rest = readFileBytes(m.path((std::string(second) + ".pem").c_str()));
            // The second certificate's block follows the first one's END line directly. A decoder
            // that ran past that line would mix the two.
            chain.insert(chain.end(), rest.begin(), rest.end());
            ASSERT_EQ(x509_import_certificate_data(0, "Chain", 1, chain.data(), static_cast<uint32_t>(chain.size())), 0);
            // The container is reused for all six pairs, so this also shows that an import
            // replaces the certificate stored before it.
            EXPECT_EQ(certificateOf("Chain", 1), readFileBytes(der));
        }
    }
}

TEST_F(CertImportTest, X509BytesInDerAndPem)
{
    const Bytes& der = importMaterial().leafDer;
    ASSERT_EQ(x509_import_certificate_data(0, "Data", 2, der.data(), static_cast<uint32_t>(der.size())), 0);
    EXPECT_EQ(certificateOf("Data", 2), der);
    const Bytes pem = readFileBytes(importMaterial().path("leaf.pem"));
    ASSERT_EQ(x509_import_certificate_data(0, "DataPem", 1, pem.data(), static_cast<uint32_t>(pem.size())), 0);
    EXPECT_EQ(certificateOf("DataPem", 1), der);

    // The markers are right but '@' is no Base64 character. From bytes this gives 3, while the
    // file import above gives 2 for the same kind of fault.
    const std::string bad = "-----BEGIN CERTIFICATE-----\n@@@@\n-----END CERTIFICATE-----\n";
    EXPECT_EQ(x509_import_certificate_data(0, "Bad", 1, reinterpret_cast<const unsigned char*>(bad.data()),
                                           static_cast<uint32_t>(bad.size())),
              3);
    // The DER header announces more content than the 20 bytes passed, so the length argument has
    // to be respected.
    EXPECT_EQ(x509_import_certificate_data(0, "Bad", 1, der.data(), 20), 3) << "a cut certificate";
    EXPECT_EQ(x509_import_certificate_data(9, "Bad", 1, der.data(), static_cast<uint32_t>(der.size())), 1);
    // No bytes at all, with and without a buffer, is no certificate.
    EXPECT_EQ(x509_import_certificate_data(0, "Bad", 1, der.data(), 0), 3);
    EXPECT_EQ(x509_import_certificate_data(0, "Bad", 1, nullptr, 0), 3);
    // None of the refused imports above may leave a certificate behind in their common container.
    EXPECT_TRUE(certificateOf("Bad", 1).empty());
}

TEST_F(CertImportTest, LargePemIsDecodedInOnePassAndLargerInputRefused)
{
    // A PEM text padded to just under the cap with blank lines (the
    // per-line decoding once took minutes here), and bytes over the cap.
    const Bytes text = readFileBytes(importMaterial().path("leaf.pem"));
    std::string pem(text.begin(), text.end());
    const std::string marker = "-----BEGIN CERTIFICATE-----\n";
    // What is left of 16 MiB (16,777,216 bytes) after the certificate's own text.
    const size_t room = 16 * 1024 * 1024 - pem.size();
    std::string padding;
    padding.reserve(room);
    // Adds three bytes at a time while they fit, so the text ends 0 to 2 bytes short of 16 MiB.
    while (padding.size() + 3 <= room)
        padding += " \r\n";
    // Goes in right after the BEGIN line, so the blank lines lie inside the block and the decoder
    // cannot skip them as outside text.
    pem.insert(marker.size(), padding);
    const auto* bytes = reinterpret_cast<const unsigned char*>(pem.data());
    ASSERT_EQ(x509_import_certificate_data(0, "Large", 1, bytes, static_cast<uint32_t>(pem.size())), 0);
    EXPECT_EQ(certificateOf("Large", 1), importMaterial().leafDer);
    ASSERT_NO_FATAL_FAILURE(writeFile(importMaterial().path("large.pem"), QByteArray::fromStdString(pem)));
    ASSERT_EQ(x509_import_certificate(0, "LargeFile", 1, importMaterial().file("large.pem").c_str()), 0);
    EXPECT_EQ(certificateOf("LargeFile", 1), importMaterial().leafDer);

    // Four more bytes take the text over 16 MiB whatever the padding left: at least 16,777,214 + 4
    // = 16,777,218. The certificate in it is still a good one, so only the size can be the reason
    // for the refusal.
    pem.insert(marker.size(), "\n\n\n\n");
    // The insertion may have moved the string's buffer, so the old pointer must not be used again.
    bytes = reinterpret_cast<const unsigned char*>(pem.data());
    EXPECT_EQ(x509_import_certificate_data(0, "Larger", 1, bytes, static_cast<uint32_t>(pem.size())), 3);
    ASSERT_NO_FATAL_FAILURE(writeFile(importMaterial().path("larger.pem"), QByteArray::fromStdString(pem)));
    // The file import refuses the same content with 2, where the import from bytes gives 3.
    EXPECT_EQ(x509_import_certificate(0, "Larger", 1, importMaterial().file("larger.pem").c_str()), 2);
    EXPECT_TRUE(certificateOf("Larger", 1).empty());
}

TEST_F(CertImportTest, OnlyRegularFilesAreRead)
{
    // An empty file is read as nothing and is no certificate.
    ASSERT_NO_FATAL_FAILURE(writeFile(importMaterial().path("empty.der"), QByteArray()));
    // 3, not the 2 of a missing file: the reading succeeds and only the content is refused.
    EXPECT_EQ(x509_import_certificate(0, "Empty", 1, importMaterial().file("empty.der").c_str()), 3);

    // A FIFO without a writer would block its opening for ever, a folder has
    // no content: both are refused at once (a hang here fails by time-out).
    const std::string fifo = importMaterial().file("pipe.p12");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    uint32_t count = 0;
    // The PFX parse answers 1, as for a missing file, and the certificate import answers 2, also
    // as for a missing file.
    EXPECT_EQ(pkcs12_file_parse(fifo.c_str(), "secret", &count), 1);
    EXPECT_EQ(x509_import_certificate(0, "Fifo", 1, fifo.c_str()), 2);
    EXPECT_EQ(pkcs12_file_parse(importMaterial().dir.path().toStdString().c_str(), "secret", &count), 1);
    EXPECT_TRUE(certificateOf("Fifo", 1).empty());
}

} // namespace
