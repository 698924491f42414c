// Token cryptography exports.
#include "keyhold/Keyhold.h"
#include "keyhold/TokenCrypto.h"
#include "keyhold/TokenTable.h"

using namespace keyhold;

extern "C" {

KEYHOLD_API int32_t algo_set_key(int32_t token_index, uint32_t mechanism, const unsigned char* key,
                                 uint32_t key_length)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    // found_token is dereferenced only after connected_token has accepted the index. The key goes
    // to the token's table entry as well as its context, and the encrypt and decrypt exports pass
    // that same entry.
    return set_session_key(*found_token(token_index), token, mechanism, key, key_length);
}

KEYHOLD_API int32_t algo_encrypt_data(int32_t token_index, const unsigned char* data, uint32_t data_length,
                                      unsigned char* output, uint32_t* output_length)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    // There is no key or mechanism argument, so set_session_key has to supply these beforehand,
    // through the table entry.
    return encrypt_data(*found_token(token_index), token, data, data_length, output, output_length);
}

KEYHOLD_API int32_t algo_decrypt_data(int32_t token_index, const unsigned char* data, uint32_t data_length,
                                      unsigned char* output, uint32_t* output_length)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    // Takes the same entry as encryption, so one algo_set_key call concerns both directions.
    return decrypt_data(*found_token(token_index), token, data, data_length, output, output_length);
}

KEYHOLD_API int32_t algo_hash_data(int32_t token_index, uint32_t mechanism, const unsigned char* data,
                                   uint32_t data_length, unsigned char* digest, uint32_t* digest_length)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    // Hashing needs no key, so it gets the context without the table entry, and the mechanism
    // comes with each call.
    return hash_data(token, mechanism, data, data_length, digest, digest_length);
}

// The key is chosen by container and key spec, independently of algo_set_key. signature_length is
// a pointer because the signature is an output.
KEYHOLD_API int32_t algo_rsa_pkcs1_sign(int32_t token_index, const char* container, uint32_t key_spec,
                                        uint32_t mechanism, const unsigned char* data, uint32_t data_length,
                                        unsigned char* signature, uint32_t* signature_length)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return rsa_pkcs1_sign(token, container, key_spec, mechanism, data, data_length, signature, signature_length);
}

// Here the signature is an input, so its length is passed by value. A result of 1 is also what an
// unconnected token gives.
KEYHOLD_API int32_t algo_rsa_pkcs1_verify(int32_t token_index, const char* container, uint32_t key_spec,
                                          uint32_t mechanism, const unsigned char* data, uint32_t data_length,
                                          const unsigned char* signature, uint32_t signature_length)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return rsa_pkcs1_verify(token, container, key_spec, mechanism, data, data_length, signature, signature_length);
}

} // extern "C"
