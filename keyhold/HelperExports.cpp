// Certificate helper exports: display data, certificate requests, store
// lookup, the certificate dialog and the reader list.
#include "keyhold/CertDisplay.h"
#include "keyhold/CertRequest.h"
#include "keyhold/CertStore.h"
#include "keyhold/CertificateInfo.h"
#include "keyhold/Keyhold.h"
#include "keyhold/ReaderList.h"

#include <cstring>
#include <cwchar>
#include <string>

using namespace keyhold;

namespace {

// Keeps at most room - 1 characters, as a buffer of that room with a closing zero would: with room
// 5, "abcd" stays whole and "abcdef" becomes "abcd". room must be at least 1.
std::wstring cut(const std::wstring& text, size_t room)
{
    return text.size() < room ? text : text.substr(0, room - 1);
}

} // namespace

extern "C" {

// The outputs are filled in argument order and the two names are required. A null issuer_name
// returns 2 with the subject already written; the outputs after it may each be null.
KEYHOLD_API int32_t helper_get_cert_info(const unsigned char* der, uint32_t length, wchar_t* subject_name,
                                         wchar_t* issuer_name, uint32_t* version, char* serial_text,
                                         uint32_t* valid_from, uint32_t* valid_to)
{
    certificate_display display;
    if (!read_certificate_display(der, length, display))
        return KEYHOLD_E_FAIL;
    if (subject_name == nullptr)
        return 1;
    copy_wide(subject_name, kWideNameRoom, display.subject_name);
    if (issuer_name == nullptr)
        return 2;
    copy_wide(issuer_name, kWideNameRoom, display.issuer_name);
    if (version != nullptr)
        *version = display.version;
    // The added 1 copies the closing zero. No room is passed in, so the caller's buffer must hold
    // the whole text.
    if (serial_text != nullptr)
        std::memcpy(serial_text, display.serial_text.c_str(), display.serial_text.size() + 1);
    // The whole array is copied, so the caller must provide as many elements as display.valid_from
    // has, not a single number.
    if (valid_from != nullptr)
        std::memcpy(valid_from, display.valid_from, sizeof display.valid_from);
    if (valid_to != nullptr)
        std::memcpy(valid_to, display.valid_to, sizeof display.valid_to);
    return 0;
}

KEYHOLD_API int32_t helper_gen_csr(const char* pin, const char* container, uint32_t key_spec, const char* provider,
                                   const char* subject, char* output, uint32_t* length)
{
    return generate_csr(pin, container, key_spec, provider, subject, output, length);
}

KEYHOLD_API int32_t helper_find_cert_in_store(const char* store_name, const wchar_t* subject_name,
                                              const wchar_t* issuer_name)
{
    // Opening without create keeps a lookup from making a store; -1 tells a store that did not
    // open from 0, no match.
    cert_store store;
    if (!store.open(store_name, false))
        return -1;
    // A null name becomes an empty one, which matches only certificates whose own name is empty;
    // it is not a wildcard.
    const std::wstring subject = subject_name == nullptr ? std::wstring() : std::wstring(subject_name);
    const std::wstring issuer = issuer_name == nullptr ? std::wstring() : std::wstring(issuer_name);
    int32_t found = 0;
    for (const stored_certificate& certificate : store.list()) {
        certificate_info info;
        if (!parse_certificate(certificate.der.data(), certificate.der.size(), info))
            continue;
        // Only the stored names are cut, so a caller's name of kStoreLookupNameRoom or more
        // characters matches nothing. Subject and issuer must both be equal, case included.
        if (cut(wide_of_utf8(info.display_name), kStoreLookupNameRoom) == subject
            && cut(wide_of_utf8(info.issuer_display_name), kStoreLookupNameRoom) == issuer)
            found = 1;
    }
    return found;
}

// Never returns 0: 1 means the bytes are no certificate, 2 that they are one but no dialog was
// shown.
KEYHOLD_API int32_t helper_show_cert_ui(uintptr_t /*parent_window*/, const unsigned char* der, uint32_t length)
{
    certificate_info info;
    if (der == nullptr || !parse_certificate(der, length, info))
        return 1;
    // There is no system certificate dialog here; callers show their own
    // from helper_get_cert_info.
    return 2;
}

KEYHOLD_API int32_t helper_list_readers(char* buffer, uint32_t* length)
{
    return list_readers(buffer, length);
}

} // extern "C"
