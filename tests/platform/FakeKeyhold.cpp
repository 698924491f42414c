// A stand-in for the token library with the six reading functions, whose
// answers a test scripts through fake_keyhold_script() and whose calls it
// reads back through fake_keyhold_calls(). The test loads it by path, as the
// reading does, so both see the same copy.

#include "tests/platform/FakeKeyhold.h"

#include <algorithm>
#include <cstring>

namespace {

// Answers the token library's C calls from one global script and records what was asked. A test
// hands over the script first, which also clears the record, then lets the calls come in and reads
// the record through a pointer to the live global. The script struct is copied, but its names and
// certificate bytes are only pointed to, so the test must keep them alive while calls are made.
FakeKeyholdScript g_script;
FakeKeyholdCalls g_calls;

} // namespace

extern "C" {

__attribute__((visibility("default"))) void fake_keyhold_script(const FakeKeyholdScript* script)
{
    g_script = *script;
    g_calls = FakeKeyholdCalls();
}

__attribute__((visibility("default"))) const FakeKeyholdCalls* fake_keyhold_calls()
{
    return &g_calls;
}

__attribute__((visibility("default"))) int32_t init_pkcs11(const char*)
{
    ++g_calls.init;
    return g_script.initResult;
}

__attribute__((visibility("default"))) int32_t uninit_pkcs11(void)
{
    ++g_calls.uninit;
    return 0;
}

__attribute__((visibility("default"))) int32_t token_find(uint32_t* slot_ids, uint32_t* count)
{
    g_calls.findCapacity = *count;
    if (g_script.findResult != 0)
        return g_script.findResult;
    // Too little room writes no slot id and reports the number needed: 3 tokens with room for 1
    // set *count to 3 and return 1.
    if (g_script.tokens > *count) {
        *count = g_script.tokens;
        return 1;
    }
    for (uint32_t i = 0; i < g_script.tokens; ++i)
        slot_ids[i] = g_script.firstSlotId + i;
    *count = g_script.tokens;
    return 0;
}

__attribute__((visibility("default"))) int32_t token_connect(int32_t token_index)
{
    g_calls.lastToken = token_index;
    return g_script.connectResult;
}

__attribute__((visibility("default"))) int32_t container_load_all(int32_t token_index, char* buffer, uint32_t* length)
{
    g_calls.lastToken = std::max(g_calls.lastToken, token_index);
    if (g_script.loadResult != 0)
        return g_script.loadResult;
    const uint32_t size = std::min<uint32_t>(g_script.namesLength, *length);
    std::memcpy(buffer, g_script.names, size);
    *length = size;
    return 0;
}

__attribute__((visibility("default"))) int32_t container_get_cert(int32_t token_index, const char* container,
                                                                  uint32_t key_spec, unsigned char* buffer,
                                                                  uint32_t* length)
{
    g_calls.lastToken = std::max(g_calls.lastToken, token_index);
    // Counted before the lookup, so a failed call counts too: a try with a short buffer and its
    // repeat add 2.
    ++g_calls.certificateReads;
    for (const FakeKeyholdCertificate& certificate : g_script.certificates) {
        // Unfilled entries of the array have a null container, which must be ruled out before
        // strcmp. A key_spec other than 2 matches no entry and ends in 1.
        if (!certificate.container || std::strcmp(certificate.container, container) != 0 || key_spec != 2)
            continue;
        if (*length < certificate.length) {
            *length = certificate.length;
            return 3;
        }
        std::memcpy(buffer, certificate.der, certificate.length);
        *length = certificate.length;
        return 0;
    }
    return 1;
}

} // extern "C"
