// Key providers: a provider name registered in the user's data folder
// (keyhold/providers/<name>.conf) stands for a PKCS#11 module and a token.
// Its lines are "module=<absolute path>" and optionally "token=<label>";
// without a label the first token found is the provider's. A key container
// of a provider is the pair of key objects whose CKA_ID is the container's
// key identifier (name, zero byte, 0xFF, key spec).
#pragma once

#include "keyhold/CertStore.h"
#include "keyhold/TokenTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace keyhold {

struct provider_config {
    std::string module;
    std::string token_label;
};

// False for a bad or unregistered name, or a registration without an
// absolute module path.
bool read_provider_config(const char* name, provider_config& config);

// One use of a provider: its module loaded, a session on its token. Every
// resource is released by the destructor, on every path.
class provider_context {
public:
    provider_context() = default;
    provider_context(const provider_context&) = delete;
    provider_context& operator=(const provider_context&) = delete;
    ~provider_context();

    // 0, or KEYHOLD_E_KEYSET_NOT_DEF (no such provider or its module cannot
    // be used) or KEYHOLD_E_BAD_KEYSET (no token: none found, or none in the
    // given reader, a slot description).
    int32_t acquire(const char* provider, const char* reader);
    // User login with the PIN (already logged in counts as success).
    bool login(const char* pin);
    const token_context& token() const { return token_; }
    const std::string& name() const { return name_; }

private:
    void release();

    void* handle_ = nullptr;
    bool initialized_here_ = false;
    token_context token_;
    std::string name_;
};

// The provider's key identifier of a container.
std::vector<unsigned char> provider_key_id(const std::string& container, uint32_t key_spec);

// Imports a PRIVATEKEYBLOB and its certificate into the provider's key
// container, replacing the container's key of that spec. The blob is copied
// before its ALG_ID is set. 0 or an error code (KEYHOLD_E_...).
int32_t import_into_provider(const char* provider, const char* pin, const char* container, uint32_t key_spec,
                             const std::vector<unsigned char>& blob, const std::vector<unsigned char>& der);

// Adds every certificate of the provider's token to the store, linked to the
// container its CKA_ID names. False when a certificate could not be added.
bool publish_provider_certificates(const provider_context& context, cert_store& store);

// Removes from the store every certificate linked to the provider.
bool withdraw_provider_certificates(const std::string& provider, cert_store& store);

} // namespace keyhold
