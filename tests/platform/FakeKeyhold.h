// The script and the call record of the stand-in token library.
#pragma once

#include <stdint.h>

struct FakeKeyholdCertificate
{
    const char* container = nullptr;
    const unsigned char* der = nullptr;
    uint32_t length = 0;
};

struct FakeKeyholdScript
{
    int32_t initResult = 0;
    int32_t findResult = 0;
    uint32_t tokens = 1;
    // The slot id of the first token; the reading must still use row 0.
    uint32_t firstSlotId = 0;
    int32_t connectResult = 0;
    int32_t loadResult = 0;
    // The container names as the library writes them (NUL-ended names).
    const char* names = nullptr;
    uint32_t namesLength = 0;
    FakeKeyholdCertificate certificates[4];
};

struct FakeKeyholdCalls
{
    int init = 0;
    int uninit = 0;
    uint32_t findCapacity = 0;
    // The highest token row any call named; -1 before any.
    int32_t lastToken = -1;
    int certificateReads = 0;
};

extern "C" {
typedef void (*fake_keyhold_script_fn)(const FakeKeyholdScript*);
typedef const FakeKeyholdCalls* (*fake_keyhold_calls_fn)();
}
