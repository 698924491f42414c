// The table of found tokens: one row per token, with its slot, its session and
// the token information that token administration caches.
#pragma once

#include "keyhold/Pkcs11Module.h"

#include <cstdint>

namespace keyhold {

// Rows do not keep a pointer to the module record: they always go through the
// module that is bound now (bound_module()), so a row can never reach a
// record that uninit_pkcs11 has deleted.
struct token_entry {
    CK_SLOT_ID slot_id = 0;
    CK_SESSION_HANDLE session = 0;
    CK_OBJECT_HANDLE session_key = 0;
    CK_MECHANISM_TYPE key_mechanism = 0;
    unsigned char serial_number[16] = {};
    char label[64] = {};
    unsigned char manufacturer_id[32] = {};
    unsigned char model[16] = {};
    uint32_t max_pin_len = 0;
    uint32_t min_pin_len = 0;
    uint32_t total_private_memory = 0;
    uint32_t free_private_memory = 0;
    uint32_t firmware_version = 0;
    uint32_t hardware_version = 0;
    uint32_t connected = 0;
    uint32_t initialized = 0;
    uint32_t vendor_info_a = 0;
    uint32_t vendor_info_b = 0;
};

constexpr int32_t kTokenTableRows = 32;

struct token_table {
    token_entry rows[kTokenTableRows];
    int32_t count = 0;
};

token_table& tokens();

// What a per-token call works with: the row's module and session.
struct token_context {
    CK_FUNCTION_LIST_PTR functions = nullptr;
    vendor_extension_table* extension = nullptr;
    CK_SESSION_HANDLE session = 0;
    CK_SLOT_ID slot_id = 0;
};

// The rule every per-token export applies first: the index names a found row,
// the row is connected and a module is bound. False means status 1.
bool connected_token(int32_t index, token_context& context);

// A found row (connected or not) while a module is bound; null otherwise.
token_entry* found_token(int32_t index);

// Closes the row's session (when a module is bound) and clears its connection.
void close_token_session(token_entry& row);

} // namespace keyhold
