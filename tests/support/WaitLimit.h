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

#include <chrono>
#include <thread>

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

// The same for a std::chrono limit.
template <typename Rep, typename Period>
constexpr std::chrono::duration<Rep, Period> waitLimit(std::chrono::duration<Rep, Period> limit)
{
    return limit * kWaitScale;
}

// Polls the condition until it holds or the limit (scaled as above) has
// passed, for code with no Qt event loop to wait in; whether it holds.
template <typename Condition>
bool pollUntil(Condition condition, int limitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitLimitMs(limitMs));
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace velta_test
