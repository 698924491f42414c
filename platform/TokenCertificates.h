#pragma once

#include <QString>

#include <cstddef>
#include <list>
#include <map>
#include <string>

// One identity of a USB-key certificate: "name" (the holder's display name),
// "number" (the serial number as lower-case hex byte groups, each followed
// by a blank, in the certificate's own byte order) and "id" (the holder's
// given name, cut at a "|" that is not its first character).
using TokenIdentity = std::map<QString, QString>;

// The token library's file name, as the dynamic loader knows it.
extern const char* const kTokenLibraryName;

// Reads the identities of the certificates on the first token found,
// through the token library and the PKCS#11 module at modulePath (the
// vendor's module of the USB key, a deployment setting). Identities are
// appended in the order of the containers. Answers the empty text on
// success (at least one identity), else the reason to show (UTF-8).
// The token library is loaded by its file name first (libraryPath; the
// installed one by default) and stays loaded; its six reading functions are
// taken from it.
std::string readTokenCertificates(const std::string& modulePath, std::list<TokenIdentity>& identities);
std::string readTokenCertificates(const std::string& libraryPath, const std::string& modulePath,
    std::list<TokenIdentity>& identities);

// Reads one certificate (DER, or the first certificate of a PKCS#7 bundle).
// 0: all three outputs set; 1: not a certificate; 2: the subject's display
// name cannot be read; 3: the issuer's display name cannot be read.
int parseTokenCertificate(const unsigned char* der, std::size_t length, QString& name, QString& serial,
    QString& givenName);
