// Token administration on a connected row: information, logins, PINs,
// formatting and label. Each returns the status its export reports.
#pragma once

#include "keyhold/TokenTable.h"

#include <cstdint>

namespace keyhold {

// The outputs of token_get_info, in its order.
struct token_info_out {
    unsigned char* serial_number;
    char* label;
    unsigned char* manufacturer;
    unsigned char* model;
    uint32_t* max_pin_length;
    uint32_t* min_pin_length;
    uint32_t* vendor_info_a;
    uint32_t* vendor_info_b;
    uint32_t* total_private_memory;
    uint32_t* free_private_memory;
    uint32_t* hardware_version;
    uint32_t* firmware_version;
    uint32_t* initialized;
};

// Refreshes the row's cached information and copies it out: 0, or 2 when
// the module cannot report the token.
int32_t get_token_info(token_entry& row, const token_context& token, const token_info_out& out);

// The remaining tries of a PIN kind (0 security officer, 1 user) as the
// token's standard flags tell them: 0 locked, 1 the final try, 2 for "count
// low" (at least two left). False when no flag says anything.
bool remaining_tries_from_flags(const token_context& token, uint32_t kind, uint32_t& tries);

// Normalised statuses (0 or 1).
int32_t login_user(const token_context& token, const char* pin, uint32_t* tries);
int32_t login_so(const token_context& token, const char* pin, uint32_t* tries);
int32_t change_user_pin(const token_context& token, const char* old_pin, const char* new_pin);
int32_t change_so_pin(const token_context& token, const char* old_pin, const char* new_pin);
int32_t set_user_pin(const token_context& token, const char* so_pin, const char* new_user_pin);
int32_t format_token(const token_context& token, const void* parameter_block);

// Where the format parameter block holds its two PIN texts, and the room
// each text has there (its terminator included).
constexpr size_t kFormatSoPinOffset = 96;
constexpr size_t kFormatUserPinOffset = 128;
constexpr size_t kFormatSoPinRoom = 32;
constexpr size_t kFormatUserPinRoom = 64;

// Longest label the vendor takes, in bytes.
constexpr size_t kMaxLabelLength = 64;

} // namespace keyhold
