/*
 * Finds objects on a token through its session and reads their attributes. Each search runs as a
 * complete init, find and final round, so none stays active between calls. Key lookups build a
 * template from class, container name and key spec and take the first match. Attribute reads
 * return the module's result, or an error of their own when the reported length is unusable.
 */
#include "keyhold/ObjectSearch.h"

#include <algorithm>
#include <cstddef>

namespace keyhold {

std::vector<CK_OBJECT_HANDLE> find_objects(const token_context& token, attribute_template& search, CK_ULONG max_count)
{
    std::vector<CK_OBJECT_HANDLE> found;
    if (token.functions->C_FindObjectsInit(token.session, search.data(), search.size()) != CKR_OK)
        return found;
    found.resize(max_count);
    CK_ULONG count = 0;
    const CK_RV rv = token.functions->C_FindObjects(token.session, found.data(), max_count, &count);
    // Runs even when C_FindObjects failed: a session holds one active search at a time, so one
    // left open would make the next C_FindObjectsInit fail.
    token.functions->C_FindObjectsFinal(token.session);
    // With room for 128 and 3 found the list shrinks to 3; a failed read looks the same as no
    // match.
    found.resize(rv == CKR_OK ? std::min(count, max_count) : 0);
    return found;
}

CK_OBJECT_HANDLE find_first_object(const token_context& token, attribute_template& search)
{
    const std::vector<CK_OBJECT_HANDLE> found = find_objects(token, search, 1);
    return found.empty() ? 0 : found.front();
}

namespace {

CK_OBJECT_HANDLE find_key(const token_context& token, CK_OBJECT_CLASS key_class, const std::string& name,
                          uint32_t key_spec)
{
    attribute_template search;
    search.add_ulong(CKA_CLASS, key_class).add_container(name, key_spec);
    return find_first_object(token, search);
}

} // namespace

CK_OBJECT_HANDLE find_public_key(const token_context& token, const std::string& name, uint32_t key_spec)
{
    return find_key(token, CKO_PUBLIC_KEY, name, key_spec);
}

CK_OBJECT_HANDLE find_private_key(const token_context& token, const std::string& name, uint32_t key_spec)
{
    return find_key(token, CKO_PRIVATE_KEY, name, key_spec);
}

CK_RV read_attribute(const token_context& token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                     std::vector<unsigned char>& value)
{
    CK_ATTRIBUTE attribute{type, nullptr, 0};
    CK_RV rv = token.functions->C_GetAttributeValue(token.session, object, &attribute, 1);
    if (rv != CKR_OK)
        return rv;
    // This marker is the largest CK_ULONG, so it must be caught before the length is used as an
    // allocation size.
    if (attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return CKR_ATTRIBUTE_TYPE_INVALID;
    value.assign(attribute.ulValueLen, 0);
    attribute.pValue = value.empty() ? nullptr : value.data();
    rv = token.functions->C_GetAttributeValue(token.session, object, &attribute, 1);
    if (rv != CKR_OK)
        return rv;
    value.resize(std::min<CK_ULONG>(attribute.ulValueLen, value.size()));
    return CKR_OK;
}

CK_RV read_ulong_attribute(const token_context& token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                           CK_ULONG& value)
{
    CK_ULONG read = 0;
    CK_ATTRIBUTE attribute{type, &read, sizeof read};
    const CK_RV rv = token.functions->C_GetAttributeValue(token.session, object, &attribute, 1);
    if (rv != CKR_OK)
        return rv;
    // A module that writes 4 bytes into the 8-byte variable is refused here, and value keeps what
    // the caller had.
    if (attribute.ulValueLen != sizeof read)
        return CKR_ATTRIBUTE_VALUE_INVALID;
    value = read;
    return CKR_OK;
}

// 00 01 00 01 becomes 01 00 01; a number of zero bytes only becomes empty.
std::vector<unsigned char> strip_leading_zeros(const std::vector<unsigned char>& number)
{
    size_t first = 0;
    while (first < number.size() && number[first] == 0)
        ++first;
    return std::vector<unsigned char>(number.begin() + static_cast<std::ptrdiff_t>(first), number.end());
}

} // namespace keyhold
