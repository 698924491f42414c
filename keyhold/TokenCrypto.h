// Cryptography done by the token in the row's session: a session key for
// encryption and decryption, digests, and signatures with container keys.
// Each returns the status its export reports.
#pragma once

#include "keyhold/TokenTable.h"

#include <cstdint>

namespace keyhold {

int32_t set_session_key(token_entry& row, const token_context& token, CK_MECHANISM_TYPE mechanism,
                        const unsigned char* key, uint32_t key_length);

int32_t encrypt_data(const token_entry& row, const token_context& token, const unsigned char* data,
                     uint32_t data_length, unsigned char* output, uint32_t* output_length);
int32_t decrypt_data(const token_entry& row, const token_context& token, const unsigned char* data,
                     uint32_t data_length, unsigned char* output, uint32_t* output_length);

int32_t hash_data(const token_context& token, CK_MECHANISM_TYPE mechanism, const unsigned char* data,
                  uint32_t data_length, unsigned char* digest, uint32_t* digest_length);

int32_t rsa_pkcs1_sign(const token_context& token, const char* name, uint32_t key_spec, CK_MECHANISM_TYPE mechanism,
                       const unsigned char* data, uint32_t data_length, unsigned char* signature,
                       uint32_t* signature_length);
int32_t rsa_pkcs1_verify(const token_context& token, const char* name, uint32_t key_spec,
                         CK_MECHANISM_TYPE mechanism, const unsigned char* data, uint32_t data_length,
                         const unsigned char* signature, uint32_t signature_length);

} // namespace keyhold
