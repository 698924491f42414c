/*
 * Carries out token administration through the PKCS #11 functions and the vendor's extension table
 * that a token_context brings along. Information is first refreshed in the token's row and then
 * copied to whichever outputs the caller supplied. The login functions read the session's state,
 * log out the opposite role if it is active, and look up the remaining tries when the login fails.
 * PIN changes depend on that same login state, and formatting ends by logging in as security
 * officer to set the user PIN. The context's session must be open before a login, PIN or format
 * call.
 */
#include "keyhold/TokenAdmin.h"

#include <cstring>
#include <utility>

namespace keyhold {

namespace {

// A null text counts as empty, so a null PIN reaches the module as a null pointer with length 0.
CK_ULONG text_length(const char* text)
{
    return text == nullptr ? 0 : static_cast<CK_ULONG>(std::strlen(text));
}

// The casts only satisfy the PKCS #11 prototypes, which take PINs through non-const pointers.
CK_UTF8CHAR_PTR pin_bytes(const char* text)
{
    return reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(text));
}

// A copy that stops at a zero byte and fills the rest with zeros.
void copy_padded(unsigned char* to, size_t to_size, const unsigned char* from, size_t from_size)
{
    size_t n = 0;
    while (n < from_size && n < to_size && from[n] != 0) {
        to[n] = from[n];
        ++n;
    }
    // n cannot pass to_size, so the subtraction does not wrap. A text that fills the whole field
    // leaves no terminator: 16 non-zero bytes in the 16-byte model field end without a zero.
    std::memset(to + n, 0, to_size - n);
}

// Packs major and minor into one number: version 2.5 becomes 2 * 256 + 5 = 517.
uint32_t version_number(const CK_VERSION& version)
{
    return uint32_t(version.major) * 256 + version.minor;
}

// Where CK_ULONG has 64 bits, larger values are capped instead of losing their high half. The
// standard's "unavailable" value, all bits set, thus becomes 0xFFFFFFFF.
uint32_t clamp32(CK_ULONG value)
{
    return value > 0xFFFFFFFFUL ? 0xFFFFFFFFU : static_cast<uint32_t>(value);
}

bool session_state(const token_context& token, CK_STATE& state)
{
    CK_SESSION_INFO info{};
    if (token.functions->C_GetSessionInfo(token.session, &info) != CKR_OK)
        return false;
    state = info.state;
    return true;
}

} // namespace

bool remaining_tries_from_flags(const token_context& token, uint32_t kind, uint32_t& tries)
{
    CK_TOKEN_INFO info{};
    if (kind > 1 || token.functions->C_GetTokenInfo(token.slot_id, &info) != CKR_OK)
        return false;
    const bool user = kind == 1;
    // Tested from the most to the least severe, because a token may raise several flags at once:
    // with both "final try" and "count low" set, the answer must be 1, not 2.
    if ((info.flags & (user ? CKF_USER_PIN_LOCKED : CKF_SO_PIN_LOCKED)) != 0)
        tries = 0;
    else if ((info.flags & (user ? CKF_USER_PIN_FINAL_TRY : CKF_SO_PIN_FINAL_TRY)) != 0)
        tries = 1;
    else if ((info.flags & (user ? CKF_USER_PIN_COUNT_LOW : CKF_SO_PIN_COUNT_LOW)) != 0)
        tries = 2; // not the final try: at least two are left
    else
        return false;
    return true;
}

namespace {

// The remaining tries of a PIN kind from the vendor's 12-byte record, or
// where the vendor's module gives none, from the token's standard flags.
bool remaining_tries(const token_context& token, uint32_t kind, uint32_t& tries)
{
    unsigned char record[12] = {};
    if (token.extension->get_pin_state != nullptr && token.extension->get_pin_state(token.slot_id, kind, record) == 0) {
        // The count is the record's first four bytes, taken in the machine's own byte order. The
        // other eight are not used.
        std::memcpy(&tries, record, sizeof tries);
        return true;
    }
    return remaining_tries_from_flags(token, kind, tries);
}

// Copies a text that must end within room bytes; false when it does not.
bool bounded_text(const unsigned char* field, size_t room, const char*& text)
{
    if (std::memchr(field, 0, room) == nullptr)
        return false;
    // Nothing is copied: text points into the field and is valid only as long as the caller's
    // block.
    text = reinterpret_cast<const char*>(field);
    return true;
}

} // namespace

int32_t get_token_info(token_entry& row, const token_context& token, const token_info_out& out)
{
    CK_TOKEN_INFO info{};
    // A failure here leaves both the row and the caller's outputs untouched.
    if (token.functions->C_GetTokenInfo(row.slot_id, &info) != CKR_OK)
        return 2;
    // Serial numbers are copied raw, with the blank padding PKCS #11 prescribes and no terminator,
    // so readers must go by the 16-byte width.
    std::memcpy(row.serial_number, info.serialNumber, sizeof row.serial_number);
    copy_padded(reinterpret_cast<unsigned char*>(row.label), sizeof row.label, info.label, sizeof info.label);
    copy_padded(row.manufacturer_id, sizeof row.manufacturer_id, info.manufacturerID, sizeof info.manufacturerID);
    copy_padded(row.model, sizeof row.model, info.model, sizeof info.model);
    row.max_pin_len = clamp32(info.ulMaxPinLen);
    row.min_pin_len = clamp32(info.ulMinPinLen);
    row.total_private_memory = clamp32(info.ulTotalPrivateMemory);
    row.free_private_memory = clamp32(info.ulFreePrivateMemory);
    row.hardware_version = version_number(info.hardwareVersion);
    row.firmware_version = version_number(info.firmwareVersion);
    row.initialized = (info.flags & CKF_TOKEN_INITIALIZED) != 0 ? 1 : 0;
    if (row.initialized == 1 && token.extension->get_token_info != nullptr) {
        unsigned char buffer[64] = {};
        uint32_t four = 4;
        uint32_t sixteen = 16;
        uint32_t zero = 0;
        // The row's b field is passed ahead of a, the reverse of their order in token_info_out.
        token.extension->get_token_info(row.slot_id, buffer, &four, &sixteen, &row.vendor_info_b,
                                        &row.vendor_info_a, &zero);
    }

    // Each output may be null and is then skipped. The text buffers have no length argument, so
    // the caller must provide the full row widths: 16 bytes for the serial number, 64 for the
    // label, 32 for the manufacturer and 16 for the model.
    if (out.serial_number != nullptr)
        std::memcpy(out.serial_number, row.serial_number, sizeof row.serial_number);
    if (out.label != nullptr)
        copy_padded(reinterpret_cast<unsigned char*>(out.label), sizeof row.label,
                    reinterpret_cast<const unsigned char*>(row.label), sizeof row.label);
    if (out.manufacturer != nullptr)
        std::memcpy(out.manufacturer, row.manufacturer_id, sizeof row.manufacturer_id);
    if (out.model != nullptr)
        std::memcpy(out.model, row.model, sizeof row.model);
    const std::pair<uint32_t*, uint32_t> numbers[] = {
        {out.max_pin_length, row.max_pin_len},
        {out.min_pin_length, row.min_pin_len},
        {out.vendor_info_a, row.vendor_info_a},
        {out.vendor_info_b, row.vendor_info_b},
        {out.total_private_memory, row.total_private_memory},
        {out.free_private_memory, row.free_private_memory},
        {out.hardware_version, row.hardware_version},
        {out.firmware_version, row.firmware_version},
        {out.initialized, row.initialized},
    };
    for (const auto& [target, value] : numbers) {
        if (target != nullptr)
            *target = value;
    }
    return 0;
}

int32_t login_user(const token_context& token, const char* pin, uint32_t* tries)
{
    // Set before anything can fail, so 0 is also what the caller sees when no source reports a
    // count.
    if (tries != nullptr)
        *tries = 0;
    CK_SESSION_INFO info{};
    if (token.functions->C_GetSessionInfo(token.session, &info) != CKR_OK)
        return 1;
    // PKCS #11 does not let the security officer and the user be logged in together, so C_Login
    // would refuse the user while the officer's login stands.
    if (info.state == CKS_RW_SO_FUNCTIONS)
        token.functions->C_Logout(token.session);
    if (token.functions->C_Login(token.session, CKU_USER, pin_bytes(pin), text_length(pin)) == CKR_OK)
        return 0;
    uint32_t left = 0;
    // Tries are looked up at the slot the session itself reports, using a copy so that the
    // caller's context stays as it is.
    token_context at_slot = token;
    at_slot.slot_id = info.slotID;
    if (tries != nullptr && remaining_tries(at_slot, 1, left))
        *tries = left;
    return 1;
}

int32_t login_so(const token_context& token, const char* pin, uint32_t* tries)
{
    CK_SESSION_INFO info{};
    if (token.functions->C_GetSessionInfo(token.session, &info) != CKR_OK)
        return 1;
    // Two states are tested because a user may be logged in on a read-only or a read-write
    // session, while the security officer has only a read-write state.
    if (info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS)
        token.functions->C_Logout(token.session);
    if (token.functions->C_Login(token.session, CKU_SO, pin_bytes(pin), text_length(pin)) == CKR_OK)
        return 0;
    uint32_t left = 0;
    token_context at_slot = token;
    at_slot.slot_id = info.slotID;
    // An empty PIN brings no lookup. Unlike login_user, this function does not zero *tries on
    // entry, so the caller's value stands unless a count is found.
    if (tries != nullptr && text_length(pin) != 0 && remaining_tries(at_slot, 0, left))
        *tries = left;
    return 1;
}

int32_t change_user_pin(const token_context& token, const char* old_pin, const char* new_pin)
{
    CK_STATE state = 0;
    // C_SetPIN changes the PIN of whoever is logged in, or the user's PIN when nobody is. With the
    // security officer logged in, it would therefore change the wrong PIN.
    if (!session_state(token, state) || state == CKS_RW_SO_FUNCTIONS)
        return 1;
    return token.functions->C_SetPIN(token.session, pin_bytes(old_pin), text_length(old_pin), pin_bytes(new_pin),
                                     text_length(new_pin))
                   == CKR_OK
               ? 0
               : 1;
}

int32_t change_so_pin(const token_context& token, const char* old_pin, const char* new_pin)
{
    CK_STATE state = 0;
    // Only a security officer login makes C_SetPIN act on that officer's PIN, so login_so must
    // have succeeded in this session first.
    if (!session_state(token, state) || state != CKS_RW_SO_FUNCTIONS)
        return 1;
    return token.functions->C_SetPIN(token.session, pin_bytes(old_pin), text_length(old_pin), pin_bytes(new_pin),
                                     text_length(new_pin))
                   == CKR_OK
               ? 0
               : 1;
}

int32_t set_user_pin(const token_context& token, const char* so_pin, const char* new_user_pin)
{
    uint32_t tries = 0;
    // C_InitPIN is allowed only in a read-write session with the security officer logged in, which
    // this login establishes.
    if (login_so(token, so_pin, &tries) != 0)
        return 1;
    // The security officer stays logged in: callers may go on administering.
    return token.functions->C_InitPIN(token.session, pin_bytes(new_user_pin), text_length(new_user_pin)) == CKR_OK
               ? 0
               : 1;
}

int32_t format_token(const token_context& token, const void* parameter_block)
{
    if (parameter_block == nullptr || token.extension->format == nullptr)
        return 1;
    // The block must be readable up to byte 192, as the user PIN's field starts at 128 and has
    // room for 64. Both terminators are checked before the vendor call, so a malformed block is
    // refused while the token is still unformatted.
    const auto* block = static_cast<const unsigned char*>(parameter_block);
    const char* so_pin = nullptr;
    const char* user_pin = nullptr;
    // The texts are read only within their fields of the block.
    if (!bounded_text(block + kFormatSoPinOffset, kFormatSoPinRoom, so_pin)
        || !bounded_text(block + kFormatUserPinOffset, kFormatUserPinRoom, user_pin))
        return 1;
    if (token.extension->format(token.session, parameter_block) != 0)
        return 1;
    uint32_t tries = 0;
    // The security officer PIN just handed over in the block opens the way to setting the user
    // PIN. A failure from here on reports 1 although the token has already been formatted.
    if (login_so(token, so_pin, &tries) != 0)
        return 1;
    if (token.functions->C_InitPIN(token.session, pin_bytes(user_pin), text_length(user_pin)) != CKR_OK)
        return 1;
    // Unlike set_user_pin, a successful format leaves nobody logged in.
    token.functions->C_Logout(token.session);
    return 0;
}

} // namespace keyhold
