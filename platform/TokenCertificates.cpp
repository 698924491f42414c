#include "platform/TokenCertificates.h"

#include "foundation/Log.h"
#include "keyhold/Keyhold.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kSlotCount = 8;
constexpr std::uint32_t kNamesBytes = 1024;
constexpr std::uint32_t kCertificateBytes = 4096;
// Names were read into buffers of 256 wide characters, the serial text into 256 bytes.
constexpr int kNameLimit = 255;
constexpr int kSerialLimit = 255;

struct X509Free
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr readCertificate(const unsigned char* der, std::size_t length)
{
    const unsigned char* cursor = der;
    if (X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(length)))
        return X509Ptr(certificate);
    cursor = der;
    PKCS7* bundle = d2i_PKCS7(nullptr, &cursor, static_cast<long>(length));
    if (!bundle)
        return nullptr;
    X509Ptr first;
    if (PKCS7_type_is_signed(bundle) && bundle->d.sign && bundle->d.sign->cert
        && sk_X509_num(bundle->d.sign->cert) > 0)
        first.reset(X509_dup(sk_X509_value(bundle->d.sign->cert, 0)));
    PKCS7_free(bundle);
    return first;
}

// The text of the first entry of the name with that attribute; false when
// there is none or it cannot be read.
bool entryText(const X509_NAME* name, int nid, QString& text)
{
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return false;
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    if (length < 0)
        return false;
    text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length).left(kNameLimit);
    OPENSSL_free(utf8);
    return true;
}

// The simple display name: the common name, else the unit, the
// organisation or the e-mail address.
bool displayName(const X509_NAME* name, QString& text)
{
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
        if (entryText(name, nid, text) && !text.isEmpty())
            return true;
    }
    return false;
}

// The serial number's content octets as the certificate states them.
QString serialText(const X509* certificate)
{
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    unsigned char* der = nullptr;
    const int length = i2d_ASN1_INTEGER(const_cast<ASN1_INTEGER*>(serial), &der);
    QString text;
    if (length > 2) {
        // Skip the tag and the length (short or long form).
        int at = 1;
        const unsigned char first = der[at++];
        if (first & 0x80)
            at += first & 0x7f;
        for (; at < length && text.size() + 3 <= kSerialLimit; ++at)
            text += QStringLiteral("%1 ").arg(der[at], 2, 16, QLatin1Char('0'));
    }
    OPENSSL_free(der);
    return text;
}

// The names of the containers: NUL-ended texts one after another, ended by
// an empty one or the end of what was written.
std::vector<std::string> containerNames(const std::vector<char>& buffer, std::uint32_t length)
{
    std::vector<std::string> names;
    const std::size_t end = std::min<std::size_t>(length, buffer.size());
    std::size_t at = 0;
    while (at < end && buffer[at] != '\0') {
        const std::size_t stop = std::find(buffer.begin() + at, buffer.begin() + end, '\0') - buffer.begin();
        names.emplace_back(buffer.data() + at, stop - at);
        at = stop + 1;
    }
    return names;
}

} // namespace

int parseTokenCertificate(const unsigned char* der, std::size_t length, QString& name, QString& serial,
    QString& givenName)
{
    X509Ptr certificate = der ? readCertificate(der, length) : nullptr;
    if (!certificate)
        return 1;
    QString subjectName;
    if (!displayName(X509_get_subject_name(certificate.get()), subjectName))
        return 2;
    QString given;
    entryText(X509_get_subject_name(certificate.get()), NID_givenName, given);
    const int bar = given.indexOf(QLatin1Char('|'));
    if (bar > 0)
        given.truncate(bar);
    QString issuerName;
    if (!displayName(X509_get_issuer_name(certificate.get()), issuerName))
        return 3;
    name = subjectName;
    givenName = given;
    serial = serialText(certificate.get());
    return 0;
}

std::string readTokenCertificates(const std::string& modulePath, std::list<TokenIdentity>& identities)
{
    if (modulePath.empty())
        writeErrorLogUtf8("USB-key", "no PKCS#11 module configured for the USB key");
    if (modulePath.empty() || init_pkcs11(modulePath.c_str()) != 0)
        return "初始化pkcs11失败!";
    const auto fail = [](const char* reason) {
        uninit_pkcs11();
        return std::string(reason);
    };
    std::uint32_t slots[kSlotCount] = {};
    std::uint32_t count = kSlotCount;
    if (token_find(slots, &count) != 0)
        return fail("查找token失败！");
    if (count == 0)
        return fail("未找到token信息！");
    // The first row of the library's token table, whatever its slot id.
    const std::int32_t token = 0;
    if (token_connect(token) != 0)
        return fail("连接token失败！");
    std::vector<char> names(kNamesBytes, 0);
    std::uint32_t namesLength = kNamesBytes;
    if (container_load_all(token, names.data(), &namesLength) != 0)
        return fail("加载容器失败！");

    bool found = false;
    for (const std::string& container : containerNames(names, namesLength)) {
        std::vector<unsigned char> der(kCertificateBytes, 0);
        std::uint32_t length = kCertificateBytes;
        if (container_get_cert(token, container.c_str(), KEYHOLD_KEYSPEC_SIGNATURE, der.data(), &length) != 0)
            continue;
        QString name;
        QString serial;
        QString given;
        if (parseTokenCertificate(der.data(), std::min(length, kCertificateBytes), name, serial, given) != 0)
            continue;
        identities.push_back(
            TokenIdentity{{QStringLiteral("name"), name}, {QStringLiteral("number"), serial}, {QStringLiteral("id"), given}});
        found = true;
    }
    uninit_pkcs11();
    return found ? std::string() : std::string("获取签名失败！");
}
