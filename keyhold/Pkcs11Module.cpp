/*
 * Loads a PKCS#11 module, keeps its standard and vendor function tables in one process-wide
 * record, and takes it down again. ensure_module_record must create the record before
 * load_pkcs11_module, which fails without one; bound_module then hands it out only while both
 * tables are set. A failed load and an unload end in the same teardown, which deletes the record,
 * so a later load needs a new one.
 */
#include "keyhold/Pkcs11Module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <new>

namespace keyhold {

namespace {

// The owning reference creates and deletes the record; the current one is
// what init sets and uninit clears.
pkcs11_module* g_owning = nullptr;
pkcs11_module* g_current = nullptr;

void discard_record()
{
    pkcs11_module* record = g_owning;
    g_owning = nullptr;
    g_current = nullptr;
    if (record == nullptr)
        return;
    // C_Finalize is code inside the library, so it has to run before dlclose. It is called only if
    // this record's C_Initialize did the initialising; otherwise another user of the module in
    // this process would lose its state.
    if (record->functions != nullptr && record->initialized_here)
        record->functions->C_Finalize(nullptr);
    if (record->handle != nullptr)
        dlclose(record->handle);
    delete record;
}

// A path names a regular file: the loader's open would wait for ever on a
// FIFO and read a device without end. A bare name goes through the loader's
// search of the system's library folders.
bool loadable_file(const char* module_file)
{
    if (std::strchr(module_file, '/') == nullptr)
        return true;
    struct stat info {};
    return ::stat(module_file, &info) == 0 && S_ISREG(info.st_mode);
}

// Stores the handle and each table as soon as it is obtained, so after a failure halfway the
// caller's discard_record still finds the handle to close.
bool bind_entry_points(pkcs11_module& module, const char* module_file)
{
    if (!loadable_file(module_file))
        return false;
    module.handle = dlopen(module_file, RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr)
        return false;
    auto get_function_list = reinterpret_cast<CK_C_GetFunctionList>(dlsym(module.handle, "C_GetFunctionList"));
    auto get_extension = reinterpret_cast<M_GetExtFunctionList_fn>(dlsym(module.handle, "M_GetExtFunctionList"));
    if (get_function_list == nullptr || get_extension == nullptr)
        return false;
    CK_FUNCTION_LIST_PTR functions = nullptr;
    if (get_function_list(&functions) != CKR_OK || functions == nullptr)
        return false;
    module.functions = functions;
    vendor_extension_table* extension = nullptr;
    if (get_extension(&extension) != CKR_OK || extension == nullptr)
        return false;
    module.extension = extension;
    return true;
}

} // namespace

pkcs11_module* ensure_module_record()
{
    if (g_owning == nullptr)
        g_owning = new (std::nothrow) pkcs11_module;
    return g_owning;
}

pkcs11_module* bound_module()
{
    if (g_current == nullptr || g_current->functions == nullptr || g_current->extension == nullptr)
        return nullptr;
    return g_current;
}

bool load_pkcs11_module(const char* module_file, uintptr_t a, uintptr_t b, uintptr_t c)
{
    g_current = g_owning;
    if (g_current == nullptr)
        return false;
    // A second load keeps the module already bound and ignores module_file, even if it names
    // another one.
    if (g_current->functions != nullptr)
        return true;
    if (module_file == nullptr || !bind_entry_points(*g_current, module_file)) {
        discard_record();
        return false;
    }
    if (a != 0 && b != 0 && g_current->extension->register_callbacks != nullptr)
        g_current->extension->register_callbacks(a, b, c);

    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV rv = g_current->functions->C_Initialize(&args);
    // An already initialised module counts as success, but initialized_here is then false and the
    // teardown leaves C_Finalize out.
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        discard_record();
        return false;
    }
    g_current->initialized_here = rv == CKR_OK;
    return true;
}

void unload_pkcs11_module()
{
    discard_record();
}

} // namespace keyhold
