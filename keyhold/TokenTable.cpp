/*
 * Holds the process-wide token rows and turns a caller's index into a row or a ready context.
 * connected_token builds on found_token, adding the connection check to the range and module
 * checks. The context it fills is a snapshot, so it must not be used after the row's session is
 * closed.
 */
#include "keyhold/TokenTable.h"

namespace keyhold {

token_table& tokens()
{
    static token_table table;
    return table;
}

token_entry* found_token(int32_t index)
{
    token_table& table = tokens();
    if (index < 0 || index >= table.count || bound_module() == nullptr)
        return nullptr;
    return &table.rows[index];
}

bool connected_token(int32_t index, token_context& context)
{
    token_entry* row = found_token(index);
    if (row == nullptr || row->connected == 0)
        return false;
    const pkcs11_module* module = bound_module();
    context.functions = module->functions;
    context.extension = module->extension;
    context.session = row->session;
    context.slot_id = row->slot_id;
    return true;
}

void close_token_session(token_entry& row)
{
    if (row.session != 0) {
        // Without a bound module there is nothing to call, so the handle is simply forgotten.
        if (const pkcs11_module* module = bound_module())
            module->functions->C_CloseSession(row.session);
        row.session = 0;
    }
    // A session key lives in the session it was made in.
    row.session_key = 0;
    row.key_mechanism = 0;
    row.connected = 0;
}

} // namespace keyhold
