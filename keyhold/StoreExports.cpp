// Certificate store exports: certificates linked to provider key containers
// in the user's store "MY", and publishing a provider's token certificates.
#include "keyhold/CertStore.h"
#include "keyhold/CertificateInfo.h"
#include "keyhold/Keyhold.h"
#include "keyhold/ProviderRegistry.h"

#include <cstring>

using namespace keyhold;

namespace {

constexpr const char* kPersonalStore = "MY";
// Longest accepted name in bytes, terminator not counted: 259 bytes pass, 260 do not.
constexpr size_t kMaxLinkName = 259;

// Looks at no more than 260 bytes, so an overlong name is refused without being scanned to its
// end.
bool fits(const char* name)
{
    return name != nullptr && strnlen(name, kMaxLinkName + 1) <= kMaxLinkName;
}

// Publishing (1000) or withdrawing (1001) through a provider context.
int32_t publish(const char* provider, const char* reader, bool add)
{
    provider_context context;
    const int32_t acquired = context.acquire(provider, reader);
    // A missing keyset counts as success only when the caller named a reader. With a null reader
    // the same code falls through to status 1.
    if (acquired == KEYHOLD_E_BAD_KEYSET && reader != nullptr)
        return 0; // nothing in that reader
    if (acquired != 0)
        return 1;
    cert_store store;
    if (!store.open(kPersonalStore, true))
        return 2;
    // The store is opened only once the context is acquired, so status 1 means the provider and
    // status 2 the store or the work on it.
    const bool ok = add ? publish_provider_certificates(context, store)
                        : withdraw_provider_certificates(context.name(), store);
    return ok ? 0 : 2;
}

} // namespace

extern "C" {

KEYHOLD_API int32_t container_addcert_to_store(const char* container, const char* provider, uint32_t key_spec,
                                               const unsigned char* der, uint32_t length)
{
    cert_store store;
    // Names longer than their room are refused with the first failure.
    if (!fits(container) || !fits(provider) || !store.open(kPersonalStore, true))
        return 2;
    // Certificate errors (3) show only after the names and the store have passed, since those give
    // 2 first.
    certificate_info info;
    if (der == nullptr || !parse_certificate(der, length, info))
        return 3;
    key_link link;
    link.container = container;
    link.provider = provider;
    link.key_spec = key_spec;
    // What goes into the store is the encoding the parser left in info.der, not the caller's
    // buffer.
    return store.add_replace(info.der, &link) ? 0 : 5;
}

KEYHOLD_API int32_t remove_all_certs_from_store(const char* provider)
{
    cert_store store;
    if (provider == nullptr || !store.open(kPersonalStore, true))
        return 1;
    // Goes by the provider's name alone and acquires no context, unlike
    // token_remove_allcerts_from_msstore, which gives 1 when the context cannot be acquired.
    withdraw_provider_certificates(provider, store);
    return 0;
}

KEYHOLD_API int32_t token_add_allcerts_to_msstore(const char* provider)
{
    return publish(provider, nullptr, true);
}

KEYHOLD_API int32_t token_add_allcerts_to_msstore2(const char* provider, const char* reader)
{
    // A null reader must stop here, because publish takes null to mean that no reader was named. A
    // name of 250 bytes passes, one of 251 does not.
    if (reader == nullptr || strnlen(reader, 251) > 250)
        return 1;
    return publish(provider, reader, true);
}

KEYHOLD_API int32_t token_remove_allcerts_from_msstore(const char* provider)
{
    return publish(provider, nullptr, false);
}

} // extern "C"
