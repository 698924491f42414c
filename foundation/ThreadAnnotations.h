#pragma once

// Which lock guards which state, said in code rather than only in a
// comment: clang's thread-safety analysis (-Wthread-safety, on in the clang
// builds) checks that state marked VELTA_GUARDED_BY(m) is used only with m
// held, and that a function marked VELTA_REQUIRES(m) is only called so. For
// other compilers the macros are empty.
#include <mutex>

#if defined(__clang__)
#define VELTA_CAPABILITY(x) __attribute__((capability(x)))
#define VELTA_SCOPED_CAPABILITY __attribute__((scoped_lockable))
#define VELTA_GUARDED_BY(x) __attribute__((guarded_by(x)))
#define VELTA_REQUIRES(...) __attribute__((requires_capability(__VA_ARGS__)))
#define VELTA_EXCLUDES(...) __attribute__((locks_excluded(__VA_ARGS__)))
#define VELTA_ACQUIRE(...) __attribute__((acquire_capability(__VA_ARGS__)))
#define VELTA_RELEASE(...) __attribute__((release_capability(__VA_ARGS__)))
#else
#define VELTA_CAPABILITY(x)
#define VELTA_SCOPED_CAPABILITY
#define VELTA_GUARDED_BY(x)
#define VELTA_REQUIRES(...)
#define VELTA_EXCLUDES(...)
#define VELTA_ACQUIRE(...)
#define VELTA_RELEASE(...)
#endif

// A std::mutex the analysis knows as a capability.
class VELTA_CAPABILITY("mutex") CAnnotatedMutex {
public:
    void lock() VELTA_ACQUIRE() { m_mutex.lock(); }
    void unlock() VELTA_RELEASE() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// Holds a CAnnotatedMutex for its scope.
class VELTA_SCOPED_CAPABILITY CAnnotatedLock {
public:
    explicit CAnnotatedLock(CAnnotatedMutex& mutex) VELTA_ACQUIRE(mutex)
        : m_mutex(mutex)
    {
        m_mutex.lock();
    }
    ~CAnnotatedLock() VELTA_RELEASE() { m_mutex.unlock(); }
    CAnnotatedLock(const CAnnotatedLock&) = delete;
    CAnnotatedLock& operator=(const CAnnotatedLock&) = delete;

private:
    CAnnotatedMutex& m_mutex;
};
