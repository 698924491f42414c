#pragma once

// Signed Windows packages made at test time: a certificate and key from
// openssl, a minimal PE file written here, and an Authenticode signature by
// osslsigncode. No key or certificate is kept in the repository.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include "tests/support/WaitLimit.h"

namespace signed_packages {

// Runs a program with an argument list; true on exit code 0.
inline bool run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(velta_test::waitLimitMs(30000)) || !p.waitForFinished(velta_test::waitLimitMs(120000)))
        return false;
    const QString out = QString::fromUtf8(p.readAll());
    if (output)
        *output = out;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct TestCert
{
    QString certPath;
    QString keyPath;
    QString serial; // lower-case hex
    QString sha256; // lower-case hex
};

// A self-signed code-signing certificate with the given serial (hex).
inline bool makeCert(const QString& dir, const QString& name, const QString& serialHex, TestCert& out)
{
    out.certPath = QDir(dir).filePath(name + ".pem");
    out.keyPath = QDir(dir).filePath(name + ".key");
    out.serial = serialHex.toLower();
    if (!run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", out.keyPath, "-out",
                            out.certPath, "-days", "30", "-subj", "/CN=Velta Test Signer " + name, "-set_serial",
                            "0x" + serialHex}))
        return false;
    QString text;
    if (!run("openssl", {"x509", "-in", out.certPath, "-noout", "-fingerprint", "-sha256"}, &text))
        return false;
    out.sha256 = text.section('=', 1).trimmed().remove(':').toLower();
    return out.sha256.size() == 64;
}

// A minimal 32-bit PE image: headers and one section of text.
inline QByteArray minimalPe(const QByteArray& payload = "velta test package\n")
{
    QByteArray file(0x400, '\0');
    auto put16 = [&file](int at, quint16 v) { qToLittleEndian(v, reinterpret_cast<uchar*>(file.data() + at)); };
    auto put32 = [&file](int at, quint32 v) { qToLittleEndian(v, reinterpret_cast<uchar*>(file.data() + at)); };
    file[0] = 'M';
    file[1] = 'Z';
    put32(0x3c, 64);
    file.replace(64, 4, QByteArray("PE\0\0", 4));
    const int coff = 68;
    put16(coff, 0x14c);      // i386
    put16(coff + 2, 1);      // one section
    put16(coff + 16, 224);   // optional header size
    put16(coff + 18, 0x0102);
    const int opt = coff + 20;
    put16(opt, 0x10b);
    put32(opt + 16, 0x1000); // entry point
    put32(opt + 28, 0x400000);
    put32(opt + 32, 0x1000);
    put32(opt + 36, 0x200);
    put16(opt + 40, 4);
    put16(opt + 48, 4);
    put32(opt + 56, 0x2000);
    put32(opt + 60, 0x200);
    put16(opt + 68, 2);
    put32(opt + 92, 16);     // data directories
    const int section = opt + 224;
    file.replace(section, 5, ".text");
    put32(section + 8, 0x200);
    put32(section + 12, 0x1000);
    put32(section + 16, 0x200);
    put32(section + 20, 0x200);
    put32(section + 36, 0x60000020);
    QByteArray body = payload.repeated(0x200 / payload.size() + 1).left(0x200);
    file.replace(0x200, 0x200, body);
    return file;
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Signs in to out with the certificate.
inline bool sign(const TestCert& cert, const QString& in, const QString& out)
{
    QFile::remove(out);
    return run("osslsigncode", {"sign", "-certs", cert.certPath, "-key", cert.keyPath, "-in", in, "-out", out});
}

// Flips one byte of the file's section body (after signing).
inline bool tamper(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(0x250))
        return false;
    char c = 0;
    if (!f.getChar(&c) || !f.seek(0x250))
        return false;
    return f.putChar(static_cast<char>(c ^ 0x5a));
}

} // namespace signed_packages
