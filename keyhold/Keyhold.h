/*
 * Keyhold: a thin C interface over a vendor PKCS#11 token module.
 *
 * Every function returns a 32-bit status, 0 for success. Buffers belong to the
 * caller and come with their length; where a function can report a needed
 * size, a null buffer asks for it. Calls are expected from one thread at a
 * time.
 *
 * The usual sequence of a client that reads the certificate of a USB key:
 *   init_pkcs11(module) -> token_find(ids, &count) -> token_connect(0)
 *   -> container_load_all(0, names, &length) -> container_get_cert(0, name, 2, der, &length)
 *   -> uninit_pkcs11() (also after any failure once init_pkcs11 succeeded).
 * Token indexes are rows of the library's token table (0 is the first token
 * found), never slot ids.
 */
#ifndef KEYHOLD_KEYHOLD_H
#define KEYHOLD_KEYHOLD_H

#include <stdint.h>

#if defined(KEYHOLD_BUILDING)
#define KEYHOLD_API __attribute__((visibility("default")))
#else
#define KEYHOLD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Rows of the token table: token_find keeps at most this many tokens. */
#define KEYHOLD_MAX_TOKENS 32

/* Key specs of a container: the exchange key and the signature key. */
#define KEYHOLD_KEYSPEC_EXCHANGE 1
#define KEYHOLD_KEYSPEC_SIGNATURE 2

/* Status of container_get_cert when the buffer is too small; the length
 * argument then holds the needed length. */
#define KEYHOLD_BUFFER_TOO_SMALL 3

/* ---- Module set-up ------------------------------------------------------ */

/* Loads and initialises the PKCS#11 module (a path, or a bare name found by
 * the dynamic loader). 0 success (also when a module is already bound),
 * 1 out of memory, 3 the module could not be loaded or initialised; a failed
 * load leaves nothing behind. */
KEYHOLD_API int32_t init_pkcs11(const char* module_file);

/* As init_pkcs11; when a and b are both non-zero, a, b and c go to the
 * module's register_callbacks extension before it is initialised. */
KEYHOLD_API int32_t init_pkcs11_ex(uintptr_t a, uintptr_t b, uintptr_t c, const char* module_file);

/* Closes every session, finalises and unloads the module. Always 0. The token
 * table is empty afterwards until the next token_find. */
KEYHOLD_API int32_t uninit_pkcs11(void);

/* ---- Tokens ------------------------------------------------------------- */

/* *count holds the capacity of slot_ids on entry and the number of tokens
 * present on return. 0 success (the table holds the first 32 tokens), 1 the
 * module refused, for instance a too-small array (*count then holds the
 * needed count), or no module is bound. A null slot_ids only asks for the
 * count and leaves the table empty. */
KEYHOLD_API int32_t token_find(uint32_t* slot_ids, uint32_t* count);

/* Blocks until a slot changes and writes its id. 0 success, 1 error. */
KEYHOLD_API int32_t token_waitfor_event(uint32_t* slot_id);

/* Opens (or replaces) the read-write session of a table row. 0 success,
 * 1 bad index, no module or the module refused. */
KEYHOLD_API int32_t token_connect(int32_t token_index);

/* Closes the row's session if it has one. 0 success, 1 bad index. */
KEYHOLD_API int32_t token_disconnect(int32_t token_index);

/* ---- Containers, keys and certificates ----------------------------------
 * Every function below returns 1 for a bad index or an unconnected row. */

/* The container names as NUL-terminated texts one after another, ending with
 * an empty name. *length is the buffer's size on entry. 0 success, 3 the
 * module could not list them. */
KEYHOLD_API int32_t container_load_all(int32_t token_index, char* buffer, uint32_t* length);

/* The module's result of creating or deleting a container. */
KEYHOLD_API int32_t container_create_new(int32_t token_index, const char* container);
KEYHOLD_API int32_t container_delete(int32_t token_index, const char* container);

/* The DER certificate of a container's key. *length is the buffer's size on
 * entry and the certificate's length on return. A null buffer asks for the
 * length. 0 success, 1 no such certificate, 2 the size could not be read,
 * 3 buffer too small (needed length in *length), other values are the
 * module's result of the read. */
KEYHOLD_API int32_t container_get_cert(int32_t token_index, const char* container, uint32_t key_spec,
                                       unsigned char* buffer, uint32_t* length);

/* The container's public key: its PKCS#11 key type and bits; for RSA also the
 * modulus (into a 256-byte buffer, most significant byte first) and the
 * public exponent's bytes (most significant first, into a 4-byte buffer whose
 * further bytes are left as they were). A non-RSA key gives 256 bits and
 * leaves modulus and exponent untouched. 0 success, 1 failure. */
KEYHOLD_API int32_t container_get_pubkey(int32_t token_index, const char* container, uint32_t key_spec,
                                         uint32_t* key_type, uint32_t* key_bits, unsigned char* modulus,
                                         unsigned char* exponent);

/* The container's private key type and bits. 0 success, 1 no key, other
 * values are the module's result of a failed read. */
KEYHOLD_API int32_t container_get_prikey(int32_t token_index, const char* container, uint32_t key_spec,
                                         uint32_t* key_type, uint32_t* key_bits);

/* Removes every object of the container and key spec (certificate and both
 * keys). Always 0 for a connected row. */
KEYHOLD_API int32_t container_delete_cert(int32_t token_index, const char* container, uint32_t key_spec);

/* Generates an RSA key pair in the container. *modulus_length is the
 * modulus buffer's size on entry and the modulus length on return; the
 * exponent is returned as a number. 0 success, 2 modulus buffer shorter than
 * modulus_bits / 8 (or a null output), 3 generation failed, 4 the modulus could
 * not be read or does not fit, 5 the exponent could not be read. */
KEYHOLD_API int32_t algo_rsa_generate_keypair(int32_t token_index, const char* container, uint32_t key_spec,
                                              uint32_t modulus_bits, unsigned char* modulus,
                                              uint32_t* modulus_length, uint32_t* exponent);

#ifdef __cplusplus
}
#endif

#endif /* KEYHOLD_KEYHOLD_H */
