// The user's certificate stores: one folder per store under the data folder
// ($XDG_DATA_HOME/velta/keyhold/store/<name>/), one DER file per certificate
// named by its SHA-1 thumbprint, and beside it the link to the key container
// and provider that hold its private key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keyhold {

// The library's folder in the user's data folder; empty when neither
// XDG_DATA_HOME nor HOME is set.
std::string keyhold_data_dir();

// Store and provider names become file names: letters, digits, blanks and
// "_.-()", 1 to 64 of them, not starting with a dot or a blank.
bool is_valid_store_name(const char* name);

// Where a stored certificate's private key lives.
struct key_link {
    std::string container;
    std::string provider;
    uint32_t provider_type = 1; // an RSA provider
    uint32_t flags = 0;
    uint32_t key_spec = 0;
};

struct stored_certificate {
    std::string thumbprint; // SHA-1, lower-case hex
    std::vector<unsigned char> der;
    bool has_link = false;
    key_link link;
};

class cert_store {
public:
    // Opens the named store; with create, a missing store is made (folders
    // 0700). False for a bad name or a store that cannot be opened.
    bool open(const char* name, bool create);

    // Adds the certificate, replacing one with the same thumbprint. Files are
    // written whole under a temporary name and then renamed (0600).
    bool add_replace(const std::vector<unsigned char>& der, const key_link* link);
    std::vector<stored_certificate> list() const;
    bool remove(const std::string& thumbprint);

private:
    std::string dir_;
};

std::string sha1_thumbprint(const std::vector<unsigned char>& der);

} // namespace keyhold
