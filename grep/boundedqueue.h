#pragma once

#include "grep/enginesync.h"
#include "grep/tsanannotate.h"

#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>

#include <deque>
#include <utility>
#include <vector>

// A first-in first-out queue between two stages of the engine. A mutex
// guards the items and a semaphore counts them, so a consumer sleeps until
// there is something to look at. A producer waits while the queue is full
// (by item count or by cost, e.g. bytes held); an empty queue takes any
// item, however costly. When full, a producer sleeps until half is free, so
// it produces a run per wake-up rather than one item.
//
// Ending: close() says no item will follow; consumers take what is left and
// then get Closed. abort() ends both sides at once: pop() gives Aborted and
// push() drops its item. Either way a consumer that ends hands a permit on,
// so every consumer still waiting wakes and ends too.
template <typename T>
class BoundedQueue
{
public:
    enum class Pop { Item, TimedOut, Closed, Aborted };

    // 0: no limit.
    explicit BoundedQueue(int countLimit = 0, qint64 costLimit = 0)
        : m_countLimit(countLimit), m_costLimit(costLimit)
    {
    }

    // Empties the queue and opens it again; no thread may use it meanwhile.
    void reset()
    {
        EngineSync::Locker locker(&m_lock);
        m_items.clear();
        m_cost = 0;
        m_closed = false;
        m_aborted = false;
        EngineSync::drain(m_count);
    }

    // False when the queue was aborted; the item is then dropped.
    bool push(T item, qint64 cost = 0)
    {
        {
            EngineSync::Locker locker(&m_lock);
            waitForRoom(1, cost);
            if (m_aborted)
                return false;
            m_cost += cost;
            m_items.emplace_back(std::move(item), cost);
        }
        EngineSync::post(m_count);
        return true;
    }

    // Several items of cost 0 at once, with one wait and one release.
    template <typename Range>
    bool pushAll(const Range &items)
    {
        const int n = int(items.size());
        if (n == 0)
            return !isAborted();
        {
            EngineSync::Locker locker(&m_lock);
            waitForRoom(n, 0);
            if (m_aborted)
                return false;
            for (const auto &item : items)
                m_items.emplace_back(item, 0);
        }
        EngineSync::post(m_count, n);
        return true;
    }

    // Several items with their costs, in order, with one wait and one
    // release; items is emptied. False when the queue was aborted.
    bool pushBatch(std::vector<std::pair<T, qint64>> &items)
    {
        const int n = int(items.size());
        if (n == 0)
            return !isAborted();
        qint64 cost = 0;
        for (const auto &item : items)
            cost += item.second;
        {
            EngineSync::Locker locker(&m_lock);
            waitForRoom(n, cost);
            if (m_aborted) {
                items.clear();
                return false;
            }
            m_cost += cost;
            for (auto &item : items)
                m_items.emplace_back(std::move(item));
        }
        items.clear();
        EngineSync::post(m_count, n);
        return true;
    }

    // Waits up to timeoutMs (forever when negative) for an item or the end.
    Pop pop(T &out, int timeoutMs = -1)
    {
        for (;;) {
            if (timeoutMs < 0)
                m_count.acquire();
            else if (!m_count.tryAcquire(1, timeoutMs))
                return Pop::TimedOut;
            tsanAcquire(&m_count);
            EngineSync::Locker locker(&m_lock);
            if (m_aborted) {
                EngineSync::post(m_count);   // the next waiting consumer ends too
                return Pop::Aborted;
            }
            if (m_items.empty()) {
                if (m_closed) {
                    EngineSync::post(m_count);
                    return Pop::Closed;
                }
                continue;   // not possible with this queue's own permits; wait again
            }
            out = std::move(m_items.front().first);
            m_cost -= m_items.front().second;
            m_items.pop_front();
            if (m_producersWaiting > 0
                && (m_items.empty()
                    || ((m_costLimit == 0 || m_cost <= m_costLimit / 2)
                        && (m_countLimit == 0 || int(m_items.size()) <= m_countLimit / 2))))
                m_space.wakeAll();
            return Pop::Item;
        }
    }

    void close()
    {
        {
            EngineSync::Locker locker(&m_lock);
            if (m_closed)
                return;
            m_closed = true;
        }
        EngineSync::post(m_count);
    }

    void abort()
    {
        {
            EngineSync::Locker locker(&m_lock);
            if (m_aborted)
                return;
            m_aborted = true;
            m_space.wakeAll();
        }
        EngineSync::post(m_count);
    }

    // No item will come any more: aborted, or closed and empty.
    bool isDone() const
    {
        EngineSync::Locker locker(&m_lock);
        return m_aborted || (m_closed && m_items.empty());
    }
    bool isAborted() const
    {
        EngineSync::Locker locker(&m_lock);
        return m_aborted;
    }
    int size() const
    {
        EngineSync::Locker locker(&m_lock);
        return int(m_items.size());
    }
    // An unsynchronised read for a trace line.
    int permits() const { return m_count.available(); }

private:
    // With m_lock held.
    void waitForRoom(int n, qint64 cost)
    {
        while (!m_aborted && !m_items.empty()
               && ((m_countLimit > 0 && int(m_items.size()) + n > m_countLimit)
                   || (m_costLimit > 0 && m_cost + cost > m_costLimit))) {
            ++m_producersWaiting;
            tsanRelease(&m_lock);
            m_space.wait(&m_lock);
            tsanAcquire(&m_lock);
            --m_producersWaiting;
        }
    }

    const int m_countLimit;
    const qint64 m_costLimit;
    mutable QMutex m_lock;
    QSemaphore m_count;                           // one permit per item, plus the end's
    QWaitCondition m_space;                       // with m_lock: producers wait for room
    std::deque<std::pair<T, qint64>> m_items;     // guarded by m_lock
    qint64 m_cost = 0;                            // guarded by m_lock
    int m_producersWaiting = 0;                   // guarded by m_lock
    bool m_closed = false;                        // guarded by m_lock
    bool m_aborted = false;                       // guarded by m_lock
};
