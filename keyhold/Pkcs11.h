// The standard PKCS#11 v2.40 types and constants, and what this library
// expects of the vendor module beyond them: two vendor attributes on every key
// and certificate, and the extension table the module hands out through
// M_GetExtFunctionList.
#pragma once

#include <p11-kit/pkcs11.h>

#include <cstdint>

namespace keyhold {

// The name of the container an object belongs to: the name's bytes and a
// terminating zero byte.
constexpr CK_ATTRIBUTE_TYPE kAttrContainerName = CKA_VENDOR_DEFINED + 0x66;
// The key spec (1 exchange, 2 signature) as a 4-byte value: the vendor's own
// attribute, so it stays 4 bytes although CK_ULONG is 8 here.
constexpr CK_ATTRIBUTE_TYPE kAttrKeySpec = CKA_VENDOR_DEFINED + 0x67;

// Key specs: the CryptoAPI AT_KEYEXCHANGE and AT_SIGNATURE.
constexpr uint32_t kKeySpecExchange = 1;
constexpr uint32_t kKeySpecSignature = 2;

} // namespace keyhold

extern "C" {

// An entry the library does not call; typed where a caller needs it.
typedef int32_t (*vendor_unused_fn)(void);

// The vendor's extension table. Every entry returns 0 for success. Positions
// matter: the module fills the table in this order.
struct vendor_extension_table {
    vendor_unused_fn unused_0;
    int32_t (*get_pin_state)(CK_SLOT_ID slot, uint32_t pin_kind, unsigned char* pin_record12);
    vendor_unused_fn unused_2;
    int32_t (*unlock_user_pin)(CK_SESSION_HANDLE session, uintptr_t value1, uintptr_t value2, const char* new_pin,
                               uint32_t pin_length);
    int32_t (*set_label)(CK_SESSION_HANDLE session, const char* label, uint32_t label_length);
    int32_t (*format)(CK_SESSION_HANDLE session, const void* parameter_block);
    int32_t (*create_container)(CK_SESSION_HANDLE session, const char* name);
    int32_t (*delete_container)(CK_SESSION_HANDLE session, const char* name);
    int32_t (*enum_containers)(CK_SESSION_HANDLE session, char* buffer, uint32_t* length);
    vendor_unused_fn unused_9;
    // The values of the sector and file entries belong to the vendor; they
    // are passed as they come.
    int32_t (*write_sectors)(CK_SESSION_HANDLE session, uintptr_t p2, uintptr_t p3, uintptr_t p4);
    int32_t (*read_sectors)(CK_SESSION_HANDLE session, uintptr_t p2, uintptr_t p3, uintptr_t p4);
    int32_t (*reload_objects)(CK_SESSION_HANDLE session);
    vendor_unused_fn unused_13;
    vendor_unused_fn unused_14;
    int32_t (*write_file)(CK_SESSION_HANDLE session, uintptr_t p2, uintptr_t p3, uintptr_t p5, uintptr_t p4);
    int32_t (*read_file)(CK_SESSION_HANDLE session, uintptr_t p2, uintptr_t p3, uintptr_t p4, uintptr_t p5,
                         uint32_t* p4_copy);
    vendor_unused_fn unused_17;
    // Fills the two vendor values of the token in the slot; the 64-byte
    // buffer and the other three values are the vendor's.
    int32_t (*get_token_info)(CK_SLOT_ID slot, unsigned char* buffer64, uint32_t* four, uint32_t* sixteen,
                              uint32_t* vendor_info_b, uint32_t* vendor_info_a, uint32_t* zero);
    int32_t (*register_callbacks)(uintptr_t a, uintptr_t b, uintptr_t c);
    // May be null: not every module builds container map files.
    int32_t (*build_cmap_files)(CK_SLOT_ID slot, uint32_t flag);
};

typedef CK_RV (*M_GetExtFunctionList_fn)(vendor_extension_table** table);

} // extern "C"
