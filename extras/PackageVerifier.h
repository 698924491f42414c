#pragma once

#include "extras/UpdateSettings.h"

#include <QString>

// Judges a downloaded installer before it is offered or handed on.
class IPackageVerifier
{
public:
    virtual ~IPackageVerifier() = default;
    // Empty when the package passes; else the text to show the user.
    virtual QString verify(const QString& path) const = 0;
};

// The text every failing check shows.
extern const char* const kPackageTamperedText; // "文件缺失或被篡改"

// The signer check of a Windows installer: its Authenticode signature must
// verify against the file's content and lead to a trusted certificate
// (osslsigncode, run with a fixed argument list, never through a shell), and
// the signer certificate must carry the pinned serial and have the pinned
// SHA-256 fingerprint. Without both pins no package passes.
class CPackageVerifier : public IPackageVerifier
{
public:
    explicit CPackageVerifier(const CUpdateSettings& settings);

    QString verify(const QString& path) const override;

    // Reads the signer certificate of the file's first embedded signature:
    // serial as lower-case hex (2 digits a byte) and the SHA-256 fingerprint
    // of its DER form. Empty on success, else one of the reader's error texts
    // (for the log).
    static QString readSignerSerial(const QString& path, QString& serial, QString& sha256);

    // The osslsigncode program used (found on PATH); empty when there is none.
    static QString toolPath();

private:
    // Empty when osslsigncode verifies the signature and its chain.
    QString checkSignature(const QString& path) const;

    CUpdateSettings m_settings;
};
