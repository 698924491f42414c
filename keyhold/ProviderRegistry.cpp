/*
 * Turns a provider name into a live PKCS#11 session and moves keys and certificates through it.
 * acquire reads the registration, loads and initialises the module and opens a session on the
 * first matching slot that allows one; login and the token searches work on that session, and
 * release undoes it all in reverse. An import logs in, patches a copy of the key blob and hands it
 * over under an id built from container and key spec. Publishing reads such ids back into store
 * links, by which withdrawal finds the certificates.
 */
#include "keyhold/ProviderRegistry.h"

#include "keyhold/AttributeTemplate.h"
#include "keyhold/KeyBlob.h"
#include "keyhold/KeyImport.h"
#include "keyhold/Keyhold.h"
#include "keyhold/ObjectSearch.h"
#include "keyhold/SecretBytes.h"
#include "keyhold/TrustedFile.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace keyhold {

namespace {

// Size of the slot array in acquire. A module with more slots answers CKR_BUFFER_TOO_SMALL, which
// ends as KEYHOLD_E_BAD_KEYSET.
constexpr CK_ULONG kMaxSlots = 256;
constexpr CK_ULONG kMaxCertificates = 256;
// A registration is two short lines.
constexpr size_t kMaxProviderConfigSize = 64 * 1024;

// Every token object of a key container: its key pair and certificate.
std::vector<CK_OBJECT_HANDLE> container_objects(const token_context& token, const std::vector<unsigned char>& id)
{
    // No CKA_CLASS is set, so one search matches keys and certificate alike by their shared id;
    // CKA_TOKEN leaves out session objects.
    attribute_template search;
    search.add_bytes(CKA_ID, id).add_bool(CKA_TOKEN, true);
    return find_objects(token, search, kMaxCertificates);
}

// PKCS#11 text fields have a fixed width, are padded with blanks and carry no terminating zero, so
// the length must come from the caller. An all-blank field gives an empty string.
std::string trimmed(const unsigned char* text, size_t length)
{
    std::string value(reinterpret_cast<const char*>(text), length);
    const size_t end = value.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : value.substr(0, end + 1);
}

// The container and key spec a certificate's CKA_ID names: name, an
// optional zero byte, 0xFF and the key spec (4 bytes, least significant
// first).
bool container_of_id(const std::vector<unsigned char>& id, std::string& name, uint32_t& key_spec)
{
    // Six bytes is the least that holds one name byte, the 0xFF and four key spec bytes. For
    // "box", 0, 0xFF, 1, 0, 0, 0 the size is 9: the 0xFF sits at index 4, the spec reads as 1, end
    // drops from 4 to 3 and the name is "box".
    if (id.size() < 6 || id[id.size() - 5] != 0xFF)
        return false;
    key_spec = 0;
    for (int i = 0; i < 4; ++i)
        key_spec |= uint32_t(id[id.size() - 4 + static_cast<size_t>(i)]) << (8 * i);
    size_t end = id.size() - 5;
    if (end > 0 && id[end - 1] == 0)
        --end;
    name.assign(id.begin(), id.begin() + static_cast<std::ptrdiff_t>(end));
    // An id with just a zero byte before the 0xFF passes the size check but leaves no name.
    return !name.empty();
}

} // namespace

bool read_provider_config(const char* name, provider_config& config)
{
    const std::string root = keyhold_data_dir();
    if (root.empty() || !is_valid_store_name(name))
        return false;
    const std::string path = root + "/providers/" + name + ".conf";
    std::string text;
    std::string reason;
    if (!read_trusted_file(path, kMaxProviderConfigSize, text, reason)) {
        // A name that was never registered is an ordinary answer, so a missing file is not
        // reported.
        if (reason != "missing")
            report_ignored_file(path, reason);
        return false;
    }
    // Reset only once the file is read: earlier failures leave the caller's config untouched,
    // later ones may leave it partly filled.
    config = provider_config{};
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The prefix lengths are 7 and 6. Other lines are ignored, and a repeated key overrides
        // the earlier one.
        if (line.rfind("module=", 0) == 0)
            config.module = line.substr(7);
        else if (line.rfind("token=", 0) == 0)
            config.token_label = line.substr(6);
    }
    // Only an absolute path: a bare name would go through the loader's search.
    if (config.module.empty() || config.module[0] != '/')
        return false;
    // The module's code runs in this process: it follows the same rule, and
    // what is loaded is the file the checks were made on.
    std::string module;
    if (!resolve_trusted_module(config.module, module, reason)) {
        report_ignored_file(path, "its module " + config.module + " is " + reason);
        return false;
    }
    config.module = module;
    return true;
}

provider_context::~provider_context()
{
    release();
}

void provider_context::release()
{
    // The order matters: closing the session and finalising run code inside the module, so dlclose
    // comes last. functions is set only after C_Initialize succeeded or found the module already
    // initialised; before that there is only the handle to close.
    if (token_.functions != nullptr) {
        if (token_.session != 0)
            token_.functions->C_CloseSession(token_.session);
        if (initialized_here_)
            token_.functions->C_Finalize(nullptr);
    }
    if (handle_ != nullptr)
        dlclose(handle_);
    handle_ = nullptr;
    initialized_here_ = false;
    token_ = token_context{};
}

int32_t provider_context::acquire(const char* provider, const char* reader)
{
    // Lets one object be acquired again without leaking the previous module or session.
    release();
    provider_config config;
    if (!read_provider_config(provider, config))
        return KEYHOLD_E_KEYSET_NOT_DEF;
    name_ = provider;
    // RTLD_LOCAL keeps the module's symbols out of global lookup, as several modules can export
    // the same C_ names.
    handle_ = dlopen(config.module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto get_list = handle_ == nullptr
                        ? nullptr
                        : reinterpret_cast<CK_C_GetFunctionList>(dlsym(handle_, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR functions = nullptr;
    if (get_list == nullptr || get_list(&functions) != CKR_OK || functions == nullptr) {
        release();
        return KEYHOLD_E_KEYSET_NOT_DEF;
    }
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV rv = functions->C_Initialize(&args);
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        release();
        return KEYHOLD_E_KEYSET_NOT_DEF;
    }
    initialized_here_ = rv == CKR_OK;
    token_.functions = functions;

    std::vector<CK_SLOT_ID> slots(kMaxSlots);
    CK_ULONG count = slots.size();
    // Failures from here on leave the module loaded; the destructor or the next acquire releases
    // it.
    if (functions->C_GetSlotList(CK_TRUE, slots.data(), &count) != CKR_OK)
        return KEYHOLD_E_BAD_KEYSET;
    slots.resize(std::min(count, kMaxSlots));
    for (CK_SLOT_ID slot : slots) {
        if (reader != nullptr) {
            CK_SLOT_INFO slot_info{};
            if (functions->C_GetSlotInfo(slot, &slot_info) != CKR_OK
                || trimmed(slot_info.slotDescription, sizeof slot_info.slotDescription) != reader)
                continue;
        }
        CK_TOKEN_INFO info{};
        if (functions->C_GetTokenInfo(slot, &info) != CKR_OK || (info.flags & CKF_TOKEN_INITIALIZED) == 0)
            continue;
        if (!config.token_label.empty() && trimmed(info.label, sizeof info.label) != config.token_label)
            continue;
        CK_SESSION_HANDLE session = 0;
        // PKCS#11 requires the serial flag on every session; read-write is needed to create token
        // objects during an import.
        if (functions->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session)
            != CKR_OK)
            continue;
        token_.session = session;
        token_.slot_id = slot;
        return 0;
    }
    return KEYHOLD_E_BAD_KEYSET;
}

bool provider_context::login(const char* pin)
{
    if (token_.session == 0)
        return false;
    const CK_ULONG length = pin == nullptr ? 0 : std::strlen(pin);
    const CK_RV rv = token_.functions->C_Login(token_.session, CKU_USER,
                                               reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin)), length);
    return rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN;
}

std::vector<unsigned char> provider_key_id(const std::string& container, uint32_t key_spec)
{
    return key_object_id(container, key_spec);
}

int32_t import_into_provider(const char* provider, const char* pin, const char* container, uint32_t key_spec,
                             const std::vector<unsigned char>& blob, const std::vector<unsigned char>& der)
{
    if (container == nullptr || std::strlen(container) > 259)
        return KEYHOLD_E_BAD_KEYSET;
    provider_context context;
    const int32_t acquired = context.acquire(provider, nullptr);
    if (acquired != 0)
        return acquired;
    // Login comes before container_objects below, because a token hides private objects until the
    // user is logged in. Whatever made the login fail, the caller sees KEYHOLD_E_WRONG_PIN.
    if (!context.login(pin))
        return KEYHOLD_E_WRONG_PIN;
    const token_context& token = context.token();

    // The stored entry keeps its blob as parsed: the ALG_ID is set in a copy.
    secret_bytes copy;
    copy.bytes = blob;
    // The four ALG_ID bytes must exist before the loop below overwrites them, lowest byte first.
    if (copy.bytes.size() < kBlobAlgIdOffset + 4)
        return KEYHOLD_E_BAD_DATA;
    const uint32_t alg_id = key_spec == 2 ? kCalgRsaSign : kCalgRsaKeyx;
    for (int i = 0; i < 4; ++i)
        copy.bytes[kBlobAlgIdOffset + static_cast<size_t>(i)] = static_cast<unsigned char>(alg_id >> (8 * i));
    const uint32_t spec = key_spec == 2 ? 2 : 1;
    const std::vector<unsigned char> id = provider_key_id(container, spec);

    // The container's earlier key pair of that spec and its certificate stay
    // until the new ones are on the token: an import that fails leaves the
    // container as it was.
    switch (replace_key_pair(token, container, spec, id, copy.bytes, der, container_objects(token, id))) {
    case key_pair_import::ok:
        return 0;
    case key_pair_import::key_not_stored:
        return KEYHOLD_E_BAD_KEY;
    case key_pair_import::certificate_not_stored:
        break;
    }
    return KEYHOLD_E_BAD_DATA;
}

bool publish_provider_certificates(const provider_context& context, cert_store& store)
{
    const token_context& token = context.token();
    attribute_template search;
    search.add_ulong(CKA_CLASS, CKO_CERTIFICATE).add_bool(CKA_TOKEN, true);
    bool ok = true;
    for (CK_OBJECT_HANDLE object : find_objects(token, search, kMaxCertificates)) {
        std::vector<unsigned char> der;
        std::vector<unsigned char> id;
        if (read_attribute(token, object, CKA_VALUE, der) != CKR_OK || der.empty())
            continue;
        key_link link;
        link.provider = context.name();
        if (read_attribute(token, object, CKA_ID, id) != CKR_OK
            || !container_of_id(id, link.container, link.key_spec))
            continue; // not a certificate of a key container
        // add_replace stands before "&& ok" so that one failure does not short-circuit the
        // remaining additions.
        ok = store.add_replace(der, &link) && ok;
    }
    return ok;
}

bool withdraw_provider_certificates(const std::string& provider, cert_store& store)
{
    bool ok = true;
    for (const stored_certificate& certificate : store.list()) {
        if (certificate.has_link && certificate.link.provider == provider)
            ok = store.remove(certificate.thumbprint) && ok;
    }
    return ok;
}

} // namespace keyhold
