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

#include <stddef.h>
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
 * 1 out of memory, 3 the module could not be loaded or initialised (a path
 * that names anything but a regular file included: a FIFO would block the
 * loading); a failed load leaves nothing behind. */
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
 * leaves modulus and exponent untouched. 0 success, 1 failure (nothing is
 * written then). */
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

/* Generates an RSA key pair in the container: the private key is sensitive
 * and never extractable. Key spec 1 (exchange) encrypts and decrypts but
 * cannot sign, key spec 2 (signature) signs and verifies, any other spec does
 * both; all wrap and unwrap. *modulus_length is the
 * modulus buffer's size on entry and the modulus length on return; the
 * exponent is returned as a number. 0 success, 2 modulus buffer shorter than
 * the modulus bits in whole bytes (or a null output), 3 generation failed,
 * 4 the modulus could not be read or does not fit, 5 the exponent could not
 * be read. After 4 or 5 no key pair is left on the token and the outputs
 * are untouched. */
KEYHOLD_API int32_t algo_rsa_generate_keypair(int32_t token_index, const char* container, uint32_t key_spec,
                                              uint32_t modulus_bits, unsigned char* modulus,
                                              uint32_t* modulus_length, uint32_t* exponent);

/* ---- Token administration ----------------------------------------------
 * Per-token rule first (1 for a bad index or an unconnected row). Texts are
 * NUL-terminated 8-bit texts; a null PIN counts as the empty PIN.
 * "Normalised" statuses are 0 or 1; "pass-through" ones are the module's or
 * the vendor's own result. */

/* Refreshes and copies out the token's information: serial (16 bytes), label
 * (64 bytes: the 32 blank-padded label characters, then zeros), manufacturer
 * (32 bytes), model (16 bytes), then the numbers. Versions are major * 256 +
 * minor. 0 success, 2 the module could not report the token. */
KEYHOLD_API int32_t token_get_info(int32_t token_index, unsigned char* serial_number, char* label,
                                   unsigned char* manufacturer, unsigned char* model, uint32_t* max_pin_length,
                                   uint32_t* min_pin_length, uint32_t* vendor_info_a, uint32_t* vendor_info_b,
                                   uint32_t* total_private_memory, uint32_t* free_private_memory,
                                   uint32_t* hardware_version, uint32_t* firmware_version, uint32_t* initialized);

/* User login; a security officer logged in on the session is logged out
 * first. After a refused PIN *tries holds the vendor's count of remaining
 * tries, or where the vendor's module has none what the token's standard
 * flags say (0 locked, 1 final try, 2 at least two); 0 when neither tells.
 * Normalised. */
KEYHOLD_API int32_t token_login(int32_t token_index, const char* pin, uint32_t* tries);
/* Security-officer login; a logged-in user is logged out first. *tries is
 * written only when a non-empty PIN was refused and the count could be read.
 * Normalised. */
KEYHOLD_API int32_t token_login_so(int32_t token_index, const char* pin, uint32_t* tries);
/* Pass-through. */
KEYHOLD_API int32_t token_logout(int32_t token_index);
/* Refused while the security officer is logged in. Normalised. */
KEYHOLD_API int32_t token_change_upin(int32_t token_index, const char* old_pin, const char* new_pin);
/* Only while the security officer is logged in. Normalised. */
KEYHOLD_API int32_t token_change_sopin(int32_t token_index, const char* old_pin, const char* new_pin);
/* Logs the security officer in and sets a new user PIN; the officer stays
 * logged in. Normalised. */
KEYHOLD_API int32_t token_set_upin(int32_t token_index, const char* so_pin, const char* new_user_pin);
/* The vendor's unlock of a locked user PIN; value1 and value2 are the
 * vendor's and passed as they are. Normalised. */
KEYHOLD_API int32_t token_unlock_upin(int32_t token_index, uintptr_t value1, uintptr_t value2, const char* new_pin);
/* The vendor's PIN record for kind 0 (security officer) or 1 (user):
 * remaining tries, then the vendor's values B, c, d, e, f. Where the vendor's
 * module gives no record, the token's standard PIN flags give the tries (0
 * locked, 1 final try, 2 count low: at least two) and B to f are 0; 1 when
 * they say nothing either. Normalised. */
KEYHOLD_API int32_t token_get_pin_state(int32_t token_index, uint32_t pin_kind, uint32_t* tries, uint32_t* b,
                                        uint32_t* c, uint32_t* d, uint32_t* e, uint32_t* f);
/* The vendor's format with its parameter block, then a security-officer
 * login with the text at byte 96 and the new user PIN at byte 128. The SO
 * PIN must end within bytes 96..127 and the user PIN within 128..191.
 * Normalised. */
KEYHOLD_API int32_t token_format(int32_t token_index, const void* parameter_block);
/* 2 for a label longer than 64 bytes; else normalised. */
KEYHOLD_API int32_t token_set_label(int32_t token_index, const char* label);
/* 8 random bytes from the token. Normalised. */
KEYHOLD_API int32_t token_get_challenge(int32_t token_index, unsigned char* challenge);
/* Vendor pass-throughs; the values belong to the vendor. */
KEYHOLD_API int32_t token_reload_all_objects(int32_t token_index);
/* 1 when the module has no container-map entry. */
KEYHOLD_API int32_t token_construct_cmapfiles(int32_t token_index, uint32_t flag);
KEYHOLD_API int32_t token_write_file(int32_t token_index, uintptr_t p2, uintptr_t p3, uintptr_t p4, uintptr_t p5);
KEYHOLD_API int32_t token_read_file(int32_t token_index, uintptr_t p2, uintptr_t p3, uintptr_t p4, uintptr_t p5);
KEYHOLD_API int32_t token_write_sectors(int32_t token_index, uintptr_t p2, uintptr_t p3, uintptr_t p4);
KEYHOLD_API int32_t token_read_sectors(int32_t token_index, uintptr_t p2, uintptr_t p3, uintptr_t p4);

/* ---- Certificate import --------------------------------------------------
 * A parsed PFX file is kept as a list of at most 8 entries, each a
 * certificate with its private key, until the next pkcs12_file_parse. */

#define KEYHOLD_PKCS12_MAX_ENTRIES 8
#define KEYHOLD_NAME_ROOM 260

/* 0 (*count written), 1 the file could not be read (the previous list stays),
 * 2 the PFX could not be opened: wrong password, not a PFX, or a password
 * longer than 255 bytes; 3 a part of the PFX, or its integrity check, uses
 * an algorithm this library cannot read (the list is empty after 2 and 3).
 * Files of older exporters (RC2 and triple DES) are read. */
KEYHOLD_API int32_t pkcs12_file_parse(const char* pfx_file, const char* password, uint32_t* count);
/* The entry's subject and issuer display names (UTF-8, 260-byte outputs).
 * 0; 1 no such entry number; 2 empty entry. */
KEYHOLD_API int32_t pkcs12_file_get_certinfo(int32_t entry, char* subject_name, char* issuer_name);
/* Writes the entry's key pair and then its certificate into the container;
 * only then do the container's earlier key pair and certificate of that key
 * spec go, so the container holds one of each whatever was there before.
 * A key_spec of 0 takes the entry key's own usage (exchange or signature).
 * 0; 1 token rule; 2 no such entry; 3 the key pair could not be stored; 4 the
 * certificate could not be stored. After 3 and 4 the container holds what it
 * held before. */
KEYHOLD_API int32_t pkcs12_import_certificate(int32_t token_index, const char* container, uint32_t key_spec,
                                              int32_t entry);
/* As pkcs12_import_certificate; both key objects get the given identifier. */
KEYHOLD_API int32_t pkcs12_import_certificate_withid(int32_t token_index, const char* container, uint32_t key_spec,
                                                     int32_t entry, const unsigned char* id, uint32_t id_length);
/* Imports the entry's key and certificate into a key container of a
 * registered provider. 0; 1 no such entry; otherwise an error code of the
 * provider layer (KEYHOLD_E_...). */
KEYHOLD_API int32_t pkcs12_import_certificate_csp(const char* provider, const char* pin, const char* container,
                                                  uint32_t key_spec, int32_t entry);
/* Stores a certificate file (DER or PEM) in the container, without looking
 * at keys; a certificate already there is replaced (by a new object where
 * the token keeps a certificate's value fixed). 0; 1 token rule; 2 unreadable
 * file (not a regular file, or over 16 MiB) or bad PEM; 3 not a certificate;
 * 4 nothing parsed; 5 not stored (the earlier certificate stays). */
KEYHOLD_API int32_t x509_import_certificate(int32_t token_index, const char* container, uint32_t key_spec,
                                            const char* certificate_file);
/* As x509_import_certificate from bytes. 0; 1 token rule; 3 not a
 * certificate (bad PEM and more than 16 MiB included); 4 nothing parsed;
 * 6 not stored. */
KEYHOLD_API int32_t x509_import_certificate_data(int32_t token_index, const char* container, uint32_t key_spec,
                                                 const unsigned char* data, uint32_t length);

/* ---- Token cryptography --------------------------------------------------- */

/* Status of algo_encrypt_data and algo_decrypt_data when the output buffer
 * is too small; nothing stays open on the token. */
#define KEYHOLD_OUTPUT_TOO_SMALL 33

/* Makes a session secret key from the bytes for the mechanism. 0; 1 failure. */
KEYHOLD_API int32_t algo_set_key(int32_t token_index, uint32_t mechanism, const unsigned char* key,
                                 uint32_t key_length);
/* Single-part encryption with the session key. *output_length is the room on
 * entry and the length written on return. 0; 1 token rule or no session key;
 * 33 output too small (length unchanged); else the module's result. */
KEYHOLD_API int32_t algo_encrypt_data(int32_t token_index, const unsigned char* data, uint32_t data_length,
                                      unsigned char* output, uint32_t* output_length);
KEYHOLD_API int32_t algo_decrypt_data(int32_t token_index, const unsigned char* data, uint32_t data_length,
                                      unsigned char* output, uint32_t* output_length);
/* Digest with the mechanism; a null digest asks for the length. 0; 2 failure
 * (a too-small buffer: the needed length is in *digest_length). */
KEYHOLD_API int32_t algo_hash_data(int32_t token_index, uint32_t mechanism, const unsigned char* data,
                                   uint32_t data_length, unsigned char* digest, uint32_t* digest_length);
/* Signs with the container's private key; a null signature asks for the
 * length. 0; 2 no key or failure (a too-small buffer: the needed length is in
 * *signature_length). */
KEYHOLD_API int32_t algo_rsa_pkcs1_sign(int32_t token_index, const char* container, uint32_t key_spec,
                                        uint32_t mechanism, const unsigned char* data, uint32_t data_length,
                                        unsigned char* signature, uint32_t* signature_length);
/* 0 valid; 2 no key, a signature that does not verify or any failure. */
KEYHOLD_API int32_t algo_rsa_pkcs1_verify(int32_t token_index, const char* container, uint32_t key_spec,
                                          uint32_t mechanism, const unsigned char* data, uint32_t data_length,
                                          const unsigned char* signature, uint32_t signature_length);

/* ---- Certificate store, providers and helpers ------------------------------
 * The certificate store lives in files under the user's data folder
 * ($XDG_DATA_HOME/velta/keyhold/store/<store>/). A provider is a name
 * registered in $XDG_DATA_HOME/velta/keyhold/providers/<name>.conf with the
 * lines "module=<absolute path of a PKCS#11 module>" and optionally
 * "token=<token label>"; its key containers are the key objects whose CKA_ID
 * is the container name, a zero byte, 0xFF and the key spec (4 bytes, least
 * significant first). Store and provider names are letters, digits, blanks and
 * "_.-()", 1 to 64 of them, not starting with a dot or a blank. These exports
 * need no init_pkcs11.
 * A registration, its folder and the module it names are used only when
 * nobody but the user (or root) can change them: owned by the user or root,
 * writable by nobody else, a regular file (the registration no link; the
 * module may be reached through links that are themselves safe). Anything
 * else is ignored whole, with a line "keyhold: ignored ..." on the standard
 * error output; a registration is read up to 64 KiB. */

/* Error codes of the provider layer: the values of the matching Windows
 * CryptoAPI and smart-card errors, which callers already know. */
#define KEYHOLD_E_BAD_DATA ((int32_t)0x80090005)
#define KEYHOLD_E_BAD_KEY ((int32_t)0x80090003)
#define KEYHOLD_E_BAD_KEYSET ((int32_t)0x80090016)
#define KEYHOLD_E_KEYSET_NOT_DEF ((int32_t)0x80090019)
#define KEYHOLD_E_FAIL ((int32_t)0x80090020)
#define KEYHOLD_E_WRONG_PIN ((int32_t)0x8010006B)

/* Adds (or replaces) the certificate in store "MY", linked to the container
 * and provider. 0; 2 store not opened (bad names included); 3 not a
 * certificate; 4 link not set; 5 not added. */
KEYHOLD_API int32_t container_addcert_to_store(const char* container, const char* provider, uint32_t key_spec,
                                               const unsigned char* der, uint32_t length);
/* Removes from "MY" every certificate linked to the provider. 0; 1 store not
 * opened. */
KEYHOLD_API int32_t remove_all_certs_from_store(const char* provider);
/* Publishes every certificate of the provider's token in "MY", linked to its
 * container. 0; 1 no provider context; 2 publishing failed. */
KEYHOLD_API int32_t token_add_allcerts_to_msstore(const char* provider);
/* As token_add_allcerts_to_msstore for the token in one reader (the slot
 * description); a reader without a token gives 0. */
KEYHOLD_API int32_t token_add_allcerts_to_msstore2(const char* provider, const char* reader);
/* Withdraws from "MY" the certificates linked to the provider. 0; 1 no
 * provider context; 2 withdrawing failed. */
KEYHOLD_API int32_t token_remove_allcerts_from_msstore(const char* provider);
/* Display data of a DER certificate: subject and issuer display names (256
 * wide characters with the terminator), version (3 for X.509 v3), serial as
 * "%02x " per byte (room for 61 bytes: serials over 20 bytes are refused),
 * validity as local year, month, day (three values each). 0; KEYHOLD_E_FAIL
 * not a certificate; 1 subject name failed; 2 issuer name failed. */
KEYHOLD_API int32_t helper_get_cert_info(const unsigned char* der, uint32_t length, wchar_t* subject_name,
                                         wchar_t* issuer_name, uint32_t* version, char* serial_text,
                                         uint32_t* valid_from, uint32_t* valid_to);
/* A PKCS#10 request for the provider's key, signed with SHA-256 with RSA,
 * Base64 into output (NUL-terminated). *length is the room on entry; on
 * success the text length, with a null output or too little room the room
 * needed. Statuses 0 to 11: 1-3 bad subject text, 4 no key container, 5 PIN
 * refused or no public key, 6/9 out of memory, 7 public key unreadable,
 * 8/10 signing failed, 11 output too small. */
KEYHOLD_API int32_t helper_gen_csr(const char* pin, const char* container, uint32_t key_spec, const char* provider,
                                   const char* subject, char* output, uint32_t* length);
/* 1 a certificate of the store has exactly these display names; 0 none;
 * -1 the store does not exist or its name is not allowed. */
KEYHOLD_API int32_t helper_find_cert_in_store(const char* store, const wchar_t* subject_name,
                                              const wchar_t* issuer_name);
/* No certificate dialog exists here: 1 not a certificate, else 2. */
KEYHOLD_API int32_t helper_show_cert_ui(uintptr_t parent_window, const unsigned char* der, uint32_t length);
/* The smart-card readers as NUL-terminated names ending with an empty name.
 * *length is the room on entry and the list's length on return; a null
 * buffer asks for the length. 0; otherwise the smart-card service's error
 * (SCARD_E_INSUFFICIENT_BUFFER when the room is too small). */
KEYHOLD_API int32_t helper_list_readers(char* buffer, uint32_t* length);

#ifdef __cplusplus
}
#endif

#endif /* KEYHOLD_KEYHOLD_H */
