// The identities of USB-key certificates, read through the token library
// from a SoftHSM2 token behind the stand-in vendor module, and the decoding
// of one certificate.

#include "platform/TokenCertificates.h"

#include "keyhold/Keyhold.h"
#include "network/UiNotify.h"
#include "tests/keyhold/TestToken.h"
#include "tests/network/controller/support/ControllerFixture.h"

#include <QFile>

using namespace keyhold_test;

namespace {

// A key pair and a certificate made with the openssl command line.
struct Certificate
{
    // Owns the generated files, which are deleted with this object, so a result of path() is good
    // only while the Certificate lives.
    QTemporaryDir dir;
    QString error;
    QByteArray der;

    // A constructor has no return value, so a failed openssl step shows only in error, and der
    // then stays empty. Callers check error before they use the object.
    Certificate(const QString& subject, const QString& serial)
    {
        const QString key = path("key.pem");
        const QString pem = path("cert.pem");
        // -utf8 makes openssl read the subject as UTF-8, which the Chinese names need, and -nodes
        // leaves the key unencrypted so that no step asks for a passphrase. The order matters: the
        // later commands read the two PEM files that the first one writes, and the first failure
        // skips the rest.
        if (!runProgram("openssl", {"req", "-x509", "-utf8", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                       pem, "-subj", subject, "-set_serial", serial, "-days", "30"},
                &error)
            || !runProgram("openssl", {"x509", "-in", pem, "-outform", "DER", "-out", path("cert.der")}, &error)
            || !runProgram("openssl", {"pkey", "-in", key, "-outform", "DER", "-out", path("key.der")}, &error)
            || !runProgram("openssl", {"pkey", "-in", key, "-pubout", "-outform", "DER", "-out", path("pub.der")},
                &error))
            return;
        QFile file(path("cert.der"));
        if (file.open(QIODevice::ReadOnly))
            der = file.readAll();
    }
    QString path(const char* name) const { return dir.filePath(name); }
    int parse(QString& name, QString& serial, QString& given) const
    {
        return parseTokenCertificate(reinterpret_cast<const unsigned char*>(der.constData()),
            static_cast<size_t>(der.size()), name, serial, given);
    }
};

TEST(TokenCertificate, NamesSerialAndGivenName)
{
    struct Case
    {
        const char* subject;
        const char* serial;
        QString name;
        QString number;
        QString id;
    };
    // An openssl serial is hexadecimal with 0x and decimal without. The expected number has two
    // lower-case digits and a space for each byte, the last included. 0x8001 gains a leading 00
    // because DER integers are signed and its top bit is set. The id is GN up to the bar, but a
    // bar in first place cuts nothing, so "|lisi" stays whole. Without a CN the name comes from O.
    const Case cases[] = {
        {"/CN=张三/GN=zhangsan|0001/O=Velta", "0x0a0b0c", "张三", "0a 0b 0c ", "zhangsan"},
        {"/CN=Li Si/GN=|lisi", "7", "Li Si", "07 ", "|lisi"},
        {"/CN=Wang Wu/O=Velta", "0x8001", "Wang Wu", "00 80 01 ", ""},
        {"/O=Only Org", "1", "Only Org", "01 ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        const Certificate certificate(QString::fromUtf8(c.subject), c.serial);
        ASSERT_TRUE(certificate.error.isEmpty()) << certificate.error.toStdString();
        QString name, number, id;
        ASSERT_EQ(certificate.parse(name, number, id), 0);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(id, c.id);
    }
    QString name, number, id;
    // Bytes that are no certificate and a null pointer with length zero must both be answered with
    // 1 rather than 0.
    const unsigned char garbage[] = {0x30, 0x03, 0x02, 0x01};
    EXPECT_EQ(parseTokenCertificate(garbage, sizeof garbage, name, number, id), 1);
    EXPECT_EQ(parseTokenCertificate(nullptr, 0, name, number, id), 1);
}

class TokenReadTest : public ::testing::Test
{
protected:
    // Runs even after a fatal assertion in the test body, and before the token member is
    // destroyed, so the library is released while the token still exists.
    void TearDown() override
    {
        uninit_pkcs11();
        TestModule::instance().reset();
    }
    TestToken token;
};

TEST_F(TokenReadTest, IdentityOfTheCertificateOnTheFirstToken)
{
    ASSERT_TRUE(token.ok()) << token.error().toStdString();
    const Certificate certificate("/CN=张三/GN=zhangsan|0001/O=Velta", "0x010203");
    ASSERT_TRUE(certificate.error.isEmpty()) << certificate.error.toStdString();
    // The object id "01" given here and the byte 0x01 in the bind call below are the same id and
    // must be changed together.
    ASSERT_TRUE(token.writeObjects(certificate.path("key.der"), certificate.path("pub.der"),
        certificate.path("cert.der"), "01"))
        << token.error().toStdString();
    ASSERT_TRUE(TestModule::instance().ok());
    // The module instance is shared between tests, so it is reset before the one container this
    // test needs is bound.
    TestModule::instance().reset();
    TestModule::instance().bind("Signing", KEYHOLD_KEYSPEC_SIGNATURE, {0x01});

    std::list<TokenIdentity> identities;
    // An empty string means success; any other result is the error text.
    EXPECT_EQ(readTokenCertificates(TestModule::path().toStdString(), identities), "");
    ASSERT_EQ(identities.size(), 1u);
    EXPECT_EQ(identities.front().at("name"), "张三");
    EXPECT_EQ(identities.front().at("number"), "01 02 03 ");
    EXPECT_EQ(identities.front().at("id"), "zhangsan");
}

TEST_F(TokenReadTest, FailuresNameTheirStep)
{
    ASSERT_TRUE(token.ok()) << token.error().toStdString();
    std::list<TokenIdentity> identities;
    // An empty path and a path with no library behind it fail at the same step, so they give the
    // same text.
    EXPECT_EQ(readTokenCertificates("", identities), "初始化pkcs11失败!");
    EXPECT_EQ(readTokenCertificates("/nonexistent/module.so", identities), "初始化pkcs11失败!");
    // A token whose containers hold no certificate, and the module unloaded after.
    TestModule::instance().reset();
    EXPECT_EQ(readTokenCertificates(TestModule::path().toStdString(), identities), "获取签名失败！");
    EXPECT_TRUE(identities.empty());
}

class KeyCertificateLoginTest : public ControllerFixture
{
};

TEST_F(KeyCertificateLoginTest, OnlyTheSolvaneProjectReadsTheKeyAndAFailureIsShown)
{
    const QString ini = root.filePath("config.ini");
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[setting]\nproject=Solvane\n");
    // Closing flushes the text to disk, and that has to happen before initCore() hands the path to
    // the controller.
    file.close();
    options.environment.configIniPath = ini;
    initCore();
    std::list<TokenIdentity> identities;
    // Stands in for the real reader, so no token is needed here. A non-empty return reports a
    // failure.
    sower.setTokenCertificateReader([](std::list<TokenIdentity>&) { return std::string("未找到token信息！"); });
    // True although the reader failed: the result tells that this project reads the key, while the
    // failure itself arrives as a Login notification.
    EXPECT_TRUE(sower.readKeyCertificates(identities));
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::Login, UiNotifyResult::Failed));
    EXPECT_EQ(ui->events.front().text, L"登录失败");
    EXPECT_EQ(ui->events.front().text2, L"未找到token信息！");

    // A second controller with no ini path and its own data root. The fixture does not know it, so
    // the test must shut it down itself.
    CSower other;
    options.environment.configIniPath.clear();
    QTemporaryDir otherRoot;
    options.environment.rootDir = otherRoot.path();
    ASSERT_TRUE(other.init(options));
    bool asked = false;
    other.setTokenCertificateReader([&asked](std::list<TokenIdentity>&) {
        asked = true;
        // This would count as a successful read, so the false below cannot come from a reader
        // error.
        return std::string();
    });
    EXPECT_FALSE(other.readKeyCertificates(identities));
    EXPECT_FALSE(asked);
    // Locals are destroyed in reverse order, so otherRoot goes before other; shutting down here
    // happens while the directory still exists.
    other.shutdown();
}

} // namespace
