// What Keyhold writes to a SoftHSM2 token, judged by tools nobody here wrote:
// OpenSC's pkcs11-tool reads the token's objects directly and signs with its
// keys, the openssl command line makes the PFX files and verifies
// signatures. Certificate replacement, PFX re-import, legacy PFX files and
// the attributes of generated keys.
#include "tests/keyhold/TokenFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "tests/support/WaitLimit.h"

using namespace keyhold_test;

// Named: the tests' sources are compiled as one unit.
namespace keyhold_interop {

using Bytes = std::vector<unsigned char>;

bool writeFile(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
                  == static_cast<qint64>(bytes.size());
}

// Two key pairs with their certificates and PFX files of each, made with the
// openssl command line: the current default form, the legacy form (RC2-40
// certificates, triple-DES keys) and forms without a MAC.
struct Material {
    QTemporaryDir dir;
    QString error;

    Material()
    {
        auto openssl = [this](const QStringList& arguments) {
            return error.isEmpty() && runProgram("openssl", arguments, &error);
        };
        for (const char* name : {"one", "two"}) {
            const QString n = name;
            openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path(n + ".key"), "-out",
                     path(n + ".pem"), "-subj", "/CN=Keyhold Interop " + n + "/O=Velta", "-days", "30"});
            openssl({"x509", "-in", path(n + ".pem"), "-outform", "DER", "-out", path(n + ".der")});
            openssl({"x509", "-in", path(n + ".pem"), "-pubkey", "-noout", "-out", path(n + ".pub")});
            const QStringList pfx = {"pkcs12", "-export", "-inkey", path(n + ".key"), "-in", path(n + ".pem")};
            openssl(pfx + QStringList{"-passout", "pass:secret", "-out", path(n + ".p12")});
            openssl(pfx + QStringList{"-legacy", "-passout", "pass:secret", "-out", path(n + "-legacy.p12")});
            openssl(pfx + QStringList{"-nomac", "-passout", "pass:secret", "-out", path(n + "-nomac.p12")});
            openssl(pfx + QStringList{"-nomac", "-certpbe", "PBE-SHA1-3DES", "-keypbe", "PBE-SHA1-3DES", "-passout",
                                      "pass:secret", "-out", path(n + "-3des-nomac.p12")});
        }
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    std::string file(const QString& name) const { return path(name).toStdString(); }
};

Material& material()
{
    static Material m;
    return m;
}

// The keys' CKA_ID of a container: name, zero byte, 0xFF, key spec (4 bytes,
// least significant first), as hex for pkcs11-tool.
QString keyIdHex(const QByteArray& container, uint32_t keySpec)
{
    QByteArray id = container;
    id.append('\0').append('\xFF');
    for (int i = 0; i < 4; ++i)
        id.append(static_cast<char>((keySpec >> (8 * i)) & 0xFF));
    return QString::fromLatin1(id.toHex());
}

// One object as pkcs11-tool lists it: its kind line and its "name: value"
// lines.
struct ListedObject {
    QString kind;
    std::map<QString, QString> fields;
};

class InteropTest : public TokenFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(material().error.isEmpty()) << material().error.toStdString();
        TokenFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(connectAndLogIn());
    }

    // pkcs11-tool on the SoftHSM2 module itself, logged in; its output.
    QString tool(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("pkcs11-tool", QStringList{"--module", kSoftHsmModule, "--login", "--pin", kUserPin} + arguments);
        const bool ok = process.waitForFinished(velta_test::waitLimitMs(60000)) && process.exitStatus() == QProcess::NormalExit
                        && process.exitCode() == 0;
        const QString output = QString::fromLocal8Bit(process.readAll());
        EXPECT_TRUE(ok) << output.toStdString();
        return output;
    }

    // Every object of the token with the given CKA_ID, as pkcs11-tool sees it.
    std::vector<ListedObject> objectsWithId(const QString& idHex)
    {
        std::vector<ListedObject> all;
        for (const QString& line : tool({"--list-objects"}).split('\n')) {
            if (line.isEmpty())
                continue;
            if (!line.startsWith(' ')) {
                all.push_back(ListedObject{line.section(';', 0, 0).trimmed(), {}});
            } else if (!all.empty()) {
                const int colon = line.indexOf(':');
                if (colon > 0)
                    all.back().fields[line.left(colon).trimmed()] = line.mid(colon + 1).trimmed();
            }
        }
        std::vector<ListedObject> matching;
        for (const ListedObject& object : all) {
            auto id = object.fields.find("ID");
            if (id != object.fields.end() && id->second == idHex)
                matching.push_back(object);
        }
        return matching;
    }

    std::map<QString, int> kindsWithId(const QString& idHex)
    {
        std::map<QString, int> kinds;
        for (const ListedObject& object : objectsWithId(idHex))
            ++kinds[object.kind];
        return kinds;
    }


    // Keyhold signs with the container's key; openssl verifies the signature
    // with the public key of the named certificate, and pkcs11-tool signing
    // with the key of that CKA_ID gives the same bytes (PKCS #1 v1.5 is
    // deterministic).
    void expectSignatureOf(const char* container, uint32_t keySpec, const QString& certificateName)
    {
        const Bytes data = {'i', 'n', 't', 'e', 'r', 'o', 'p'};
        Bytes signature(512);
        uint32_t length = static_cast<uint32_t>(signature.size());
        ASSERT_EQ(algo_rsa_pkcs1_sign(0, container, keySpec, CKM_SHA256_RSA_PKCS, data.data(),
                                      static_cast<uint32_t>(data.size()), signature.data(), &length),
                  0);
        signature.resize(length);
        const QString dataFile = token.path("data.bin");
        const QString signatureFile = token.path("keyhold.sig");
        ASSERT_TRUE(writeFile(dataFile, data));
        ASSERT_TRUE(writeFile(signatureFile, signature));
        QString error;
        EXPECT_TRUE(runProgram("openssl", {"dgst", "-sha256", "-verify", material().path(certificateName + ".pub"),
                                           "-signature", signatureFile, dataFile},
                               &error))
            << error.toStdString();
        const QString toolSignature = token.path("tool.sig");
        tool({"--sign", "--mechanism", "SHA256-RSA-PKCS", "--id", keyIdHex(container, keySpec), "--input-file",
              dataFile, "--output-file", toolSignature});
        EXPECT_EQ(readFileBytes(toolSignature), signature);
    }

    static Bytes publicModulus(const char* container, uint32_t keySpec)
    {
        uint32_t type = 0;
        uint32_t bits = 0;
        Bytes modulus(256);
        unsigned char exponent[4] = {};
        if (container_get_pubkey(0, container, keySpec, &type, &bits, modulus.data(), exponent) != 0)
            return {};
        modulus.resize(bits / 8);
        return modulus;
    }

    // The RSA modulus of a certificate file, as openssl prints it.
    static QByteArray certificateModulus(const QString& name)
    {
        QProcess process;
        process.start("openssl", {"x509", "-in", material().path(name + ".pem"), "-noout", "-modulus"});
        process.waitForFinished(velta_test::waitLimitMs(60000));
        return process.readAll().trimmed().split('=').value(1).toLower();
    }
};

TEST_F(InteropTest, ReplacedCertificateIsTheOnlyOneTheTokenHolds)
{
    // The token keeps a certificate's value fixed: the update is refused and
    // the new certificate takes the old one's place.
    const Bytes one = readFileBytes(material().path("one.der"));
    const Bytes two = readFileBytes(material().path("two.der"));
    ASSERT_EQ(x509_import_certificate_data(0, "Replace", 2, one.data(), static_cast<uint32_t>(one.size())), 0);
    ASSERT_EQ(x509_import_certificate(0, "Replace", 2, material().file("two.pem").c_str()), 0);
    EXPECT_EQ(certificateOf("Replace", 2), two);

    // The certificate's identifier is the name without the zero byte.
    QByteArray certificateId = QByteArray("Replace").append('\xFF').append("\x02\x00\x00\x00", 4);
    const QString idHex = QString::fromLatin1(certificateId.toHex());
    EXPECT_EQ(kindsWithId(idHex), (std::map<QString, int>{{"Certificate Object", 1}}));
    const QString read = token.path("read.der");
    tool({"--read-object", "--type", "cert", "--id", idHex, "--output-file", read});
    EXPECT_EQ(readFileBytes(read), two);

    // The same certificate again changes nothing and adds nothing.
    ASSERT_EQ(x509_import_certificate_data(0, "Replace", 2, two.data(), static_cast<uint32_t>(two.size())), 0);
    EXPECT_EQ(kindsWithId(idHex), (std::map<QString, int>{{"Certificate Object", 1}}));
}

TEST_F(InteropTest, CertificateImportedAloneReplacesTheOneAPfxBrought)
{
    // The PFX's certificate carries its key's identifier, one imported alone
    // the certificate form: the container still holds one certificate, the
    // last one imported, whichever way it came.
    uint32_t count = 0;
    ASSERT_EQ(pkcs12_file_parse(material().file("one.p12").c_str(), "secret", &count), 0);
    ASSERT_EQ(pkcs12_import_certificate(0, "Renewed", 2, 0), 0);
    ASSERT_EQ(x509_import_certificate(0, "Renewed", 2, material().file("two.pem").c_str()), 0);
    EXPECT_EQ(certificateOf("Renewed", 2), readFileBytes(material().path("two.der")));
    const QString certificateId =
        QString::fromLatin1(QByteArray("Renewed").append('\xFF').append("\x02\x00\x00\x00", 4).toHex());
    EXPECT_EQ(kindsWithId(certificateId), (std::map<QString, int>{{"Certificate Object", 1}}));
    EXPECT_EQ(kindsWithId(keyIdHex("Renewed", 2)),
              (std::map<QString, int>{{"Private Key Object", 1}, {"Public Key Object", 1}}));
}

TEST_F(InteropTest, SecondPfxReplacesTheContainersKeyPairAndCertificate)
{
    const QString idHex = keyIdHex("Pfx", 1);
    const std::map<QString, int> onePair = {
        {"Certificate Object", 1}, {"Private Key Object", 1}, {"Public Key Object", 1}};
    struct Step {
        const char* pfx;
        const char* expected; // the certificate the container holds afterwards
        const char* refuse;   // a switch of the stand-in module that makes the import fail
        int32_t status;
    };
    const Step steps[] = {
        {"one.p12", "one", nullptr, 0},
        {"two.p12", "two", nullptr, 0},
        // A failed import leaves the earlier pair and certificate whole.
        {"one.p12", "two", "refuse_private_key", 3},
        {"one.p12", "one", nullptr, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.pfx) + (step.refuse != nullptr ? std::string(" ") + step.refuse : ""));
        uint32_t count = 0;
        ASSERT_EQ(pkcs12_file_parse(material().file(step.pfx).c_str(), "secret", &count), 0);
        ASSERT_EQ(count, 1u);
        if (step.refuse != nullptr)
            module().set(step.refuse, 1);
        EXPECT_EQ(pkcs12_import_certificate(0, "Pfx", 1, 0), step.status);
        if (step.refuse != nullptr)
            module().set(step.refuse, 0);

        EXPECT_EQ(certificateOf("Pfx", 1), readFileBytes(material().path(QString(step.expected) + ".der")));
        EXPECT_EQ(kindsWithId(idHex), onePair);
        EXPECT_EQ(QByteArray::fromRawData(reinterpret_cast<const char*>(publicModulus("Pfx", 1).data()),
                                          static_cast<int>(publicModulus("Pfx", 1).size()))
                      .toHex(),
                  certificateModulus(step.expected));
        ASSERT_NO_FATAL_FAILURE(expectSignatureOf("Pfx", 1, step.expected));
    }
}

TEST_F(InteropTest, PfxFilesOfOlderExportersAreRead)
{
    struct Case {
        const char* file;
        const char* password;
        int32_t status;
    };
    const Case cases[] = {
        {"two-legacy.p12", "secret", 0},
        {"two-legacy.p12", "wrong", 2},
        {"two-3des-nomac.p12", "secret", 0},
        // Without a MAC only the key's decryption tells a wrong password.
        {"two-nomac.p12", "secret", 0},
        {"two-nomac.p12", "wrong", 2},
        {"two-3des-nomac.p12", "wrong", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.password);
        uint32_t count = 99;
        EXPECT_EQ(pkcs12_file_parse(material().file(c.file).c_str(), c.password, &count), c.status);
        char subject[KEYHOLD_NAME_ROOM];
        char issuer[KEYHOLD_NAME_ROOM];
        if (c.status != 0) {
            EXPECT_EQ(pkcs12_file_get_certinfo(0, subject, issuer), 1) << "the list stays empty";
            continue;
        }
        ASSERT_EQ(count, 1u);
        ASSERT_EQ(pkcs12_file_get_certinfo(0, subject, issuer), 0);
        EXPECT_STREQ(subject, "Keyhold Interop two");
    }

    uint32_t count = 0;
    ASSERT_EQ(pkcs12_file_parse(material().file("two-legacy.p12").c_str(), "secret", &count), 0);
    ASSERT_EQ(pkcs12_import_certificate(0, "Legacy", 2, 0), 0);
    EXPECT_EQ(certificateOf("Legacy", 2), readFileBytes(material().path("two.der")));
    ASSERT_NO_FATAL_FAILURE(expectSignatureOf("Legacy", 2, "two"));
}

TEST_F(InteropTest, UnknownAlgorithmIsNotAWrongPassword)
{
    // Identifiers turned into ones no provider knows: the password is right,
    // the algorithm cannot be read. Each row: the file and the identifier
    // whose last byte is changed.
    struct Case {
        const char* file;
        const char* what;
        Bytes oid;
    };
    const Case cases[] = {
        // The triple-DES encryption of both bags.
        {"one-3des-nomac.p12", "encryption", {0x06, 0x0A, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x0C, 0x01, 0x03}},
        // The SHA-256 of the integrity check (as a newer MAC form is unknown
        // to this OpenSSL).
        {"one.p12", "MAC digest", {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes pfx = readFileBytes(material().path(c.file));
        int patched = 0;
        for (auto at = std::search(pfx.begin(), pfx.end(), c.oid.begin(), c.oid.end()); at != pfx.end();
             at = std::search(at + 1, pfx.end(), c.oid.begin(), c.oid.end())) {
            *(at + static_cast<std::ptrdiff_t>(c.oid.size()) - 1) = 0x7F;
            ++patched;
        }
        ASSERT_GT(patched, 0);
        ASSERT_TRUE(writeFile(token.path("unknown.p12"), pfx));
        uint32_t count = 99;
        EXPECT_EQ(pkcs12_file_parse(token.path("unknown.p12").toStdString().c_str(), "secret", &count), 3);
        char subject[KEYHOLD_NAME_ROOM];
        char issuer[KEYHOLD_NAME_ROOM];
        EXPECT_EQ(pkcs12_file_get_certinfo(0, subject, issuer), 1);
    }
}

TEST_F(InteropTest, GeneratedPrivateKeysAreSensitiveAndNeverExtractable)
{
    // Usage of each key spec: exchange keys decrypt, signature keys sign,
    // both unwrap; the public halves match.
    struct Case {
        const char* container;
        uint32_t keySpec;
        const char* privateUsage;
        const char* publicUsage;
    };
    const Case cases[] = {
        {"Exchange", 1, "decrypt, unwrap", "encrypt, wrap"},
        {"Signature", 2, "sign, unwrap", "verify, wrap"},
        {"Both", 5, "decrypt, sign, unwrap", "encrypt, verify, wrap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        Bytes modulus(256);
        uint32_t modulusLength = static_cast<uint32_t>(modulus.size());
        uint32_t exponent = 0;
        ASSERT_EQ(algo_rsa_generate_keypair(0, c.container, c.keySpec, 2048, modulus.data(), &modulusLength, &exponent),
                  0);
        EXPECT_EQ(module().get("generated_unextractable"), 1) << "asked for, not left to the token's default";
        for (const ListedObject& object : objectsWithId(keyIdHex(c.container, c.keySpec))) {
            if (object.kind == "Private Key Object") {
                const QString access = object.fields.at("Access");
                EXPECT_TRUE(access.contains("sensitive")) << access.toStdString();
                EXPECT_TRUE(access.contains("never extractable")) << access.toStdString();
                EXPECT_EQ(object.fields.at("Usage"), c.privateUsage);
            } else {
                EXPECT_EQ(object.kind, "Public Key Object");
                EXPECT_EQ(object.fields.at("Usage"), c.publicUsage);
            }
        }
        EXPECT_EQ(kindsWithId(keyIdHex(c.container, c.keySpec)),
                  (std::map<QString, int>{{"Private Key Object", 1}, {"Public Key Object", 1}}));
    }
}

} // namespace keyhold_interop
