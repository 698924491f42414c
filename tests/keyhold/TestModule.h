// Test controls of keyhold_test_module, the stand-in vendor PKCS#11 module.
// Tests dlopen the module themselves (the same instance Keyhold loads) and
// reach these through dlsym.
#pragma once

#include <cstdint>

extern "C" {
// Switches and counters by name; see TestModule.cpp for the names.
typedef void (*keyhold_test_module_set_fn)(const char* key, long value);
typedef long (*keyhold_test_module_get_fn)(const char* key);
// Places every object whose CKA_ID equals id into the container, as the
// vendor's personalisation tool would for objects written by standard tools.
typedef void (*keyhold_test_module_bind_fn)(const char* container, uint32_t key_spec, const unsigned char* id,
                                            unsigned long id_length);
// Forgets containers, bindings, switches and counters.
typedef void (*keyhold_test_module_reset_fn)(void);
}
