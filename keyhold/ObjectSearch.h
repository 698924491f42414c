// Searches for a container's objects and reads of their attributes.
#pragma once

#include "keyhold/AttributeTemplate.h"
#include "keyhold/TokenTable.h"

#include <string>
#include <vector>

namespace keyhold {

// C_FindObjectsInit, one C_FindObjects for at most max_count handles,
// C_FindObjectsFinal. Empty when nothing matched or the module refused.
std::vector<CK_OBJECT_HANDLE> find_objects(const token_context& token, attribute_template& search, CK_ULONG max_count);

// Room of one container-objects search (certificate and keys of a container
// and key spec alike).
constexpr CK_ULONG kContainerObjectsPerSearch = 128;

// The first object a search finds; 0 when none.
CK_OBJECT_HANDLE find_first_object(const token_context& token, attribute_template& search);

// The container's key of the given class and key spec; 0 when none.
CK_OBJECT_HANDLE find_public_key(const token_context& token, const std::string& name, uint32_t key_spec);
CK_OBJECT_HANDLE find_private_key(const token_context& token, const std::string& name, uint32_t key_spec);

// Reads a variable-length attribute: its length first, then its value.
CK_RV read_attribute(const token_context& token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                     std::vector<unsigned char>& value);
CK_RV read_ulong_attribute(const token_context& token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                           CK_ULONG& value);

// A big-endian number without its leading zero bytes.
std::vector<unsigned char> strip_leading_zeros(const std::vector<unsigned char>& number);

} // namespace keyhold
