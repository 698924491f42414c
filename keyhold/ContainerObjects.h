// Reading, deleting and generating the key pair and certificate of a
// container. Each returns the status its export reports.
#pragma once

#include "keyhold/TokenTable.h"

#include <cstdint>

namespace keyhold {

int32_t find_container_cert(const token_context& token, const char* name, uint32_t key_spec,
                            unsigned char* buffer, uint32_t* length);

int32_t read_container_public_key(const token_context& token, const char* name, uint32_t key_spec,
                                  uint32_t* key_type, uint32_t* key_bits, unsigned char* modulus,
                                  unsigned char* exponent);

int32_t read_container_private_key(const token_context& token, const char* name, uint32_t key_spec,
                                   uint32_t* key_type, uint32_t* key_bits);

int32_t delete_container_cert(const token_context& token, const char* name, uint32_t key_spec);

int32_t generate_rsa_keypair(const token_context& token, const char* name, uint32_t key_spec,
                             uint32_t modulus_bits, unsigned char* modulus, uint32_t* modulus_length,
                             uint32_t* exponent);

// Room the caller gives for a public key's modulus and exponent.
constexpr size_t kPublicModulusRoom = 256;
constexpr size_t kPublicExponentRoom = 4;

} // namespace keyhold
