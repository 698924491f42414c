// A PKCS#11 attribute template that owns its values.
#pragma once

#include "keyhold/Pkcs11.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace keyhold {

class attribute_template {
public:
    attribute_template() = default;
    attribute_template(const attribute_template&) = delete;
    attribute_template& operator=(const attribute_template&) = delete;
    // Values may be key material: they are wiped, not just freed.
    ~attribute_template();

    // Booleans are one byte.
    attribute_template& add_bool(CK_ATTRIBUTE_TYPE type, bool value);
    // Classes, key types, bit counts and lengths: CK_ULONG, 8 bytes here.
    attribute_template& add_ulong(CK_ATTRIBUTE_TYPE type, CK_ULONG value);
    // A vendor 32-bit value, kept 4 bytes.
    attribute_template& add_u32(CK_ATTRIBUTE_TYPE type, uint32_t value);
    attribute_template& add_bytes(CK_ATTRIBUTE_TYPE type, const void* data, size_t length);
    attribute_template& add_bytes(CK_ATTRIBUTE_TYPE type, const std::vector<unsigned char>& data);
    // The container-name attribute: the name's bytes and a terminating zero.
    attribute_template& add_container(const std::string& name, uint32_t key_spec);

    CK_ATTRIBUTE* data();
    CK_ULONG size() const { return static_cast<CK_ULONG>(types_.size()); }

private:
    std::vector<CK_ATTRIBUTE_TYPE> types_;
    std::vector<std::vector<unsigned char>> values_;
    std::vector<CK_ATTRIBUTE> attributes_;
};

// CKA_ID of key objects when the caller gives none: name, a zero byte, 0xFF,
// then the key spec as 4 bytes, least significant first.
std::vector<unsigned char> key_object_id(const std::string& name, uint32_t key_spec);

// CKA_ID of a certificate stored from an X.509 file: as the keys' form but
// without the zero byte.
std::vector<unsigned char> certificate_object_id(const std::string& name, uint32_t key_spec);

} // namespace keyhold
