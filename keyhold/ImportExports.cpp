// Certificate import exports: PFX entries and X.509 certificates into token
// containers, and PFX entries into a provider's key container.
#include "keyhold/CertificateFile.h"
#include "keyhold/CertificateInfo.h"
#include "keyhold/KeyBlob.h"
#include "keyhold/KeyImport.h"
#include "keyhold/Keyhold.h"
#include "keyhold/ObjectSearch.h"
#include "keyhold/Pkcs12List.h"
#include "keyhold/ProviderRegistry.h"
#include "keyhold/TokenTable.h"

#include <cstring>
#include <string>
#include <vector>

using namespace keyhold;

namespace {

// Gives a PFX entry that can be imported, or null for an index outside the list and for an entry
// that lacks its certificate or its private key. The pointer refers into the shared list, so it
// holds only until that list changes.
const pkcs12_entry* entry_at(int32_t entry)
{
    const std::vector<pkcs12_entry>& list = pkcs12_list();
    if (entry < 0 || static_cast<size_t>(entry) >= list.size())
        return nullptr;
    const pkcs12_entry& found = list[static_cast<size_t>(entry)];
    return found.certificate.empty() || found.private_key_blob.bytes.empty() ? nullptr : &found;
}

// The buffer must have room for KEYHOLD_NAME_ROOM bytes: the name is cut to one less, and size() +
// 1 copies the terminator along with it.
void copy_name(char* out, const std::string& name)
{
    const std::string text = cut_utf8(name, KEYHOLD_NAME_ROOM - 1);
    std::memcpy(out, text.c_str(), text.size() + 1);
}

// Common body of the two token imports. It returns 1 without a connected token, 2 without a usable
// entry or container name, 3 when the key pair could not be put in place and 4 when the
// certificate could not. A null id means the identifier is derived from the container name and key
// spec.
int32_t import_entry(int32_t token_index, const char* container, uint32_t key_spec, int32_t entry,
                     const unsigned char* id, size_t id_length)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    const pkcs12_entry* found = entry_at(entry);
    if (found == nullptr || container == nullptr)
        return 2;
    // Key spec 0 lets the blob decide: ALG_ID 0xA400 gives 1, 0x2400 gives 2, and any other value
    // leaves it 0.
    if (key_spec == 0) {
        const uint32_t alg_id = blob_alg_id(found->private_key_blob.bytes);
        key_spec = alg_id == kCalgRsaKeyx ? 1 : (alg_id == kCalgRsaSign ? 2 : 0);
    }
    // The container's earlier key pair and certificate of that spec give way
    // to the entry's once those are on the token.
    attribute_template search;
    search.add_container(container, key_spec);
    // The search must run before anything is written, or the new objects would be listed and
    // destroyed with the old ones. It names no object class, so the container's keys and
    // certificates both match.
    const std::vector<CK_OBJECT_HANDLE> earlier = find_objects(token, search, kContainerObjectsPerSearch);
    const std::vector<unsigned char> object_id =
        id != nullptr ? std::vector<unsigned char>(id, id + id_length) : key_object_id(container, key_spec);
    // The certificate is parsed before the token is touched, so one that cannot be parsed ends in
    // 4 with nothing written. Status 3 also covers an earlier object that the token would not
    // destroy.
    switch (replace_key_pair(token, container, key_spec, object_id, found->private_key_blob.bytes,
                             found->certificate, earlier)) {
    case key_pair_import::ok:
        return 0;
    case key_pair_import::key_not_stored:
        return 3;
    case key_pair_import::certificate_not_stored:
        break;
    }
    return 4;
}

// Stores one certificate from a buffer; the statuses of the X.509 imports
// except the one for a failed store.
int32_t store_x509(const token_context& token, const char* container, uint32_t key_spec,
                   const std::vector<unsigned char>& der, int32_t store_failed)
{
    // Parsing here, although the import parses again, tells the failures apart: 3 for bytes that
    // are no certificate, 4 for a result without DER.
    certificate_info info;
    if (der.empty() || !parse_certificate(der.data(), der.size(), info))
        return 3;
    if (info.der.empty())
        return 4;
    // No key is compared, so a certificate can be stored before its key pair exists. A null
    // container must be caught first, since the call turns it into a std::string.
    if (container == nullptr
        || import_x509_to_container(token, container, info.der.data(), info.der.size(), key_spec) != CKR_OK)
        return store_failed;
    return 0;
}

} // namespace

extern "C" {

// Has to run before the other pkcs12 calls, which pick the parsed entries by index. On a failure
// count is left unwritten.
KEYHOLD_API int32_t pkcs12_file_parse(const char* pfx_file, const char* password, uint32_t* count)
{
    switch (parse_pkcs12_file(pfx_file, password)) {
    case pkcs12_parse_result::unreadable:
        return 1;
    case pkcs12_parse_result::not_imported:
        return 2;
    case pkcs12_parse_result::unsupported:
        return 3;
    case pkcs12_parse_result::ok:
        break;
    }
    // Valid indexes run from 0 to count - 1, but an import still refuses a counted entry that has
    // no private key.
    if (count != nullptr)
        *count = static_cast<uint32_t>(pkcs12_list().size());
    return 0;
}

// Checks the range itself instead of using entry_at, because names can be given for an entry
// without a private key. Both buffers need KEYHOLD_NAME_ROOM bytes.
KEYHOLD_API int32_t pkcs12_file_get_certinfo(int32_t entry, char* subject_name, char* issuer_name)
{
    const std::vector<pkcs12_entry>& list = pkcs12_list();
    if (entry < 0 || static_cast<size_t>(entry) >= list.size())
        return 1;
    const pkcs12_entry& found = list[static_cast<size_t>(entry)];
    if (found.certificate.empty() || subject_name == nullptr || issuer_name == nullptr)
        return 2;
    copy_name(subject_name, found.subject_name);
    copy_name(issuer_name, found.issuer_name);
    return 0;
}

KEYHOLD_API int32_t pkcs12_import_certificate(int32_t token_index, const char* container, uint32_t key_spec,
                                              int32_t entry)
{
    return import_entry(token_index, container, key_spec, entry, nullptr, 0);
}

KEYHOLD_API int32_t pkcs12_import_certificate_withid(int32_t token_index, const char* container, uint32_t key_spec,
                                                     int32_t entry, const unsigned char* id, uint32_t id_length)
{
    if (id == nullptr)
        return import_entry(token_index, container, key_spec, entry, nullptr, 0);
    return import_entry(token_index, container, key_spec, entry, id, id_length);
}

// Works without a connected token. The key spec is passed on as given, so 0 is not resolved from
// the blob here, and after the entry check the status is that of import_into_provider.
KEYHOLD_API int32_t pkcs12_import_certificate_csp(const char* provider, const char* pin, const char* container,
                                                  uint32_t key_spec, int32_t entry)
{
    const pkcs12_entry* found = entry_at(entry);
    if (found == nullptr)
        return 1;
    return import_into_provider(provider, pin, container, key_spec, found->private_key_blob.bytes,
                                found->certificate);
}

KEYHOLD_API int32_t x509_import_certificate(int32_t token_index, const char* container, uint32_t key_spec,
                                            const char* certificate_file)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    std::vector<unsigned char> buffer;
    // The buffer is read first and then converted in place; a failure of either step is 2.
    if (!read_whole_file(certificate_file, buffer) || !pem_to_der(buffer))
        return 2;
    return store_x509(token, container, key_spec, buffer, 5);
}

KEYHOLD_API int32_t x509_import_certificate_data(int32_t token_index, const char* container, uint32_t key_spec,
                                                 const unsigned char* data, uint32_t length)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    // Bytes are held to the size a certificate file may have.
    if (data == nullptr || length == 0 || length > kMaxCertificateFileSize)
        return 3;
    // The copy reads length bytes from data, so the null and size checks have to come before it.
    std::vector<unsigned char> buffer(data, data + length);
    // A PEM text that does not decode stays as it is and is no certificate.
    pem_to_der(buffer);
    // A failed store is 6 here and 5 in the file import.
    return store_x509(token, container, key_spec, buffer, 6);
}

} // extern "C"
