#pragma once

// The limit of a wait for state in this build. Code under AddressSanitizer
// runs several times slower, and the sanitizer pass may meet a busy
// machine: its waits may last three times as long. A wait still ends as
// soon as what it waits for has come; only a failing one takes longer.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTA_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELTA_TEST_UNDER_ASAN 1
#endif

namespace velta_test {

#ifdef VELTA_TEST_UNDER_ASAN
constexpr int kWaitScale = 3;
#else
constexpr int kWaitScale = 1;
#endif

constexpr int waitLimitMs(int ms)
{
    return ms * kWaitScale;
}

} // namespace velta_test
