#pragma once

// The race checker (clang's ThreadSanitizer, tools/tsan.sh) sees the locks and
// atomics of this program, but not those inside Qt, which is not built for
// it: an object one thread makes and hands to another through Qt's event
// queue looks to it as if both touched it at once. handOff() before the
// hand-off and takeOver() where the other thread receives it tell the checker
// that the one comes before the other. Both do nothing in other builds.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELTA_RACE_CHECK 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VELTA_RACE_CHECK 1
#endif

#ifdef VELTA_RACE_CHECK
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace RaceCheck {

inline void handOff(const void* object)
{
#ifdef VELTA_RACE_CHECK
    __tsan_release(const_cast<void*>(object));
#else
    (void)object;
#endif
}

inline void takeOver(const void* object)
{
#ifdef VELTA_RACE_CHECK
    __tsan_acquire(const_cast<void*>(object));
#else
    (void)object;
#endif
}

} // namespace RaceCheck
