// Storing a key pair and certificates in a container, for the import exports.
// Each returns 0 or a failing PKCS#11 result (the module's, or
// CKR_ARGUMENTS_BAD / CKR_GENERAL_ERROR for input this library refuses).
#pragma once

#include "keyhold/TokenTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace keyhold {

// Creates the container's public- and private-key objects from a CryptoAPI
// RSA PRIVATEKEYBLOB of blob_length bytes. The objects' CKA_ID is the given
// identifier, or the keys' form when id is null. The private key is sensitive
// and cannot be extracted. A module without the vendor's extension table
// gets plain PKCS#11 objects: no container attributes, the name as label.
CK_RV import_private_key(const token_context& token, const std::string& name, uint32_t key_spec,
                         const unsigned char* id, size_t id_length, const unsigned char* blob, size_t blob_length);

// Stores a certificate for the container's existing key pair; refused unless
// the certificate's RSA modulus and exponent equal the public key's. A
// certificate already stored for that key is updated, not added again.
CK_RV import_cert_to_container(const token_context& token, const std::string& name, const unsigned char* der,
                               size_t der_length, uint32_t key_spec);

// Stores a certificate for the key objects of the given CKA_ID, without
// comparing keys (the caller has just written them), as a new object: an
// earlier certificate of the container stays until the caller removes it.
CK_RV store_certificate_for_key(const token_context& token, const std::string& name, const unsigned char* der,
                                size_t der_length, uint32_t key_spec, const std::vector<unsigned char>& key_id);

// Stores a certificate in the container without looking at keys.
CK_RV import_x509_to_container(const token_context& token, const std::string& name, const unsigned char* der,
                               size_t der_length, uint32_t key_spec);

} // namespace keyhold
