#pragma once

// ThreadSanitizer cannot see inside the toolkit's futex-based mutexes,
// semaphores and thread pool, so without these marks it reports every queue
// access as a race. They tell it where those primitives synchronise and
// compile to nothing in ordinary builds.
#if defined(__SANITIZE_THREAD__)
#define TORBALO_TSAN_ACTIVE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TORBALO_TSAN_ACTIVE 1
#endif
#endif

#ifdef TORBALO_TSAN_ACTIVE
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
inline void tsanAcquire(const void *p) { __tsan_acquire(const_cast<void *>(p)); }
inline void tsanRelease(const void *p) { __tsan_release(const_cast<void *>(p)); }
#else
inline void tsanAcquire(const void *) {}
inline void tsanRelease(const void *) {}
#endif
