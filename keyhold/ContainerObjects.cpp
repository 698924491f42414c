/*
 * Finds, reads, destroys and generates PKCS#11 objects that belong to a container name and key
 * spec. Each function builds or requests a search for these two values, then works on the handles
 * found through the session in token_context. Generation puts the same two values into both key
 * templates, which is how the later lookups find the pair. The functions keep no state between
 * calls, and the caller must pass a context that is already connected.
 */
#include "keyhold/ContainerObjects.h"

#include "keyhold/ObjectSearch.h"

#include <cstring>
#include <limits>

namespace keyhold {

namespace {

// Objects of one container and key spec are a handful; the cap only stops a
// module that reports destroyed objects and keeps finding them.
constexpr int kMaxDeletePasses = 256;

// Keeps the low 32 bits of a CK_RV, which may be 64 bits wide. Codes from 0x80000000 up come out
// negative: 0x80000001 becomes -2147483647.
int32_t module_status(CK_RV rv)
{
    return static_cast<int32_t>(static_cast<uint32_t>(rv));
}

} // namespace

int32_t find_container_cert(const token_context& token, const char* name, uint32_t key_spec,
                            unsigned char* buffer, uint32_t* length)
{
    if (name == nullptr || length == nullptr)
        return 1;
    attribute_template search;
    search.add_ulong(CKA_CLASS, CKO_CERTIFICATE).add_bool(CKA_TOKEN, true).add_container(name, key_spec);
    const CK_OBJECT_HANDLE certificate = find_first_object(token, search);
    if (certificate == 0)
        return 1;

    // With a null pValue the module reports only the length. A length that is unavailable or does
    // not fit in 32 bits is refused before the caller's length is touched.
    CK_ATTRIBUTE value{CKA_VALUE, nullptr, 0};
    if (token.functions->C_GetAttributeValue(token.session, certificate, &value, 1) != CKR_OK
        || value.ulValueLen == CK_UNAVAILABLE_INFORMATION || value.ulValueLen > std::numeric_limits<uint32_t>::max())
        return 2;
    // The caller's room is saved before the needed size overwrites it: with room 500 and a
    // certificate of 1200 bytes, length becomes 1200 and the result is 3, so the caller can retry.
    const uint32_t room = *length;
    *length = static_cast<uint32_t>(value.ulValueLen);
    if (buffer == nullptr)
        return 0;
    if (room < value.ulValueLen)
        return 3;
    // ulValueLen still holds the size from the first call and now tells the module how much it may
    // write.
    value.pValue = buffer;
    return module_status(token.functions->C_GetAttributeValue(token.session, certificate, &value, 1));
}

int32_t read_container_public_key(const token_context& token, const char* name, uint32_t key_spec,
                                  uint32_t* key_type, uint32_t* key_bits, unsigned char* modulus,
                                  unsigned char* exponent)
{
    if (name == nullptr || key_type == nullptr || key_bits == nullptr)
        return 1;
    const CK_OBJECT_HANDLE key = find_public_key(token, name, key_spec);
    if (key == 0)
        return 1;
    CK_ULONG type = 0;
    if (read_ulong_attribute(token, key, CKA_KEY_TYPE, type) != CKR_OK)
        return 1;
    // Outputs are written only once everything was read: a failure leaves
    // the caller's values as they were.
    if (type != CKK_RSA) {
        *key_type = static_cast<uint32_t>(type);
        *key_bits = 256;
        return 0;
    }
    // Other key types have already returned, with a fixed size and without touching these two
    // buffers, so null is refused only for RSA.
    if (modulus == nullptr || exponent == nullptr)
        return 1;

    // These arrays cap the key at a 256-byte (2048-bit) modulus and a 4-byte exponent; a longer
    // value makes the read fail, and the result is 1.
    unsigned char modulus_read[kPublicModulusRoom];
    unsigned char exponent_read[kPublicExponentRoom];
    CK_ATTRIBUTE attributes[] = {
        {CKA_KEY_TYPE, &type, sizeof type},
        {CKA_MODULUS, modulus_read, sizeof modulus_read},
        {CKA_PUBLIC_EXPONENT, exponent_read, sizeof exponent_read},
    };
    // The length checks also catch CK_UNAVAILABLE_INFORMATION, the largest CK_ULONG, so the copies
    // below stay within the arrays.
    if (token.functions->C_GetAttributeValue(token.session, key, attributes, 3) != CKR_OK
        || attributes[1].ulValueLen > sizeof modulus_read || attributes[2].ulValueLen > sizeof exponent_read)
        return 1;
    std::memcpy(modulus, modulus_read, attributes[1].ulValueLen);
    std::memcpy(exponent, exponent_read, attributes[2].ulValueLen);
    *key_type = static_cast<uint32_t>(type);
    *key_bits = static_cast<uint32_t>(attributes[1].ulValueLen * 8);
    return 0;
}

// Unlike the public key reader, this passes the module's error codes on. It writes key_type before
// it asks for the modulus, so a failure after that leaves key_type set and key_bits unchanged.
int32_t read_container_private_key(const token_context& token, const char* name, uint32_t key_spec,
                                   uint32_t* key_type, uint32_t* key_bits)
{
    if (name == nullptr || key_type == nullptr || key_bits == nullptr)
        return 1;
    const CK_OBJECT_HANDLE key = find_private_key(token, name, key_spec);
    if (key == 0)
        return 1;
    CK_ULONG type = 0;
    CK_RV rv = read_ulong_attribute(token, key, CKA_KEY_TYPE, type);
    if (rv != CKR_OK)
        return module_status(rv);
    *key_type = static_cast<uint32_t>(type);
    if (type != CKK_RSA) {
        *key_bits = 256;
        return 0;
    }
    // The null modulus buffer asks for the length alone, which is enough for the size: 256 bytes
    // give 2048 bits.
    CK_ATTRIBUTE attributes[] = {
        {CKA_KEY_TYPE, &type, sizeof type},
        {CKA_MODULUS, nullptr, 0},
    };
    rv = token.functions->C_GetAttributeValue(token.session, key, attributes, 2);
    if (rv != CKR_OK)
        return module_status(rv);
    // A module may return CKR_OK and still mark the length unavailable; multiplying that marker by
    // 8 would give a meaningless size.
    if (attributes[1].ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return module_status(CKR_ATTRIBUTE_SENSITIVE);
    *key_bits = static_cast<uint32_t>(attributes[1].ulValueLen * 8);
    return 0;
}

// The search names no object class, so whatever carries this container name and key spec is
// destroyed, keys included. The result is 0 in every case, also for a null name or objects that
// remain.
int32_t delete_container_cert(const token_context& token, const char* name, uint32_t key_spec)
{
    if (name == nullptr)
        return 0;
    for (int pass = 0; pass < kMaxDeletePasses; ++pass) {
        attribute_template search;
        search.add_container(name, key_spec);
        // Each pass searches afresh, since the handles of the last batch are gone and more objects
        // may remain.
        const std::vector<CK_OBJECT_HANDLE> found = find_objects(token, search, kContainerObjectsPerSearch);
        if (found.empty())
            break;
        int destroyed = 0;
        for (CK_OBJECT_HANDLE object : found) {
            if (token.functions->C_DestroyObject(token.session, object) == CKR_OK)
                ++destroyed;
        }
        // Objects the module refuses to destroy would be found again forever.
        if (destroyed == 0)
            break;
    }
    return 0;
}

namespace {

// A big-endian number of any length as a 32-bit value; false when it is
// empty or needs more than 32 bits.
bool big_endian_u32(const std::vector<unsigned char>& bytes, uint32_t& value)
{
    const std::vector<unsigned char> digits = strip_leading_zeros(bytes);
    if (bytes.empty() || digits.size() > 4)
        return false;
    value = 0;
    // Each step moves the value up one byte: 01 00 01 gives 1, then 256, then 65537. At most four
    // digits means no bits are lost.
    for (unsigned char digit : digits)
        value = (value << 8) | digit;
    return true;
}

} // namespace

int32_t generate_rsa_keypair(const token_context& token, const char* name, uint32_t key_spec,
                             uint32_t modulus_bits, unsigned char* modulus, uint32_t* modulus_length,
                             uint32_t* exponent)
{
    // The room is checked before a pair exists, so a short buffer costs nothing on the token. 2048
    // bits need (2048 + 7) / 8 = 256 bytes; the 64-bit sum cannot wrap for a huge modulus_bits.
    if (name == nullptr || modulus == nullptr || modulus_length == nullptr || exponent == nullptr
        || *modulus_length < (uint64_t(modulus_bits) + 7) / 8)
        return 2;

    // Exchange keys encrypt, signature keys sign; any other spec does both.
    const bool encrypts = key_spec != kKeySpecSignature;
    const bool signs = key_spec != kKeySpecExchange;
    // Both halves get the same CKA_ID, which ties the public key to its private key.
    const std::vector<unsigned char> id = key_object_id(name, key_spec);

    // CKA_PRIVATE is false here so that the public key can be read without a login. No exponent is
    // given: the token settles it, and it is read back below.
    attribute_template public_key;
    public_key.add_ulong(CKA_CLASS, CKO_PUBLIC_KEY)
        .add_ulong(CKA_KEY_TYPE, CKK_RSA)
        .add_bool(CKA_PRIVATE, false)
        .add_bool(CKA_TOKEN, true)
        .add_bool(CKA_ENCRYPT, encrypts)
        .add_bool(CKA_VERIFY, signs)
        .add_bool(CKA_WRAP, true)
        .add_ulong(CKA_MODULUS_BITS, modulus_bits)
        .add_bytes(CKA_ID, id)
        .add_container(name, key_spec);
    attribute_template private_key;
    private_key.add_ulong(CKA_CLASS, CKO_PRIVATE_KEY)
        .add_ulong(CKA_KEY_TYPE, CKK_RSA)
        .add_bool(CKA_TOKEN, true)
        .add_bool(CKA_PRIVATE, true)
        .add_bool(CKA_SENSITIVE, true)
        .add_bool(CKA_DECRYPT, encrypts)
        .add_bool(CKA_SIGN, signs)
        .add_bool(CKA_UNWRAP, true)
        .add_bytes(CKA_ID, id)
        .add_container(name, key_spec)
        // As an imported key: the private key never leaves the token, whatever
        // the token's own default.
        .add_bool(CKA_EXTRACTABLE, false);

    CK_MECHANISM mechanism{CKM_RSA_PKCS_KEY_PAIR_GEN, nullptr, 0};
    CK_OBJECT_HANDLE public_handle = 0;
    CK_OBJECT_HANDLE private_handle = 0;
    if (token.functions->C_GenerateKeyPair(token.session, &mechanism, public_key.data(), public_key.size(),
                                           private_key.data(), private_key.size(), &public_handle, &private_handle)
        != CKR_OK)
        return 3;

    // A pair whose public half cannot be handed back is of no use to the
    // caller, who would not even know it exists: it leaves the token again.
    auto discard_pair = [&](int32_t status) {
        // The results of the two calls are ignored; the caller gets the status of the read that
        // failed.
        token.functions->C_DestroyObject(token.session, private_handle);
        token.functions->C_DestroyObject(token.session, public_handle);
        return status;
    };
    std::vector<unsigned char> modulus_read;
    // The size is checked again because the token, not modulus_bits, decides how many bytes come
    // back.
    if (read_attribute(token, public_handle, CKA_MODULUS, modulus_read) != CKR_OK
        || modulus_read.size() > *modulus_length)
        return discard_pair(4);
    std::vector<unsigned char> exponent_read;
    uint32_t value = 0;
    if (read_attribute(token, public_handle, CKA_PUBLIC_EXPONENT, exponent_read) != CKR_OK
        || !big_endian_u32(exponent_read, value))
        return discard_pair(5);
    // Both values have been read by now, so a failure leaves the caller's outputs as they were.
    std::memcpy(modulus, modulus_read.data(), modulus_read.size());
    *modulus_length = static_cast<uint32_t>(modulus_read.size());
    *exponent = value;
    return 0;
}

} // namespace keyhold
