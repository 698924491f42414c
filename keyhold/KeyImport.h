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
// The handles of the two new objects go to public_key and private_key when
// given.
CK_RV import_private_key(const token_context& token, const std::string& name, uint32_t key_spec,
                         const unsigned char* id, size_t id_length, const unsigned char* blob, size_t blob_length,
                         CK_OBJECT_HANDLE* public_key = nullptr, CK_OBJECT_HANDLE* private_key = nullptr);

// Stores a certificate for the container's existing key pair; refused unless
// the certificate's RSA modulus and exponent equal the public key's. A
// certificate already stored for that key is updated, not added again.
CK_RV import_cert_to_container(const token_context& token, const std::string& name, const unsigned char* der,
                               size_t der_length, uint32_t key_spec);

enum class key_pair_import { ok, key_not_stored, certificate_not_stored };

// Writes a key pair (from a PRIVATEKEYBLOB, under the given CKA_ID) and its
// certificate as new objects, and only then destroys the earlier objects the
// caller names: a container holds one key pair of a kind and the certificate
// that matches it. The certificate must be the new key's. On any failure the
// new objects go again and the earlier ones stay as they were.
key_pair_import replace_key_pair(const token_context& token, const std::string& name, uint32_t key_spec,
                                 const std::vector<unsigned char>& id, const std::vector<unsigned char>& blob,
                                 const std::vector<unsigned char>& der, const std::vector<CK_OBJECT_HANDLE>& earlier);

// Stores a certificate in the container without looking at keys.
CK_RV import_x509_to_container(const token_context& token, const std::string& name, const unsigned char* der,
                               size_t der_length, uint32_t key_spec);

} // namespace keyhold
