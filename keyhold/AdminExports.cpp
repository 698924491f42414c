// Token administration exports.
#include "keyhold/Keyhold.h"
#include "keyhold/TokenAdmin.h"
#include "keyhold/TokenTable.h"

#include <cstring>

using namespace keyhold;

namespace {

// Folds every CK_RV into 0 for CKR_OK and 1 for the rest, so a caller learns that the call failed
// but not why.
int32_t normalised(CK_RV rv)
{
    return rv == CKR_OK ? 0 : 1;
}

// Same folding for the vendor's signed results: a negative code becomes 1 too.
int32_t normalised_vendor(int32_t result)
{
    return result == 0 ? 0 : 1;
}

// Keeps the PKCS#11 code for the caller. CK_RV is an unsigned long, so the step through uint32_t
// keeps its low 32 bits where that type is wider; a code with the top bit set, such as 0x80000000,
// comes out negative. Callers must therefore compare with 0, not test for greater than 0.
int32_t passed_through(CK_RV rv)
{
    return static_cast<int32_t>(static_cast<uint32_t>(rv));
}

} // namespace

extern "C" {

KEYHOLD_API int32_t token_get_info(int32_t token_index, unsigned char* serial_number, char* label,
                                   unsigned char* manufacturer, unsigned char* model, uint32_t* max_pin_length,
                                   uint32_t* min_pin_length, uint32_t* vendor_info_a, uint32_t* vendor_info_b,
                                   uint32_t* total_private_memory, uint32_t* free_private_memory,
                                   uint32_t* hardware_version, uint32_t* firmware_version, uint32_t* initialized)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    // Filled by position, so this order must match the members of token_info_out. Many of the
    // pointers share one type, and two swapped ones would still compile.
    const token_info_out out{serial_number,        label,               manufacturer,     model,
                             max_pin_length,       min_pin_length,      vendor_info_a,    vendor_info_b,
                             total_private_memory, free_private_memory, hardware_version, firmware_version,
                             initialized};
    // The result of found_token is dereferenced without a test of its own, so this must stay
    // behind the connected_token check for the same index.
    return get_token_info(*found_token(token_index), token, out);
}

KEYHOLD_API int32_t token_login(int32_t token_index, const char* pin, uint32_t* tries)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    // Without a connected token this is never reached, and tries keeps whatever the caller had in
    // it.
    return login_user(token, pin, tries);
}

KEYHOLD_API int32_t token_login_so(int32_t token_index, const char* pin, uint32_t* tries)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return login_so(token, pin, tries);
}

KEYHOLD_API int32_t token_logout(int32_t token_index)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    // The one export here that hands out the PKCS#11 code itself: logging out with nobody logged
    // in can give CKR_USER_NOT_LOGGED_IN, 257, rather than 1.
    return passed_through(token.functions->C_Logout(token.session));
}

KEYHOLD_API int32_t token_change_upin(int32_t token_index, const char* old_pin, const char* new_pin)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return change_user_pin(token, old_pin, new_pin);
}

KEYHOLD_API int32_t token_change_sopin(int32_t token_index, const char* old_pin, const char* new_pin)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return change_so_pin(token, old_pin, new_pin);
}

KEYHOLD_API int32_t token_set_upin(int32_t token_index, const char* so_pin, const char* new_user_pin)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return set_user_pin(token, so_pin, new_user_pin);
}

KEYHOLD_API int32_t token_unlock_upin(int32_t token_index, uintptr_t value1, uintptr_t value2, const char* new_pin)
{
    token_context token;
    // The order of the two tests matters: token.extension is read only once connected_token has
    // filled in the token.
    if (!connected_token(token_index, token) || token.extension->unlock_user_pin == nullptr)
        return 1;
    // A null PIN is passed on as null with length 0, since strlen must not see it.
    const auto length = static_cast<uint32_t>(new_pin == nullptr ? 0 : std::strlen(new_pin));
    return normalised_vendor(token.extension->unlock_user_pin(token.session, value1, value2, new_pin, length));
}

KEYHOLD_API int32_t token_get_pin_state(int32_t token_index, uint32_t pin_kind, uint32_t* tries, uint32_t* b,
                                        uint32_t* c, uint32_t* d, uint32_t* e, uint32_t* f)
{
    token_context token;
    if (!connected_token(token_index, token) || tries == nullptr || b == nullptr || c == nullptr || d == nullptr
        || e == nullptr || f == nullptr)
        return 1;
    // Two 4-byte values followed by four single bytes. Zeroed first, so bytes the vendor leaves
    // alone read as 0.
    unsigned char record[12] = {};
    if (token.extension->get_pin_state == nullptr || token.extension->get_pin_state(token.slot_id, pin_kind, record) != 0) {
        // Without the vendor's record the token's standard flags tell the
        // remaining tries; the vendor's own values are then 0.
        uint32_t left = 0;
        // Read into a local, so a failure here returns 1 with none of the caller's six values
        // touched.
        if (!remaining_tries_from_flags(token, pin_kind, left))
            return 1;
        *tries = left;
        *b = *c = *d = *e = *f = 0;
        return 0;
    }
    // Copied in the machine's byte order: on a little-endian one, bytes 05 00 00 00 give 5 tries.
    // The last four bytes are widened one by one, each giving 0 to 255.
    std::memcpy(tries, record, 4);
    std::memcpy(b, record + 4, 4);
    *c = record[8];
    *d = record[9];
    *e = record[10];
    *f = record[11];
    return 0;
}

KEYHOLD_API int32_t token_format(int32_t token_index, const void* parameter_block)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    return format_token(token, parameter_block);
}

KEYHOLD_API int32_t token_set_label(int32_t token_index, const char* label)
{
    token_context token;
    if (!connected_token(token_index, token))
        return 1;
    // Counted in bytes, so a UTF-8 character outside ASCII takes more than one. A null label
    // counts as length 0 and passes the limit.
    const size_t length = label == nullptr ? 0 : std::strlen(label);
    if (length > kMaxLabelLength)
        return 2;
    // Tested after the length, so an overlong label answers 2 even when the vendor has no
    // set_label.
    if (token.extension->set_label == nullptr)
        return 1;
    return normalised_vendor(token.extension->set_label(token.session, label, static_cast<uint32_t>(length)));
}

KEYHOLD_API int32_t token_get_challenge(int32_t token_index, unsigned char* challenge)
{
    token_context token;
    if (!connected_token(token_index, token) || challenge == nullptr)
        return 1;
    // The result is ignored on purpose of the flow: a token that refuses seeding still goes on to
    // generate, and only that second call decides the answer.
    token.functions->C_SeedRandom(token.session, nullptr, 0);
    // Always asks for 8 bytes, so the caller's buffer must have room for them.
    return normalised(token.functions->C_GenerateRandom(token.session, challenge, 8));
}

KEYHOLD_API int32_t token_reload_all_objects(int32_t token_index)
{
    token_context token;
    if (!connected_token(token_index, token) || token.extension->reload_objects == nullptr)
        return 1;
    // The vendor's result goes back unfolded, as in the exports below, so a 1 may come from the
    // vendor as well as from the check above.
    return token.extension->reload_objects(token.session);
}

KEYHOLD_API int32_t token_construct_cmapfiles(int32_t token_index, uint32_t flag)
{
    token_context token;
    if (!connected_token(token_index, token) || token.extension->build_cmap_files == nullptr)
        return 1;
    // Addressed by slot, not by session as the neighbouring vendor calls are.
    return token.extension->build_cmap_files(token.slot_id, flag);
}

KEYHOLD_API int32_t token_write_file(int32_t token_index, uintptr_t p2, uintptr_t p3, uintptr_t p4, uintptr_t p5)
{
    token_context token;
    if (!connected_token(token_index, token) || token.extension->write_file == nullptr)
        return 1;
    // The vendor takes the last two values the other way round.
    return token.extension->write_file(token.session, p2, p3, p5, p4);
}

KEYHOLD_API int32_t token_read_file(int32_t token_index, uintptr_t p2, uintptr_t p3, uintptr_t p4, uintptr_t p5)
{
    token_context token;
    if (!connected_token(token_index, token) || token.extension->read_file == nullptr)
        return 1;
    // The vendor writes through its last argument; that copy stays here.
    auto p4_copy = static_cast<uint32_t>(p4);
    // Here p4 and p5 keep their order, unlike in token_write_file. The full p4 goes in by value,
    // and its copy holds only the low 32 bits.
    return token.extension->read_file(token.session, p2, p3, p4, p5, &p4_copy);
}

KEYHOLD_API int32_t token_write_sectors(int32_t token_index, uintptr_t p2, uintptr_t p3, uintptr_t p4)
{
    token_context token;
    if (!connected_token(token_index, token) || token.extension->write_sectors == nullptr)
        return 1;
    // The three values pass through unchanged and unchecked; their meaning is between the caller
    // and the vendor.
    return token.extension->write_sectors(token.session, p2, p3, p4);
}

KEYHOLD_API int32_t token_read_sectors(int32_t token_index, uintptr_t p2, uintptr_t p3, uintptr_t p4)
{
    token_context token;
    if (!connected_token(token_index, token) || token.extension->read_sectors == nullptr)
        return 1;
    return token.extension->read_sectors(token.session, p2, p3, p4);
}

} // extern "C"
