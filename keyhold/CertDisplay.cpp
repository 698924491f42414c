/*
 * Turns a DER certificate into values ready to show. read_certificate_display decodes the input
 * twice: parse_certificate supplies the UTF-8 names, which wide_of_utf8 widens, and OpenSSL
 * supplies serial, version and validity. copy_wide then lets a caller move such a name into a
 * fixed buffer.
 */
#include "keyhold/CertDisplay.h"

#include "keyhold/CertificateInfo.h"

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <memory>

namespace keyhold {

namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

constexpr size_t kMaxSerialBytes = 20;

bool local_date(const ASN1_TIME* time, uint32_t date[3])
{
    struct tm utc {};
    if (time == nullptr || ASN1_TIME_to_tm(time, &utc) != 1)
        return false;
    // The parsed fields are UTC, so timegm rather than mktime makes the time_t. The local day can
    // differ: 23:30 UTC on 31 December is 1 January of the next year at UTC+1.
    const time_t seconds = timegm(&utc);
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr)
        return false;
    date[0] = static_cast<uint32_t>(local.tm_year + 1900);
    date[1] = static_cast<uint32_t>(local.tm_mon + 1);
    date[2] = static_cast<uint32_t>(local.tm_mday);
    return true;
}

} // namespace

std::wstring wide_of_utf8(const std::string& text)
{
    std::wstring wide;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the number of continuation bytes. A stray
        // continuation byte (0x80 to 0xBF) or a lead from 0xF8 up gives -1 and is treated as bad.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        uint32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            // Six bits join per continuation byte: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
            code = code << 6 | (next & 0x3F);
        }
        if (!ok || code > 0x10FFFF) {
            wide.push_back(L'\xFFFD');
            // Just one byte is skipped, so decoding can pick up again at the next one. A text cut
            // off after E2 82 yields two U+FFFD.
            ++i;
            continue;
        }
        wide.push_back(static_cast<wchar_t>(code));
        i += static_cast<size_t>(extra) + 1;
    }
    return wide;
}

void copy_wide(wchar_t* out, size_t room, const std::wstring& text)
{
    if (out == nullptr || room == 0)
        return;
    const size_t n = std::min(text.size(), room - 1);
    for (size_t i = 0; i < n; ++i)
        out[i] = text[i];
    out[n] = L'\0';
}

bool read_certificate_display(const unsigned char* der, size_t length, certificate_display& display)
{
    certificate_info info;
    // d2i_X509 takes its length as a long, hence the upper limit before the cast below.
    if (der == nullptr || length > static_cast<size_t>(LONG_MAX) || !parse_certificate(der, length, info))
        return false;
    const unsigned char* cursor = der;
    std::unique_ptr<X509, X509Free> certificate(d2i_X509(nullptr, &cursor, static_cast<long>(length)));
    if (!certificate)
        return false;
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate.get());
    const int serial_length = ASN1_STRING_length(serial);
    if (serial_length < 0 || static_cast<size_t>(serial_length) > kMaxSerialBytes)
        return false;
    display.serial_text.clear();
    const unsigned char* bytes = ASN1_STRING_get0_data(serial);
    for (int i = 0; i < serial_length; ++i) {
        // Two hex digits, a space and the terminator. Twenty bytes make 60 characters with the
        // trailing space, which with a terminator fills kSerialTextRoom.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
        display.serial_text += hex;
    }
    display.subject_name = wide_of_utf8(info.display_name);
    display.issuer_name = wide_of_utf8(info.issuer_display_name);
    // The encoded version counts from zero, so a v3 certificate stores 2 and shows 3.
    display.version = static_cast<uint32_t>(X509_get_version(certificate.get()) + 1);
    // The other fields are already set here, so a date that fails to convert returns false with
    // display partly filled.
    return local_date(X509_get0_notBefore(certificate.get()), display.valid_from)
           && local_date(X509_get0_notAfter(certificate.get()), display.valid_to);
}

} // namespace keyhold
