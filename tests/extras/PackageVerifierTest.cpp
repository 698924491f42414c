// The signer check against packages signed at test time.
#include "extras/PackageVerifier.h"
#include "tests/extras/support/SignedPackages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace signed_packages;

namespace {

// Makes three certificates and one set of files in a temporary directory before the first test,
// then checks what CPackageVerifier reads from those files and which of them it lets through. The
// suite setup signs the same plain program with each certificate, alters one signed copy and
// leaves one file unsigned. The tests reach the files through path() and build their settings with
// pinned(), changing a copy where a wrong value is wanted. The directory and certificates are
// static and shared, so a test must not change them.
const char* const kSerial = "0123456789abcdef0123456789abcdef";

class PackageVerifierTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        ASSERT_FALSE(CPackageVerifier::toolPath().isEmpty()) << "osslsigncode is missing";
        ASSERT_TRUE(makeCert(dir->path(), "good", kSerial, good));
        // The same serial from another certificate, and another serial.
        ASSERT_TRUE(makeCert(dir->path(), "twin", kSerial, twin));
        ASSERT_TRUE(makeCert(dir->path(), "other", "0fedcba9876543210fedcba987654321", other));
        // Written before the sign() calls, since each of them takes this file as its input.
        ASSERT_TRUE(writeFile(path("plain.exe"), minimalPe()));
        ASSERT_TRUE(sign(good, path("plain.exe"), path("good.exe")));
        ASSERT_TRUE(sign(twin, path("plain.exe"), path("twin.exe")));
        ASSERT_TRUE(sign(other, path("plain.exe"), path("other.exe")));
        // Signed by the good certificate first and altered afterwards, so its signer matches the
        // pins and the changed content alone must make it fail.
        ASSERT_TRUE(sign(good, path("plain.exe"), path("tampered.exe")));
        ASSERT_TRUE(tamper(path("tampered.exe")));
        ASSERT_TRUE(writeFile(path("notpe.exe"), QByteArray(4096, 'x')));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const QString& name) { return dir->filePath(name); }

    // Writes the serial in blank-separated pairs and the fingerprint in upper case, so a passing
    // file also shows that the verifier accepts both spellings.
    static CUpdateSettings pinned(const TestCert& cert, const QString& caFile)
    {
        CUpdateSettings s;
        s.deviceType = "pc-windows";
        // Pins may be written with blanks or colons.
        QString spaced;
        // The last pair gets no blank: in a serial of 32 digits, i = 30 asks whether 32 < 32.
        for (int i = 0; i < cert.serial.size(); i += 2)
            spaced += cert.serial.mid(i, 2) + (i + 2 < cert.serial.size() ? " " : "");
        s.signerSerial = spaced;
        s.signerSha256 = cert.sha256.toUpper();
        s.caFile = caFile;
        return s;
    }

    static QTemporaryDir* dir;
    static TestCert good, twin, other;
};

QTemporaryDir* PackageVerifierTest::dir = nullptr;
TestCert PackageVerifierTest::good;
TestCert PackageVerifierTest::twin;
TestCert PackageVerifierTest::other;

} // namespace

TEST_F(PackageVerifierTest, ReadsTheSignerOfASignedFile)
{
    QString serial, sha256;
    EXPECT_EQ(CPackageVerifier::readSignerSerial(path("good.exe"), serial, sha256), QString());
    EXPECT_EQ(serial, QString(kSerial));
    EXPECT_EQ(sha256, good.sha256);

    EXPECT_EQ(CPackageVerifier::readSignerSerial(path("plain.exe"), serial, sha256), "查询签名信息错误");
    EXPECT_EQ(CPackageVerifier::readSignerSerial(path("notpe.exe"), serial, sha256), "查询签名信息错误");
    EXPECT_EQ(CPackageVerifier::readSignerSerial(path("missing.exe"), serial, sha256), "查询签名信息错误");
    // The first call filled serial, so this shows that a failed read does not leave the signer of
    // an earlier file behind.
    EXPECT_TRUE(serial.isEmpty());
}

TEST_F(PackageVerifierTest, OnlyThePinnedSignerOnAnIntactFilePasses)
{
    const QString failed = QString::fromUtf8(kPackageTamperedText);
    const CPackageVerifier verifier(pinned(good, good.certPath));
    struct Case
    {
        const char* file;
        QString expected;
    };
    const Case cases[] = {
        {"good.exe", QString()},
        {"twin.exe", failed},     // right serial, wrong certificate
        {"other.exe", failed},    // another serial
        {"tampered.exe", failed}, // one byte changed after signing
        {"plain.exe", failed},    // unsigned
        {"notpe.exe", failed},
        {"missing.exe", failed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verifier.verify(path(c.file)), c.expected) << c.file;
}

TEST_F(PackageVerifierTest, PinsAndTrustAreAllNeeded)
{
    const QString failed = QString::fromUtf8(kPackageTamperedText);
    // Each variant starts from the settings that let good.exe pass in the test above, so the
    // failure comes from what is changed here.
    CUpdateSettings wrongSerial = pinned(good, good.certPath);
    wrongSerial.signerSerial = other.serial;
    CUpdateSettings wrongPrint = pinned(good, good.certPath);
    wrongPrint.signerSha256 = twin.sha256;
    CUpdateSettings noPins = pinned(good, good.certPath);
    noPins.signerSerial.clear();
    noPins.signerSha256.clear();
    // The chain must lead to a trusted certificate, not only carry the pins.
    const CUpdateSettings untrusted = pinned(good, other.certPath);
    CUpdateSettings noCa = pinned(good, path("none.pem"));

    for (const CUpdateSettings& s : {wrongSerial, wrongPrint, noPins, untrusted, noCa})
        EXPECT_EQ(CPackageVerifier(s).verify(path("good.exe")), failed);
}
