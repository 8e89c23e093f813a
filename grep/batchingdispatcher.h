#pragma once

#include <QAbstractEventDispatcher>
#include <QHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Event dispatcher for a thread that receives many small queued signals from
// busy threads, such as the search relay. Qt's dispatchers wake the receiving
// thread for almost every posted event while the senders are faster than
// that thread is woken, and the glib one writes to its wake-up descriptor for
// every event. This one, once woken after a wait, lets events gather for
// GatherTime and then delivers all of them in one pass, so a run of signals
// costs one wake-up and one system call instead of one each; the order of
// the events is kept. Timers are supported; socket notifiers are not.
//
// Thread notes: wakeUp() and interrupt() are called from any thread; all
// else runs on the dispatcher's own thread.
class BatchingEventDispatcher : public QAbstractEventDispatcher
{
    Q_OBJECT
public:
    static constexpr std::chrono::microseconds GatherTime{1000};

    explicit BatchingEventDispatcher(QObject *parent = nullptr);
    ~BatchingEventDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    bool hasPendingEvents() override;

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    void registerTimer(int timerId, int interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;
    void flush() override;

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        int interval = 0;
        Qt::TimerType type = Qt::CoarseTimer;
        QObject *object = nullptr;
        Clock::time_point due;
        quint64 serial = 0;            // tells a new registration from an old one of the same id
    };

    bool fireDueTimers();
    bool takeInterrupt();
    Clock::time_point nextDue() const;

    QHash<int, Timer> m_timers;            // own thread only
    int m_depth = 0;                       // nested processEvents() calls; own thread only
    int m_unwind = 0;                      // calls up to this depth return once unwaited; own thread only
    quint64 m_timerSerial = 0;             // own thread only
    std::atomic<bool> m_woken{false};      // set by wakeUp(), cleared before delivery
    std::atomic<int> m_interrupts{0};      // interrupt() calls not yet taken by a wait
    std::mutex m_lock;                     // with m_wait: sleeping for a wake-up
    std::condition_variable m_wait;
};
