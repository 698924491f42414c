#include "platform/TokenCertificates.h"

#include "foundation/Log.h"
#include "keyhold/Keyhold.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#ifndef VELTA_KEYHOLD_LIBRARY
#define VELTA_KEYHOLD_LIBRARY "libKeyhold.so"
#endif

const char* const kTokenLibraryName = VELTA_KEYHOLD_LIBRARY;

namespace {

// As many slots as the library's token table holds.
constexpr std::uint32_t kSlotCount = KEYHOLD_MAX_TOKENS;
constexpr std::uint32_t kNamesBytes = 1024;
constexpr std::uint32_t kCertificateBytes = 4096;
// A certificate the first buffer cannot hold is read again at its own
// length, up to this much.
constexpr std::uint32_t kLargestCertificate = 64 * 1024;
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

// The six functions of the token library that the reading uses.
struct TokenLibrary
{
    decltype(&::init_pkcs11) init = nullptr;
    decltype(&::token_find) find = nullptr;
    decltype(&::token_connect) connect = nullptr;
    decltype(&::container_load_all) loadAll = nullptr;
    decltype(&::container_get_cert) getCert = nullptr;
    decltype(&::uninit_pkcs11) uninit = nullptr;

    // Loads the library by name (another reference when it is loaded
    // already; never released) and takes its functions. False when the
    // library or one of the functions is missing.
    bool load(const std::string& path)
    {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            writeErrorLogUtf8("USB-key", std::string("the token library could not be loaded: ") + (reason ? reason : ""));
            return false;
        }
        const auto take = [handle](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            return function != nullptr;
        };
        return take(init, "init_pkcs11") && take(find, "token_find") && take(connect, "token_connect")
               && take(loadAll, "container_load_all") && take(getCert, "container_get_cert")
               && take(uninit, "uninit_pkcs11");
    }
};

// The certificate of a container at its full length; empty when it cannot
// be read.
std::vector<unsigned char> containerCertificate(const TokenLibrary& library, std::int32_t token,
    const std::string& container)
{
    std::vector<unsigned char> der(kCertificateBytes, 0);
    std::uint32_t length = kCertificateBytes;
    int result = library.getCert(token, container.c_str(), KEYHOLD_KEYSPEC_SIGNATURE, der.data(), &length);
    if (result == KEYHOLD_BUFFER_TOO_SMALL && length > kCertificateBytes && length <= kLargestCertificate) {
        der.assign(length, 0);
        result = library.getCert(token, container.c_str(), KEYHOLD_KEYSPEC_SIGNATURE, der.data(), &length);
    }
    if (result != 0)
        return {};
    der.resize(std::min<std::size_t>(length, der.size()));
    return der;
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
    return readTokenCertificates(kTokenLibraryName, modulePath, identities);
}

std::string readTokenCertificates(const std::string& libraryPath, const std::string& modulePath,
    std::list<TokenIdentity>& identities)
{
    TokenLibrary library;
    if (!library.load(libraryPath))
        return "调用Keyhold.dll动态库失败!";
    if (modulePath.empty())
        writeErrorLogUtf8("USB-key", "no PKCS#11 module configured for the USB key");
    if (modulePath.empty() || library.init(modulePath.c_str()) != 0)
        return "初始化pkcs11失败!";
    const auto fail = [&library](const char* reason) {
        library.uninit();
        return std::string(reason);
    };
    std::vector<std::uint32_t> slotIds(kSlotCount, 0);
    std::uint32_t count = kSlotCount;
    if (library.find(slotIds.data(), &count) != 0)
        return fail("查找token失败！");
    if (count == 0)
        return fail("未找到token信息！");
    // The first row of the library's token table, whatever its slot id.
    const std::int32_t token = 0;
    if (library.connect(token) != 0)
        return fail("连接token失败！");
    std::vector<char> names(kNamesBytes, 0);
    std::uint32_t namesLength = kNamesBytes;
    if (library.loadAll(token, names.data(), &namesLength) != 0)
        return fail("加载容器失败！");

    bool found = false;
    for (const std::string& container : containerNames(names, namesLength)) {
        const std::vector<unsigned char> der = containerCertificate(library, token, container);
        QString name;
        QString serial;
        QString given;
        if (der.empty() || parseTokenCertificate(der.data(), der.size(), name, serial, given) != 0)
            continue;
        identities.push_back(
            TokenIdentity{{QStringLiteral("name"), name}, {QStringLiteral("number"), serial}, {QStringLiteral("id"), given}});
        found = true;
    }
    library.uninit();
    return found ? std::string() : std::string("获取签名失败！");
}
