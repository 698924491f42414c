#include "extras/PackageVerifier.h"

#include "foundation/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>

const char* const kPackageTamperedText = "文件缺失或被篡改";

namespace {

// Largest signature block read (real ones are a few kilobytes).
constexpr qint64 kMaxSignatureBytes = 4 * 1024 * 1024;
// WIN_CERT_TYPE_PKCS_SIGNED_DATA
constexpr quint16 kPkcsSignedData = 2;
constexpr int kToolTimeoutMs = 60000;

const QString kQueryError = QStringLiteral("查询签名信息错误");
const QString kSizeError = QStringLiteral("查询签名信息大小错误");
const QString kSignerError = QStringLiteral("获取签名者信息错误");
const QString kCertError = QStringLiteral("搜索临时目录中的签名者证书错误");

bool readAt(QFile& file, qint64 offset, qint64 size, QByteArray& out)
{
    if (offset < 0 || size < 0 || offset + size > file.size() || !file.seek(offset))
        return false;
    out = file.read(size);
    return out.size() == size;
}

quint16 u16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData() + at));
}

quint32 u32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData() + at));
}

// The PKCS #7 block of the PE file's certificate table; empty text on success.
QString readSignatureBlock(const QString& path, QByteArray& block)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kQueryError;
    QByteArray dos;
    if (!readAt(file, 0, 64, dos) || !dos.startsWith("MZ"))
        return kQueryError;
    const qint64 pe = u32(dos, 0x3c);
    QByteArray head;
    if (!readAt(file, pe, 24 + 112 + 16 * 8, head) || !head.startsWith(QByteArray("PE\0\0", 4)))
        return kQueryError;
    const int optional = 24;
    const quint16 magic = u16(head, optional);
    int countAt = 0;
    int dirsAt = 0;
    if (magic == 0x10b) {
        countAt = optional + 92;
        dirsAt = optional + 96;
    } else if (magic == 0x20b) {
        countAt = optional + 108;
        dirsAt = optional + 112;
    } else {
        return kQueryError;
    }
    if (u32(head, countAt) <= 4)
        return kQueryError;
    // Data directory 4: the certificate table, by file offset.
    const qint64 tableOffset = u32(head, dirsAt + 4 * 8);
    const qint64 tableSize = u32(head, dirsAt + 4 * 8 + 4);
    if (tableOffset == 0 || tableSize < 8)
        return kQueryError;
    if (tableSize > kMaxSignatureBytes || tableOffset + tableSize > file.size())
        return kSizeError;
    QByteArray entry;
    if (!readAt(file, tableOffset, 8, entry))
        return kSizeError;
    const qint64 length = u32(entry, 0);
    if (u16(entry, 6) != kPkcsSignedData)
        return kQueryError;
    if (length <= 8 || length > tableSize)
        return kSizeError;
    if (!readAt(file, tableOffset + 8, length - 8, block))
        return kSizeError;
    return QString();
}

QString hexOf(const unsigned char* data, int size)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), size).toHex());
}

// Whether the installed osslsigncode knows "-ignore-cdp" (newer ones fetch
// revocation lists online unless told not to; older ones never do).
bool toolKnowsIgnoreCdp(const QString& tool)
{
    static const bool known = [&tool] {
        QProcess help;
        help.setProcessChannelMode(QProcess::MergedChannels);
        help.start(tool, {QStringLiteral("--help")});
        if (!help.waitForStarted(kToolTimeoutMs) || !help.waitForFinished(kToolTimeoutMs))
            return false;
        return help.readAll().contains("-ignore-cdp");
    }();
    return known;
}

struct Pkcs7Free
{
    void operator()(PKCS7* p) const { PKCS7_free(p); }
};

} // namespace

CPackageVerifier::CPackageVerifier(const CUpdateSettings& settings)
    : m_settings(settings)
{
}

QString CPackageVerifier::readSignerSerial(const QString& path, QString& serial, QString& sha256)
{
    serial.clear();
    sha256.clear();
    QByteArray block;
    const QString error = readSignatureBlock(path, block);
    if (!error.isEmpty())
        return error;

    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(block.constData());
    std::unique_ptr<PKCS7, Pkcs7Free> p7(d2i_PKCS7(nullptr, &cursor, block.size()));
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign)
        return kQueryError;
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    if (!signers || sk_PKCS7_SIGNER_INFO_num(signers) < 1)
        return kSignerError;
    PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(signers, 0);
    if (!signer || !signer->issuer_and_serial)
        return kSignerError;
    X509* cert = X509_find_by_issuer_and_serial(
        p7->d.sign->cert, signer->issuer_and_serial->issuer, signer->issuer_and_serial->serial);
    if (!cert)
        return kCertError;

    const ASN1_INTEGER* number = X509_get0_serialNumber(cert);
    serial = hexOf(ASN1_STRING_get0_data(number), ASN1_STRING_length(number));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (!X509_digest(cert, EVP_sha256(), digest, &digestSize))
        return kCertError;
    sha256 = hexOf(digest, static_cast<int>(digestSize));
    return QString();
}

QString CPackageVerifier::toolPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("osslsigncode"));
}

QString CPackageVerifier::checkSignature(const QString& path) const
{
    const QString tool = toolPath();
    if (tool.isEmpty())
        return QStringLiteral("osslsigncode is not installed");
    if (m_settings.caFile.isEmpty() || !QFileInfo(m_settings.caFile).isFile())
        return QStringLiteral("no trusted certificate file");

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // An absolute path, so a file name can never read as an option. No
    // online revocation lookup: the signer is pinned by fingerprint.
    QStringList args{QStringLiteral("verify"), QStringLiteral("-in"), QFileInfo(path).absoluteFilePath(),
        QStringLiteral("-CAfile"), m_settings.caFile};
    if (toolKnowsIgnoreCdp(tool))
        args.append(QStringLiteral("-ignore-cdp"));
    process.start(tool, args);
    if (!process.waitForStarted(kToolTimeoutMs))
        return QStringLiteral("osslsigncode did not start");
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return QStringLiteral("osslsigncode did not finish");
    }
    const QString output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("signature does not verify: ") + output.right(400).simplified();
    return QString();
}

QString CPackageVerifier::verify(const QString& path) const
{
    const QString failed = QString::fromUtf8(kPackageTamperedText);
    if (!QFileInfo(path).isFile())
        return failed;

    QString serial;
    QString sha256;
    const QString readError = readSignerSerial(path, serial, sha256);
    if (!readError.isEmpty()) {
        writeErrorLogQ(QStringLiteral("获取证书失败"), readError);
        return failed;
    }
    const QString wantSerial = m_settings.normalisedSerial();
    const QString wantSha256 = m_settings.normalisedSha256();
    if (wantSerial.isEmpty() || wantSha256.isEmpty()) {
        writeErrorLogQ(QStringLiteral("更新包签名"), QStringLiteral("no signer serial or fingerprint configured"));
        return failed;
    }
    if (serial != wantSerial || sha256 != wantSha256) {
        writeErrorLogQ(QStringLiteral("更新包签名"),
            QStringLiteral("signer %1 / %2 is not the expected one").arg(serial, sha256));
        return failed;
    }
    const QString signatureError = checkSignature(path);
    if (!signatureError.isEmpty()) {
        writeErrorLogQ(QStringLiteral("更新包签名"), signatureError);
        return failed;
    }
    return QString();
}
