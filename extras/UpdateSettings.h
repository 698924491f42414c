#pragma once

#include <QString>

// Section [update] of the built-in configuration: what the update check asks
// for and whom it trusts. They are values of a deployment, not secrets.
struct CUpdateSettings
{
    // The device type the "newest" request and the package addresses name;
    // the server knows the desktop client as "pc-windows".
    QString deviceType;
    // The serial number of the certificate that signs the organisation's
    // packages: 32 lower-case hex digits (blanks between pairs allowed).
    QString signerSerial;
    // The SHA-256 fingerprint of that certificate's DER form, hex (any case,
    // ":" or blanks allowed).
    QString signerSha256;
    // The certificates a package's signing chain must lead to.
    QString caFile;

    // The defaults, then every non-empty key of the file's [update] section.
    static CUpdateSettings load(const QString& iniPath = QString());

    // The serial and fingerprint as compared: lower-case hex, no separators.
    QString normalisedSerial() const;
    QString normalisedSha256() const;
};
