#include "grep/batchingdispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <thread>

BatchingEventDispatcher::BatchingEventDispatcher(QObject *parent)
    : QAbstractEventDispatcher(parent)
{
}

BatchingEventDispatcher::~BatchingEventDispatcher() = default;

bool BatchingEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    // Calls nest when a slot runs a loop of its own or calls processEvents().
    struct Depth {
        int &depth;
        explicit Depth(int &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_depth);
    emit awake();
    // Cleared before delivery: an event posted from here on wakes the next wait.
    m_woken.store(false, std::memory_order_release);
    QCoreApplication::sendPostedEvents();
    const bool timers = !(flags & QEventLoop::X11ExcludeTimers);
    const bool handled = timers && fireDueTimers();

    // Only a call that would wait takes an interrupt, one each: a slot that
    // calls processEvents() or runs a loop of its own inside the thread's
    // loop must not use up the interrupt that ends the outer one.
    if (!(flags & QEventLoop::WaitForMoreEvents) || handled)
        return handled;
    // A nested call took interrupts meant for the loops around it too (quit()
    // interrupts once per loop, the innermost may take them all): the calls
    // around it return once without waiting, and each loop looks at its own
    // exit flag again.
    if (m_unwind >= m_depth) {
        m_unwind = m_depth - 1;
        return handled;
    }
    if (takeInterrupt()) {
        m_unwind = std::max(m_unwind, m_depth - 1);
        return handled;
    }

    emit aboutToBlock();
    bool interrupted = false;
    {
        std::unique_lock<std::mutex> locker(m_lock);
        const auto ready = [this] {
            return m_woken.load(std::memory_order_acquire)
                   || m_interrupts.load(std::memory_order_acquire) > 0;
        };
        if (m_timers.isEmpty() || !timers)
            m_wait.wait(locker, ready);
        else
            m_wait.wait_until(locker, nextDue(), ready);
        interrupted = takeInterrupt();
    }
    if (interrupted)
        m_unwind = std::max(m_unwind, m_depth - 1);
    // The first event of a run is seldom alone: wait for the rest of it.
    if (!interrupted && m_woken.load(std::memory_order_acquire))
        std::this_thread::sleep_for(GatherTime);
    emit awake();
    m_woken.store(false, std::memory_order_release);
    QCoreApplication::sendPostedEvents();
    if (timers)
        fireDueTimers();
    return true;
}

bool BatchingEventDispatcher::takeInterrupt()
{
    int n = m_interrupts.load(std::memory_order_acquire);
    while (n > 0) {
        if (m_interrupts.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

bool BatchingEventDispatcher::hasPendingEvents()
{
    return m_woken.load(std::memory_order_acquire);
}

void BatchingEventDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    qWarning("BatchingEventDispatcher: socket notifiers are not supported (socket %d)",
             int(notifier->socket()));
}

void BatchingEventDispatcher::unregisterSocketNotifier(QSocketNotifier *)
{
}

void BatchingEventDispatcher::registerTimer(int timerId, int interval, Qt::TimerType timerType,
                                            QObject *object)
{
    Timer t;
    t.interval = std::max(interval, 0);
    t.type = timerType;
    t.object = object;
    t.due = Clock::now() + std::chrono::milliseconds(t.interval);
    t.serial = ++m_timerSerial;
    m_timers.insert(timerId, t);
}

bool BatchingEventDispatcher::unregisterTimer(int timerId)
{
    return m_timers.remove(timerId) > 0;
}

bool BatchingEventDispatcher::unregisterTimers(QObject *object)
{
    bool any = false;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->object == object) {
            it = m_timers.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> BatchingEventDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> list;
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) {
        if (it->object == object)
            list.append(TimerInfo(it.key(), it->interval, it->type));
    }
    return list;
}

int BatchingEventDispatcher::remainingTime(int timerId)
{
    const auto it = m_timers.constFind(timerId);
    if (it == m_timers.cend())
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->due - Clock::now());
    return int(std::max<qint64>(left.count(), 0));
}

void BatchingEventDispatcher::wakeUp()
{
    if (m_woken.exchange(true, std::memory_order_acq_rel))
        return;   // already woken and not yet delivered: nothing to signal
    // Taking the lock orders this with a waiter between its test and its sleep.
    { std::lock_guard<std::mutex> locker(m_lock); }
    m_wait.notify_one();
}

void BatchingEventDispatcher::interrupt()
{
    m_interrupts.fetch_add(1, std::memory_order_acq_rel);
    { std::lock_guard<std::mutex> locker(m_lock); }
    m_wait.notify_one();
}

void BatchingEventDispatcher::flush()
{
}

bool BatchingEventDispatcher::fireDueTimers()
{
    if (m_timers.isEmpty())
        return false;
    const Clock::time_point now = Clock::now();
    QVector<QPair<int, quint64>> due;   // id and registration
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->due <= now) {
            due.append(qMakePair(it.key(), it->serial));
            // Next due one interval on, or from now when it fell behind; a
            // zero timer stays due and fires again on the next pass.
            it->due += std::chrono::milliseconds(it->interval);
            if (it->due < now && it->interval > 0)
                it->due = now + std::chrono::milliseconds(it->interval);
        }
    }
    // A timer event may stop or start timers: each is looked up again, and a
    // timer started meanwhile under a freed id is not the one that was due.
    for (const auto &d : qAsConst(due)) {
        const auto it = m_timers.constFind(d.first);
        if (it == m_timers.cend() || it->serial != d.second)
            continue;
        QTimerEvent event(d.first);
        QCoreApplication::sendEvent(it->object, &event);
    }
    return !due.isEmpty();
}

BatchingEventDispatcher::Clock::time_point BatchingEventDispatcher::nextDue() const
{
    Clock::time_point next = Clock::time_point::max();
    for (const Timer &t : m_timers)
        next = std::min(next, t.due);
    return next;
}
