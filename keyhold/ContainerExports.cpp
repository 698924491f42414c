// Container, key and certificate exports.
#include "keyhold/ContainerObjects.h"
#include "keyhold/Keyhold.h"
#include "keyhold/TokenTable.h"

using namespace keyhold;

extern "C" {

// Reports 1 without a connected token and 3 when the module has no such function or it fails; the
// module's own error code is not passed on.
KEYHOLD_API int32_t container_load_all(int32_t token_index, char* buffer, uint32_t* length)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    if (token.extension->enum_containers == nullptr
        || token.extension->enum_containers(token.session, buffer, length) != 0)
        return 3;
    return 0;
}

KEYHOLD_API int32_t container_create_new(int32_t token_index, const char* container)
{
    token_context token;
    // connected_token must come first in this condition, as it fills the context whose extension
    // is tested last.
    if (!connected_token(token_index, token) || container == nullptr || token.extension->create_container == nullptr)
        return 1;
    return token.extension->create_container(token.session, container);
}

KEYHOLD_API int32_t container_delete(int32_t token_index, const char* container)
{
    token_context token;
    if (!connected_token(token_index, token) || container == nullptr || token.extension->delete_container == nullptr)
        return 1;
    // As with creation, the module's status goes back unchanged; 1 is also the answer to a null
    // name or an unconnected token.
    return token.extension->delete_container(token.session, container);
}

// Asking only for the size, with a null buffer, needs a connected token too.
KEYHOLD_API int32_t container_get_cert(int32_t token_index, const char* container, uint32_t key_spec,
                                       unsigned char* buffer, uint32_t* length)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return find_container_cert(token, container, key_spec, buffer, length);
}

// The modulus and exponent have no length arguments: the caller provides kPublicModulusRoom (256)
// and kPublicExponentRoom (4) bytes for them.
KEYHOLD_API int32_t container_get_pubkey(int32_t token_index, const char* container, uint32_t key_spec,
                                         uint32_t* key_type, uint32_t* key_bits, unsigned char* modulus,
                                         unsigned char* exponent)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return read_container_public_key(token, container, key_spec, key_type, key_bits, modulus, exponent);
}

// Gives only the type and size of the private key, never any key value.
KEYHOLD_API int32_t container_get_prikey(int32_t token_index, const char* container, uint32_t key_spec,
                                         uint32_t* key_type, uint32_t* key_bits)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return read_container_private_key(token, container, key_spec, key_type, key_bits);
}

// A result of 1 means only that no token is connected; delete_container_cert itself returns 0,
// even when nothing was found or destroyed.
KEYHOLD_API int32_t container_delete_cert(int32_t token_index, const char* container, uint32_t key_spec)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return delete_container_cert(token, container, key_spec);
}

// modulus_length carries the room in and the size out. The generator's own failures are numbered 2
// to 5, so 1 stands for the missing connection alone.
KEYHOLD_API int32_t algo_rsa_generate_keypair(int32_t token_index, const char* container, uint32_t key_spec,
                                              uint32_t modulus_bits, unsigned char* modulus,
                                              uint32_t* modulus_length, uint32_t* exponent)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return generate_rsa_keypair(token, container, key_spec, modulus_bits, modulus, modulus_length, exponent);
}

} // extern "C"
