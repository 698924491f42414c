// The library's list of certificates parsed from a PFX file, each with its
// private key as a key blob.
#pragma once

#include "keyhold/SecretBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace keyhold {

struct pkcs12_entry {
    // Display names, UTF-8, at most 259 bytes.
    std::string subject_name;
    std::string issuer_name;
    std::vector<unsigned char> certificate;
    // 1 exchange, 2 signature (a key marked for signing only).
    uint32_t key_spec = 0;
    secret_bytes private_key_blob;
    std::vector<unsigned char> public_key_blob;
};

constexpr size_t kMaxPkcs12Entries = 8;
constexpr size_t kMaxPfxPasswordLength = 255;
constexpr size_t kMaxNameLength = 259;

// The list lives as long as the library; its key blobs are wiped when it is
// cleared and when the library is unloaded.
std::vector<pkcs12_entry>& pkcs12_list();

// not_imported: not a PFX, or the password does not open it; unsupported:
// the password may be right but a part, or the integrity check, uses an
// algorithm that cannot be read here.
enum class pkcs12_parse_result { ok, unreadable, not_imported, unsupported };

// Reads and parses a PFX file into the list. An unreadable file leaves the
// list as it was; once the file is read the list is cleared first, so a PFX
// that cannot be opened (wrong password, not a PFX, a password over 255
// bytes) leaves it empty. The file's bytes are wiped after parsing.
pkcs12_parse_result parse_pkcs12_file(const char* file_name, const char* password);
// The same for a PFX already in memory (never unreadable).
pkcs12_parse_result parse_pkcs12_bytes(const std::vector<unsigned char>& raw, const char* password);

// A name cut to at most max bytes without splitting a UTF-8 character.
std::string cut_utf8(const std::string& text, size_t max);

} // namespace keyhold
