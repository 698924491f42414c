/*
 * Runs encryption, decryption, digests and signatures inside the token's session through PKCS #11.
 * Encryption and decryption share one path and use the key and mechanism that set_session_key
 * stored in the row, so that call must come first. Signing and verifying look up a container's key
 * by name and key specification instead. Operations with an output buffer go through
 * run_single_part, which asks for the size before the real call. Its outcome is then turned into
 * each caller's own status convention.
 */
#include "keyhold/TokenCrypto.h"

#include "keyhold/AttributeTemplate.h"
#include "keyhold/ObjectSearch.h"

#include <openssl/crypto.h>

#include <new>
#include <string>
#include <vector>

namespace keyhold {

namespace {

// How a single-part operation (C_Encrypt, C_Decrypt, C_Digest, C_Sign) went.
enum class single_part_result { done, too_small, failed };

// Keeps the low 32 bits of the module's code. Vendor-defined codes, which start at 0x80000000,
// come out as negative numbers.
int32_t module_status(CK_RV rv)
{
    return static_cast<int32_t>(static_cast<uint32_t>(rv));
}

CK_BYTE_PTR in_bytes(const unsigned char* data)
{
    return const_cast<CK_BYTE_PTR>(data);
}

// Ends an operation that a size query left open: the module finishes it into
// a scratch buffer of the size it asked for, which is then wiped.
template <typename Call>
void finish_into_scratch(Call call, CK_ULONG needed)
{
    std::vector<unsigned char> scratch;
    try {
        // At least one byte is needed: an empty vector's data() may be null, and a null buffer
        // would be another size query that leaves the operation open.
        scratch.resize(needed == 0 ? 1 : needed);
    } catch (const std::bad_alloc&) {
        return;
    }
    CK_ULONG length = scratch.size();
    call(scratch.data(), &length);
    // The scratch may hold decrypted data. OPENSSL_cleanse is used because a plain memset before
    // the release could be optimised away.
    OPENSSL_cleanse(scratch.data(), scratch.size());
}

// Runs an initialised single-part operation: asks for the size, and when the
// caller's room is too small (or the caller only asks for the size) finishes
// the operation into a wiped scratch buffer, so that nothing stays open in
// the session. needed receives the size the module reported.
template <typename Call>
single_part_result run_single_part(Call call, unsigned char* output, uint32_t* output_length, CK_ULONG& needed,
                                   CK_RV& rv)
{
    needed = 0;
    // With a null buffer the module only reports a size and keeps the operation active, whereas an
    // error ends it. That is why the failure path has nothing to finish.
    rv = call(nullptr, &needed);
    if (rv != CKR_OK)
        return single_part_result::failed;
    // With room for 16 bytes and 32 needed, the result is too_small and the caller's buffer is not
    // written.
    if (output == nullptr || *output_length < needed) {
        finish_into_scratch(call, needed);
        return single_part_result::too_small;
    }
    // The size query may overstate the result: a padded 32-byte ciphertext can report 32 and
    // decrypt to 20. The final length therefore comes from this second call, yet the room must
    // still cover the reported size.
    CK_ULONG length = *output_length;
    rv = call(output, &length);
    if (rv != CKR_OK)
        return single_part_result::failed;
    *output_length = static_cast<uint32_t>(length);
    return single_part_result::done;
}

} // namespace

int32_t set_session_key(token_entry& row, const token_context& token, CK_MECHANISM_TYPE mechanism,
                        const unsigned char* key, uint32_t key_length)
{
    // A null key is accepted only with length 0.
    if (key == nullptr && key_length != 0)
        return 1;
    attribute_template secret;
    secret.add_ulong(CKA_CLASS, CKO_SECRET_KEY)
        .add_bool(CKA_TOKEN, false)
        .add_bool(CKA_ENCRYPT, true)
        .add_bool(CKA_DECRYPT, true)
        .add_ulong(CKA_KEY_TYPE, CKK_GENERIC_SECRET)
        .add_bytes(CKA_VALUE, key, key_length);
    CK_OBJECT_HANDLE handle = 0;
    if (token.functions->C_CreateObject(token.session, secret.data(), secret.size(), &handle) != CKR_OK)
        return 1;
    // The row changes only after the object exists, so a failed call leaves the earlier key and
    // mechanism in use.
    row.session_key = handle;
    row.key_mechanism = mechanism;
    return 0;
}

namespace {

using init_fn = CK_RV (*)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE);
using single_fn = CK_RV (*)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR);

// Shared body of encryption and decryption, which differ only in the pair of module functions
// passed in. Status 1 means a refused argument or no session key, 33 too little room, and other
// non-zero values are the module's own code.
int32_t cipher(const token_entry& row, const token_context& token, init_fn init, single_fn run,
               const unsigned char* data, uint32_t data_length, unsigned char* output, uint32_t* output_length)
{
    if (row.session_key == 0 || output_length == nullptr || (data == nullptr && data_length != 0))
        return 1;
    // No mechanism parameter is passed, so a mechanism that requires one, such as an
    // initialisation vector, cannot be served here.
    CK_MECHANISM mechanism{row.key_mechanism, nullptr, 0};
    CK_RV rv = init(token.session, &mechanism, row.session_key);
    if (rv != CKR_OK)
        return module_status(rv);
    // Called twice per operation, for the size and then for the result, each time over the same
    // input.
    auto call = [&](CK_BYTE_PTR out, CK_ULONG_PTR length) {
        return run(token.session, in_bytes(data), data_length, out, length);
    };
    CK_ULONG needed = 0;
    switch (run_single_part(call, output, output_length, needed, rv)) {
    case single_part_result::done:
        return 0;
    // The needed size is not handed back: *output_length keeps the caller's value, unlike in
    // hash_data and rsa_pkcs1_sign.
    case single_part_result::too_small:
        // A null output asks nothing here: it is a buffer of room 0.
        return 33;
    case single_part_result::failed:
        break;
    }
    // rv was set by run_single_part and holds the code of whichever call failed, the size query or
    // the final one.
    return module_status(rv);
}

} // namespace

int32_t encrypt_data(const token_entry& row, const token_context& token, const unsigned char* data,
                     uint32_t data_length, unsigned char* output, uint32_t* output_length)
{
    return cipher(row, token, token.functions->C_EncryptInit, token.functions->C_Encrypt, data, data_length, output,
                  output_length);
}

int32_t decrypt_data(const token_entry& row, const token_context& token, const unsigned char* data,
                     uint32_t data_length, unsigned char* output, uint32_t* output_length)
{
    return cipher(row, token, token.functions->C_DecryptInit, token.functions->C_Decrypt, data, data_length, output,
                  output_length);
}

namespace {

// Digest and signature: a null output asks for the size (0); a buffer that
// is too small gives 2 with the needed size.
int32_t sized_output(single_part_result result, CK_ULONG needed, unsigned char* output, uint32_t* output_length)
{
    // run_single_part has already written the actual length in this case.
    if (result == single_part_result::done)
        return 0;
    if (result == single_part_result::failed || needed > 0xFFFFFFFFUL)
        return 2;
    *output_length = static_cast<uint32_t>(needed);
    // For a 32-byte digest, a null buffer gives status 0 and length 32, and a 20-byte buffer gives
    // status 2 and the same length.
    return output == nullptr ? 0 : 2;
}

} // namespace

int32_t hash_data(const token_context& token, CK_MECHANISM_TYPE mechanism_type, const unsigned char* data,
                  uint32_t data_length, unsigned char* digest, uint32_t* digest_length)
{
    // Null data with length 0 is allowed, so the digest of an empty message can be computed.
    if (digest_length == nullptr || (data == nullptr && data_length != 0))
        return 2;
    CK_MECHANISM mechanism{mechanism_type, nullptr, 0};
    if (token.functions->C_DigestInit(token.session, &mechanism) != CKR_OK)
        return 2;
    auto call = [&](CK_BYTE_PTR out, CK_ULONG_PTR length) {
        return token.functions->C_Digest(token.session, in_bytes(data), data_length, out, length);
    };
    CK_ULONG needed = 0;
    CK_RV rv = CKR_OK;
    const single_part_result result = run_single_part(call, digest, digest_length, needed, rv);
    return sized_output(result, needed, digest, digest_length);
}

int32_t rsa_pkcs1_sign(const token_context& token, const char* name, uint32_t key_spec,
                       CK_MECHANISM_TYPE mechanism_type, const unsigned char* data, uint32_t data_length,
                       unsigned char* signature, uint32_t* signature_length)
{
    if (name == nullptr || signature_length == nullptr || (data == nullptr && data_length != 0))
        return 2;
    // Handle 0 is PKCS #11's invalid handle and here means that no matching key was found.
    const CK_OBJECT_HANDLE key = find_private_key(token, name, key_spec);
    if (key == 0)
        return 2;
    CK_MECHANISM mechanism{mechanism_type, nullptr, 0};
    if (token.functions->C_SignInit(token.session, &mechanism, key) != CKR_OK)
        return 2;
    auto call = [&](CK_BYTE_PTR out, CK_ULONG_PTR length) {
        return token.functions->C_Sign(token.session, in_bytes(data), data_length, out, length);
    };
    CK_ULONG needed = 0;
    CK_RV rv = CKR_OK;
    // Asking only for the size still makes the module sign once, into the wiped scratch buffer,
    // because that is how the open operation is ended.
    const single_part_result result = run_single_part(call, signature, signature_length, needed, rv);
    return sized_output(result, needed, signature, signature_length);
}

// Every failure gives 2, so a caller cannot tell a wrong signature from a missing key or a module
// error.
int32_t rsa_pkcs1_verify(const token_context& token, const char* name, uint32_t key_spec,
                         CK_MECHANISM_TYPE mechanism_type, const unsigned char* data, uint32_t data_length,
                         const unsigned char* signature, uint32_t signature_length)
{
    if (name == nullptr || (data == nullptr && data_length != 0) || (signature == nullptr && signature_length != 0))
        return 2;
    const CK_OBJECT_HANDLE key = find_public_key(token, name, key_spec);
    if (key == 0)
        return 2;
    CK_MECHANISM mechanism{mechanism_type, nullptr, 0};
    if (token.functions->C_VerifyInit(token.session, &mechanism, key) != CKR_OK)
        return 2;
    // C_Verify ends the operation whatever its answer.
    return token.functions->C_Verify(token.session, in_bytes(data), data_length, in_bytes(signature),
                                     signature_length)
                   == CKR_OK
               ? 0
               : 2;
}

} // namespace keyhold
