#include "keyhold/KeyImport.h"

#include "keyhold/CertificateInfo.h"
#include "keyhold/ObjectSearch.h"
#include "keyhold/SecretBytes.h"

#include <openssl/crypto.h>

#include <vector>

namespace keyhold {

namespace {

// PRIVATEKEYBLOB: BLOBHEADER (type, version, reserved, ALG_ID) and RSAPUBKEY
// (magic "RSA2", bit length, public exponent), then the key's components,
// least significant byte first.
constexpr size_t kBlobHeaderSize = 20;
constexpr unsigned char kPrivateKeyBlobType = 0x07;
constexpr uint32_t kRsa2Magic = 0x32415352;
constexpr uint32_t kMaxImportedKeyBits = 16384;

uint32_t read_le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct rsa_private_components {
    uint32_t bits = 0;
    std::vector<unsigned char> public_exponent;
    secret_bytes modulus, prime1, prime2, exponent1, exponent2, coefficient, private_exponent;
};

// The whole 32-bit exponent, most significant byte first, without leading
// zero bytes: three bytes for 65537, four for exponents of 2^24 and above.
std::vector<unsigned char> exponent_bytes(uint32_t exponent)
{
    std::vector<unsigned char> bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>(exponent >> shift);
        if (byte != 0 || !bytes.empty())
            bytes.push_back(byte);
    }
    return bytes;
}

bool parse_private_key_blob(const unsigned char* blob, size_t length, rsa_private_components& key)
{
    if (blob == nullptr || length < kBlobHeaderSize || blob[0] != kPrivateKeyBlobType
        || read_le32(blob + 8) != kRsa2Magic)
        return false;
    key.bits = read_le32(blob + 12);
    const uint32_t exponent = read_le32(blob + 16);
    if (key.bits == 0 || key.bits % 16 != 0 || key.bits > kMaxImportedKeyBits || exponent == 0)
        return false;
    const size_t full = key.bits / 8;
    const size_t half = key.bits / 16;
    if (length - kBlobHeaderSize < full * 2 + half * 5)
        return false;

    const unsigned char* cursor = blob + kBlobHeaderSize;
    auto take_reversed = [&cursor](secret_bytes& out, size_t size) {
        out.bytes.assign(std::make_reverse_iterator(cursor + size), std::make_reverse_iterator(cursor));
        cursor += size;
    };
    take_reversed(key.modulus, full);
    take_reversed(key.prime1, half);
    take_reversed(key.prime2, half);
    take_reversed(key.exponent1, half);
    take_reversed(key.exponent2, half);
    take_reversed(key.coefficient, half);
    take_reversed(key.private_exponent, full);
    key.public_exponent = exponent_bytes(exponent);
    return true;
}

// Objects belong to a container through the vendor's attributes; a module
// without the vendor's extension table (a provider's plain PKCS#11 module)
// knows them by CKA_ID alone, and gets the container name as their label.
void add_owner(attribute_template& object, const token_context& token, const std::string& name, uint32_t key_spec,
               bool label)
{
    if (token.extension != nullptr)
        object.add_container(name, key_spec);
    else if (label)
        object.add_bytes(CKA_LABEL, name.data(), name.size());
}

bool same_number(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    return !a.empty() && strip_leading_zeros(a) == strip_leading_zeros(b);
}

// Whether the public key object is the certificate's key; on success the
// key's CKA_ID comes back for the certificate object.
CK_RV match_key_object(const token_context& token, CK_OBJECT_HANDLE key, const certificate_info& certificate,
                       std::vector<unsigned char>& key_id)
{
    if (key == 0)
        return CKR_GENERAL_ERROR;
    std::vector<unsigned char> modulus;
    std::vector<unsigned char> exponent;
    CK_RV rv = read_attribute(token, key, CKA_ID, key_id);
    if (rv == CKR_OK)
        rv = read_attribute(token, key, CKA_MODULUS, modulus);
    if (rv == CKR_OK)
        rv = read_attribute(token, key, CKA_PUBLIC_EXPONENT, exponent);
    if (rv != CKR_OK)
        return rv;
    // The whole key must match: a modulus that merely starts like the key's
    // belongs to another key.
    if (!same_number(certificate.rsa_modulus, modulus) || !same_number(certificate.rsa_exponent, exponent))
        return CKR_GENERAL_ERROR;
    return CKR_OK;
}

// Whether the container's public key is the certificate's.
CK_RV match_container_key(const token_context& token, const std::string& name, uint32_t key_spec,
                          const certificate_info& certificate, std::vector<unsigned char>& key_id)
{
    attribute_template search;
    search.add_ulong(CKA_CLASS, CKO_PUBLIC_KEY).add_bool(CKA_TOKEN, true).add_container(name, key_spec);
    return match_key_object(token, find_first_object(token, search), certificate, key_id);
}

// The label is the display name when it fits CryptoAPI's 256-byte name room.
std::string certificate_label(const certificate_info& certificate)
{
    return certificate.display_name.size() + 1 > 256 ? std::string() : certificate.display_name;
}

// Once a certificate is stored in the container, any other certificate of
// the container and key spec goes: one stored under the other identifier
// form (a PFX's under its key's, a lone certificate's under its own) would
// otherwise stay beside it and could be the one read back. A certificate that
// cannot be destroyed fails the import.
CK_RV replace_other_certificates(const token_context& token, const std::string& name, uint32_t key_spec,
                                 CK_OBJECT_HANDLE kept)
{
    // Without the vendor's attributes a container's certificates are known
    // only by their identifier, which the search above has covered.
    if (token.extension == nullptr)
        return CKR_OK;
    attribute_template search;
    search.add_ulong(CKA_CLASS, CKO_CERTIFICATE).add_bool(CKA_TOKEN, true).add_container(name, key_spec);
    CK_RV result = CKR_OK;
    for (CK_OBJECT_HANDLE other : find_objects(token, search, kContainerObjectsPerSearch)) {
        if (other == kept)
            continue;
        const CK_RV rv = token.functions->C_DestroyObject(token.session, other);
        if (rv != CKR_OK)
            result = rv;
    }
    return result;
}

// Updates the container's certificate object found by its first five
// attributes, or creates it. With replace false a new object is always made
// beside any earlier one; its handle goes to created.
CK_RV store_certificate(const token_context& token, const std::string& name, uint32_t key_spec,
                        const certificate_info& certificate, const std::vector<unsigned char>& id,
                        bool replace = true, CK_OBJECT_HANDLE* created = nullptr)
{
    const std::string label = certificate_label(certificate);
    attribute_template object;
    object.add_bytes(CKA_ID, id).add_ulong(CKA_CLASS, CKO_CERTIFICATE).add_bool(CKA_TOKEN, true);
    add_owner(object, token, name, key_spec, false);
    object.add_bool(CKA_PRIVATE, false)
        .add_bytes(CKA_VALUE, certificate.der)
        .add_ulong(CKA_CERTIFICATE_TYPE, CKC_X_509)
        .add_bytes(CKA_SERIAL_NUMBER, certificate.serial_der)
        .add_bytes(CKA_SUBJECT, certificate.subject_der)
        .add_bytes(CKA_LABEL, label.data(), label.size())
        .add_bytes(CKA_ISSUER, certificate.issuer_der);
    // The vendor's module takes the value's length as well.
    if (token.extension != nullptr)
        object.add_ulong(CKA_VALUE_LEN, certificate.der.size());

    CK_OBJECT_HANDLE existing = 0;
    if (replace) {
        attribute_template search;
        search.add_bytes(CKA_ID, id).add_ulong(CKA_CLASS, CKO_CERTIFICATE).add_bool(CKA_TOKEN, true);
        add_owner(search, token, name, key_spec, false);
        existing = find_first_object(token, search);
        if (existing != 0) {
            const CK_RV rv =
                token.functions->C_SetAttributeValue(token.session, existing, object.data(), object.size());
            // A token may keep a certificate's value fixed once it is made;
            // the new certificate then takes the old one's place as a new
            // object.
            if (rv == CKR_OK)
                return replace_other_certificates(token, name, key_spec, existing);
            if (rv != CKR_ATTRIBUTE_READ_ONLY && rv != CKR_ACTION_PROHIBITED)
                return rv;
        }
    }
    CK_OBJECT_HANDLE made = 0;
    const CK_RV rv = token.functions->C_CreateObject(token.session, object.data(), object.size(), &made);
    if (rv != CKR_OK)
        return rv; // the old certificate stays
    if (existing != 0) {
        const CK_RV destroyed = token.functions->C_DestroyObject(token.session, existing);
        if (destroyed != CKR_OK) {
            // Two certificates in one container would be worse than the old one.
            token.functions->C_DestroyObject(token.session, made);
            return destroyed;
        }
    }
    if (created != nullptr)
        *created = made;
    return replace ? replace_other_certificates(token, name, key_spec, made) : CKR_OK;
}

} // namespace

CK_RV import_private_key(const token_context& token, const std::string& name, uint32_t key_spec,
                         const unsigned char* id, size_t id_length, const unsigned char* blob, size_t blob_length,
                         CK_OBJECT_HANDLE* public_out, CK_OBJECT_HANDLE* private_out)
{
    rsa_private_components key;
    if (!parse_private_key_blob(blob, blob_length, key))
        return CKR_ARGUMENTS_BAD;
    const std::vector<unsigned char> object_id =
        id != nullptr ? std::vector<unsigned char>(id, id + id_length) : key_object_id(name, key_spec);

    attribute_template public_key;
    public_key.add_bytes(CKA_ID, object_id)
        .add_ulong(CKA_CLASS, CKO_PUBLIC_KEY)
        .add_ulong(CKA_KEY_TYPE, CKK_RSA)
        .add_bool(CKA_PRIVATE, false)
        .add_bytes(CKA_MODULUS, key.modulus.bytes)
        .add_bytes(CKA_PUBLIC_EXPONENT, key.public_exponent)
        .add_bool(CKA_TOKEN, true)
        .add_bool(CKA_ENCRYPT, true)
        .add_bool(CKA_VERIFY, true)
        .add_bool(CKA_WRAP, true);
    add_owner(public_key, token, name, key_spec, true);
    CK_OBJECT_HANDLE handle = 0;
    CK_RV rv = token.functions->C_CreateObject(token.session, public_key.data(), public_key.size(), &handle);
    if (rv != CKR_OK)
        return rv;

    attribute_template private_key;
    private_key.add_ulong(CKA_CLASS, CKO_PRIVATE_KEY)
        .add_bool(CKA_TOKEN, true)
        .add_bool(CKA_PRIVATE, true)
        .add_bool(CKA_DECRYPT, true)
        .add_bool(CKA_SIGN, true)
        .add_bool(CKA_UNWRAP, true)
        .add_bytes(CKA_ID, object_id);
    add_owner(private_key, token, name, key_spec, true);
    private_key.add_ulong(CKA_KEY_TYPE, CKK_RSA);
    // The vendor's module takes the key's size as well.
    if (token.extension != nullptr)
        private_key.add_ulong(CKA_MODULUS_BITS, key.bits);
    private_key.add_bytes(CKA_MODULUS, key.modulus.bytes)
        .add_bytes(CKA_PUBLIC_EXPONENT, key.public_exponent)
        .add_bytes(CKA_PRIVATE_EXPONENT, key.private_exponent.bytes)
        .add_bytes(CKA_PRIME_1, key.prime1.bytes)
        .add_bytes(CKA_PRIME_2, key.prime2.bytes)
        .add_bytes(CKA_EXPONENT_1, key.exponent1.bytes)
        .add_bytes(CKA_EXPONENT_2, key.exponent2.bytes)
        .add_bytes(CKA_COEFFICIENT, key.coefficient.bytes)
        // An imported private key must never leave the token in the clear.
        .add_bool(CKA_SENSITIVE, true)
        .add_bool(CKA_EXTRACTABLE, false);
    CK_OBJECT_HANDLE private_handle = 0;
    rv = token.functions->C_CreateObject(token.session, private_key.data(), private_key.size(), &private_handle);
    // Half a key pair is of no use and would shadow a later import.
    if (rv != CKR_OK) {
        token.functions->C_DestroyObject(token.session, handle);
        return rv;
    }
    if (public_out != nullptr)
        *public_out = handle;
    if (private_out != nullptr)
        *private_out = private_handle;
    return CKR_OK;
}

CK_RV import_cert_to_container(const token_context& token, const std::string& name, const unsigned char* der,
                               size_t der_length, uint32_t key_spec)
{
    certificate_info certificate;
    if (!parse_certificate(der, der_length, certificate))
        return CKR_ARGUMENTS_BAD;
    std::vector<unsigned char> key_id;
    const CK_RV rv = match_container_key(token, name, key_spec, certificate, key_id);
    if (rv != CKR_OK)
        return rv;
    return store_certificate(token, name, key_spec, certificate, key_id);
}

key_pair_import replace_key_pair(const token_context& token, const std::string& name, uint32_t key_spec,
                                 const std::vector<unsigned char>& id, const std::vector<unsigned char>& blob,
                                 const std::vector<unsigned char>& der, const std::vector<CK_OBJECT_HANDLE>& earlier)
{
    certificate_info certificate;
    if (!parse_certificate(der.data(), der.size(), certificate))
        return key_pair_import::certificate_not_stored;
    CK_OBJECT_HANDLE public_key = 0;
    CK_OBJECT_HANDLE private_key = 0;
    if (import_private_key(token, name, key_spec, id.data(), id.size(), blob.data(), blob.size(), &public_key,
                           &private_key)
        != CKR_OK)
        return key_pair_import::key_not_stored;
    std::vector<CK_OBJECT_HANDLE> made = {public_key, private_key};
    const auto undo = [&token, &made](key_pair_import result) {
        for (CK_OBJECT_HANDLE object : made)
            token.functions->C_DestroyObject(token.session, object);
        return result;
    };
    std::vector<unsigned char> key_id;
    CK_OBJECT_HANDLE stored = 0;
    if (match_key_object(token, public_key, certificate, key_id) != CKR_OK
        || store_certificate(token, name, key_spec, certificate, key_id, false, &stored) != CKR_OK)
        return undo(key_pair_import::certificate_not_stored);
    made.push_back(stored);
    // A token that refuses to destroy the earlier objects would be left with
    // two key pairs in the container: the import is undone instead. Once some
    // are gone the new pair and certificate are the container's whole set.
    size_t destroyed = 0;
    for (CK_OBJECT_HANDLE object : earlier) {
        if (token.functions->C_DestroyObject(token.session, object) == CKR_OK)
            ++destroyed;
        else if (destroyed == 0)
            return undo(key_pair_import::key_not_stored);
    }
    return destroyed == earlier.size() ? key_pair_import::ok : key_pair_import::key_not_stored;
}

CK_RV import_x509_to_container(const token_context& token, const std::string& name, const unsigned char* der,
                               size_t der_length, uint32_t key_spec)
{
    certificate_info certificate;
    if (!parse_certificate(der, der_length, certificate))
        return CKR_ARGUMENTS_BAD;
    return store_certificate(token, name, key_spec, certificate, certificate_object_id(name, key_spec));
}

} // namespace keyhold
