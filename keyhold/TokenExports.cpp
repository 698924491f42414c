// Module set-up and token exports.
#include "keyhold/Keyhold.h"
#include "keyhold/TokenTable.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

using namespace keyhold;

namespace {

int32_t init_module(uintptr_t a, uintptr_t b, uintptr_t c, const char* module_file)
{
    if (ensure_module_record() == nullptr)
        return 1;
    return load_pkcs11_module(module_file, a, b, c) ? 0 : 3;
}

// Room asked of the module for one slot list, whatever capacity the caller
// claims: far more tokens than any machine has.
constexpr uint32_t kMaxSlotQuery = 4096;

uint32_t clamp_to_u32(CK_ULONG value)
{
    return static_cast<uint32_t>(std::min<CK_ULONG>(value, std::numeric_limits<uint32_t>::max()));
}

// A new slot list replaces the rows. A row whose slot stays the same keeps its
// session; a session on a row that now holds another slot, or that falls
// outside the new count, is closed rather than left behind.
void refill_rows(const std::vector<CK_SLOT_ID>& slots, CK_ULONG reported)
{
    token_table& table = tokens();
    const auto found = static_cast<int32_t>(std::min<CK_ULONG>({reported, slots.size(), CK_ULONG(kTokenTableRows)}));
    for (int32_t i = 0; i < kTokenTableRows; ++i) {
        token_entry& row = table.rows[i];
        const bool same_slot = i < found && row.slot_id == slots[i];
        if (!same_slot && (row.session != 0 || row.connected != 0))
            close_token_session(row);
        if (i < found)
            row.slot_id = slots[i];
    }
    table.count = found;
}

} // namespace

extern "C" {

KEYHOLD_API int32_t init_pkcs11(const char* module_file)
{
    return init_module(0, 0, 0, module_file);
}

KEYHOLD_API int32_t init_pkcs11_ex(uintptr_t a, uintptr_t b, uintptr_t c, const char* module_file)
{
    return init_module(a, b, c, module_file);
}

KEYHOLD_API int32_t uninit_pkcs11(void)
{
    token_table& table = tokens();
    for (int32_t i = 0; i < kTokenTableRows; ++i)
        close_token_session(table.rows[i]);
    unload_pkcs11_module();
    // The rows' slots belong to the module just released: nothing may reach
    // them before the next token_find.
    table.count = 0;
    return 0;
}

KEYHOLD_API int32_t token_find(uint32_t* slot_ids, uint32_t* count)
{
    tokens().count = 0;
    const pkcs11_module* module = bound_module();
    if (module == nullptr || count == nullptr)
        return 1;

    std::vector<CK_SLOT_ID> slots;
    if (slot_ids != nullptr) {
        try {
            slots.resize(std::min(*count, kMaxSlotQuery));
        } catch (const std::bad_alloc&) {
            return 1;
        }
    }
    // An array of capacity 0 is still an array, not a count query: the module
    // must answer CKR_BUFFER_TOO_SMALL when it has tokens to list.
    CK_SLOT_ID no_room = 0;
    CK_SLOT_ID* list = slot_ids == nullptr ? nullptr : (slots.empty() ? &no_room : slots.data());
    CK_ULONG reported = slot_ids != nullptr ? slots.size() : *count;
    const CK_RV rv = module->functions->C_GetSlotList(CK_TRUE, list, &reported);
    if (rv != CKR_OK && rv != CKR_BUFFER_TOO_SMALL)
        return 1;
    *count = clamp_to_u32(reported);
    if (rv != CKR_OK)
        return 1;
    if (slot_ids == nullptr)
        return 0; // a count query: no slot ids, so no rows

    const CK_ULONG copied = std::min<CK_ULONG>(reported, slots.size());
    for (CK_ULONG i = 0; i < copied; ++i)
        slot_ids[i] = static_cast<uint32_t>(slots[i]);
    refill_rows(slots, copied);
    return 0;
}

KEYHOLD_API int32_t token_waitfor_event(uint32_t* slot_id)
{
    const pkcs11_module* module = bound_module();
    if (module == nullptr || slot_id == nullptr)
        return 1;
    CK_SLOT_ID slot = 0;
    if (module->functions->C_WaitForSlotEvent(0, &slot, nullptr) != CKR_OK)
        return 1;
    *slot_id = static_cast<uint32_t>(slot);
    return 0;
}

KEYHOLD_API int32_t token_connect(int32_t token_index)
{
    token_entry* row = found_token(token_index);
    if (row == nullptr)
        return 1;
    close_token_session(*row);
    CK_SESSION_HANDLE session = 0;
    const CK_RV rv = bound_module()->functions->C_OpenSession(row->slot_id, CKF_SERIAL_SESSION | CKF_RW_SESSION,
                                                              nullptr, nullptr, &session);
    if (rv != CKR_OK)
        return 1;
    row->session = session;
    row->connected = 1;
    return 0;
}

KEYHOLD_API int32_t token_disconnect(int32_t token_index)
{
    token_table& table = tokens();
    if (token_index < 0 || token_index >= table.count)
        return 1;
    close_token_session(table.rows[token_index]);
    return 0;
}

} // extern "C"
