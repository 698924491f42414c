// The binding to one vendor PKCS#11 module, loaded at run time.
#pragma once

#include "keyhold/Pkcs11.h"

#include <cstdint>

namespace keyhold {

struct pkcs11_module {
    void* handle = nullptr;
    CK_FUNCTION_LIST_PTR functions = nullptr;
    vendor_extension_table* extension = nullptr;
    // C_Initialize answered CKR_OK: only then is C_Finalize ours to call. A
    // module someone else in the process initialised stays initialised.
    bool initialized_here = false;
};

// The library's record, created on first need; null when out of memory.
pkcs11_module* ensure_module_record();

// The module the exports go through: non-null only while a module is loaded
// and initialised.
pkcs11_module* bound_module();

// Makes the record current and loads the module into it. When a and b are
// both non-zero they go to the vendor's register_callbacks first. A bound
// module is kept as it is. On failure nothing stays behind: the library is
// unloaded and the record deleted, so the next call loads afresh.
bool load_pkcs11_module(const char* module_file, uintptr_t a, uintptr_t b, uintptr_t c);

// Finalises and unloads the module and deletes the record.
void unload_pkcs11_module();

} // namespace keyhold
