#pragma once

#include "grep/tsanannotate.h"
#include "platform/platform.h"

#include <QMutex>
#include <QSemaphore>

// Small helpers the engine's stages share (one translation unit each).
namespace EngineSync {


// Gives up the processor after every 64th file of a stage: a system call per
// file costs more than it helps.
inline void pace()
{
    static thread_local unsigned count = 0;
    if ((++count & 63) == 0)
        Platform::yieldThread();
}

inline void drain(QSemaphore &sem)
{
    int n;
    while ((n = sem.available()) > 0) {
        if (sem.tryAcquire(n))
            tsanAcquire(&sem);
    }
}

// Locker that also marks the lock for ThreadSanitizer.
class Locker
{
public:
    explicit Locker(QMutex *mutex) : m_mutex(mutex)
    {
        m_mutex->lock();
        tsanAcquire(m_mutex);
    }
    ~Locker()
    {
        tsanRelease(m_mutex);
        m_mutex->unlock();
    }
    Locker(const Locker &) = delete;
    Locker &operator=(const Locker &) = delete;

private:
    QMutex *m_mutex;
};

inline void post(QSemaphore &sem, int n = 1)
{
    tsanRelease(&sem);
    sem.release(n);
}

inline void take(QSemaphore &sem)
{
    sem.acquire();
    tsanAcquire(&sem);
}


} // namespace EngineSync
