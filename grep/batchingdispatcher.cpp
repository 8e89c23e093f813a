#include "grep/batchingdispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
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
    emit awake();
    // Cleared before delivery: an event posted from here on wakes the next wait.
    m_woken.store(false, std::memory_order_release);
    QCoreApplication::sendPostedEvents();
    const bool timers = !(flags & QEventLoop::X11ExcludeTimers);
    const bool handled = timers && fireDueTimers();

    // An interrupt is kept until a call sees it, so that one made while no
    // call was waiting still ends the next wait.
    if (m_interrupted.exchange(false, std::memory_order_acq_rel)
        || !(flags & QEventLoop::WaitForMoreEvents) || handled)
        return handled;

    emit aboutToBlock();
    bool interrupted = false;
    {
        std::unique_lock<std::mutex> locker(m_lock);
        const auto ready = [this] {
            return m_woken.load(std::memory_order_acquire)
                   || m_interrupted.load(std::memory_order_acquire);
        };
        if (m_timers.isEmpty() || !timers)
            m_wait.wait(locker, ready);
        else
            m_wait.wait_until(locker, nextDue(), ready);
        interrupted = m_interrupted.exchange(false, std::memory_order_acq_rel);
    }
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
    m_interrupted.store(true, std::memory_order_release);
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
    QVector<int> due;
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->due <= now) {
            due.append(it.key());
            // Next due one interval on, or from now when it fell behind.
            it->due += std::chrono::milliseconds(std::max(it->interval, 1));
            if (it->due < now)
                it->due = now + std::chrono::milliseconds(it->interval);
        }
    }
    // A timer event may stop or start timers: each is looked up again.
    for (int id : qAsConst(due)) {
        const auto it = m_timers.constFind(id);
        if (it == m_timers.cend())
            continue;
        QTimerEvent event(id);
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
