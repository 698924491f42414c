/*
 * Builds the CK_ATTRIBUTE array that PKCS#11 calls take, from values copied into buffers the
 * object owns. The add methods all end in the pointer form of add_bytes, which appends to two
 * parallel vectors, and data() lays those out as the array. Call data() after the last add, and
 * keep the object alive while the array is in use. Two free functions derive the CKA_ID bytes that
 * tie an object to a container name and key spec.
 */
#include "keyhold/AttributeTemplate.h"

#include <openssl/crypto.h>


namespace keyhold {

attribute_template::~attribute_template()
{
    for (auto& value : values_) {
        if (!value.empty())
            OPENSSL_cleanse(value.data(), value.size());
    }
}

attribute_template& attribute_template::add_bool(CK_ATTRIBUTE_TYPE type, bool value)
{
    const CK_BBOOL b = value ? CK_TRUE : CK_FALSE;
    return add_bytes(type, &b, sizeof b);
}

attribute_template& attribute_template::add_ulong(CK_ATTRIBUTE_TYPE type, CK_ULONG value)
{
    return add_bytes(type, &value, sizeof value);
}

attribute_template& attribute_template::add_u32(CK_ATTRIBUTE_TYPE type, uint32_t value)
{
    return add_bytes(type, &value, sizeof value);
}

attribute_template& attribute_template::add_bytes(CK_ATTRIBUTE_TYPE type, const void* data, size_t length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    types_.push_back(type);
    values_.emplace_back(bytes, bytes + length);
    return *this;
}

attribute_template& attribute_template::add_bytes(CK_ATTRIBUTE_TYPE type, const std::vector<unsigned char>& data)
{
    return add_bytes(type, data.data(), data.size());
}

attribute_template& attribute_template::add_container(const std::string& name, uint32_t key_spec)
{
    add_bytes(kAttrContainerName, name.c_str(), name.size() + 1);
    return add_u32(kAttrKeySpec, key_spec);
}

CK_ATTRIBUTE* attribute_template::data()
{
    attributes_.resize(types_.size());
    for (size_t i = 0; i < types_.size(); ++i) {
        attributes_[i].type = types_[i];
        // An empty value becomes a null pointer with length 0. Other pointers lead into values_,
        // and an attribute added later is missing from the array until data() runs again.
        attributes_[i].pValue = values_[i].empty() ? nullptr : values_[i].data();
        attributes_[i].ulValueLen = static_cast<CK_ULONG>(values_[i].size());
    }
    return attributes_.data();
}

namespace {

void append_key_spec(std::vector<unsigned char>& id, uint32_t key_spec)
{
    id.push_back(0xFF);
    for (int i = 0; i < 4; ++i)
        id.push_back(static_cast<unsigned char>(key_spec >> (8 * i)));
}

} // namespace

std::vector<unsigned char> key_object_id(const std::string& name, uint32_t key_spec)
{
    std::vector<unsigned char> id(name.begin(), name.end());
    id.push_back(0);
    append_key_spec(id, key_spec);
    return id;
}

std::vector<unsigned char> certificate_object_id(const std::string& name, uint32_t key_spec)
{
    // For name "ab" and key spec 2 this gives 61 62 FF 02 00 00 00, where key_object_id gives 61
    // 62 00 FF 02 00 00 00.
    std::vector<unsigned char> id(name.begin(), name.end());
    append_key_spec(id, key_spec);
    return id;
}

} // namespace keyhold
