// The relay thread's event dispatcher: queued signals, timers, deferred
// deletion and ending the thread.
#include "grep/batchingdispatcher.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {

constexpr int kTimeout = 10000;

class Sender : public QObject
{
    Q_OBJECT
signals:
    void item(int source, int n);
};

// Lives on the dispatcher's thread; records what arrives there.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QVector<int> last{-1, -1};
    std::atomic<int> received{0};
    std::atomic<int> outOfOrder{0};
    std::atomic<bool> wrongThread{false};
public slots:
    void onItem(int source, int n)
    {
        if (QThread::currentThread() != thread())
            wrongThread = true;
        if (n != last[source] + 1)
            ++outOfOrder;
        last[source] = n;
        ++received;
    }
};

struct DispatcherThread {
    QThread thread;
    QObject context;   // runs functors on the thread
    DispatcherThread()
    {
        thread.setEventDispatcher(new BatchingEventDispatcher);
        thread.start();
        context.moveToThread(&thread);
    }
    ~DispatcherThread()
    {
        thread.quit();
        thread.wait();
    }
};

} // namespace

class tst_Dispatcher : public QObject
{
    Q_OBJECT
private slots:
    void queuedSignalsAllArriveInOrder();
    void timers();
    void timerStartedUnderFreedId();
    void deleteLater();
    void quitEndsNestedLoops_data();
    void quitEndsNestedLoops();
    void quitWhileIdle();
};

// Two threads flood the relay; every signal arrives, on its thread, in each
// sender's order, and the thread still ends when asked.
void tst_Dispatcher::queuedSignalsAllArriveInOrder()
{
    DispatcherThread t;
    Receiver receiver;
    receiver.moveToThread(&t.thread);
    constexpr int kCount = 20000;
    auto flood = [&](int source) {
        Sender sender;
        connect(&sender, &Sender::item, &receiver, &Receiver::onItem, Qt::QueuedConnection);
        for (int n = 0; n < kCount; ++n) {
            emit sender.item(source, n);
            if (n % 5000 == 0)
                QThread::msleep(5);   // let the receiver fall asleep in between
        }
    };
    QScopedPointer<QThread> other(QThread::create(flood, 1));
    other->start();
    flood(0);
    QVERIFY(other->wait(kTimeout));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.received.load(), 2 * kCount, kTimeout);
    QCOMPARE(receiver.outOfOrder.load(), 0);
    QVERIFY(!receiver.wrongThread);
    t.thread.quit();
    QVERIFY(t.thread.wait(kTimeout));
}

void tst_Dispatcher::timers()
{
    DispatcherThread t;
    std::atomic<int> ticks{0};
    std::atomic<int> singleShots{0};
    std::atomic<int> remaining{-2};
    QTimer *timer = nullptr;
    QMetaObject::invokeMethod(&t.context, [&] {
        timer = new QTimer;
        connect(timer, &QTimer::timeout, timer, [&] {
            if (++ticks == 3)
                timer->stop();
        });
        timer->start(10);
        QTimer::singleShot(30, [&] { ++singleShots; });
        QTimer *longOne = new QTimer(timer);
        longOne->start(60000);
        remaining = longOne->remainingTime();
    });
    QTRY_COMPARE_WITH_TIMEOUT(ticks.load(), 3, kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(singleShots.load(), 1, kTimeout);
    QVERIFY2(remaining > 50000 && remaining <= 60000, qPrintable(QString::number(remaining)));
    QTest::qWait(50);
    QCOMPARE(ticks.load(), 3);   // stopped timers stay stopped
    QMetaObject::invokeMethod(&t.context, [&] { delete timer; },
                              Qt::BlockingQueuedConnection);
}

// Two timers fall due together; whichever fires first stops the other and
// starts a third, which may get the freed id. It must wait its own interval.
void tst_Dispatcher::timerStartedUnderFreedId()
{
    DispatcherThread t;
    std::atomic<qint64> thirdAfter{-1};
    QMetaObject::invokeMethod(&t.context, [&] {
        auto *a = new QTimer(&t.context);
        auto *b = new QTimer(&t.context);
        auto *third = new QTimer(&t.context);
        auto *clock = new QElapsedTimer;
        third->setSingleShot(true);
        connect(third, &QTimer::timeout, third, [&thirdAfter, clock] {
            thirdAfter = clock->elapsed();
            delete clock;
        });
        auto first = [a, b, third, clock] {
            a->stop();
            b->stop();
            clock->start();
            third->start(300);
        };
        connect(a, &QTimer::timeout, a, first);
        connect(b, &QTimer::timeout, b, first);
        a->start(20);
        b->start(20);
        QThread::msleep(40);   // both are due when the loop looks
    });
    QTRY_VERIFY_WITH_TIMEOUT(thirdAfter >= 0, kTimeout);
    QVERIFY2(thirdAfter >= 250, qPrintable(QString::number(thirdAfter)));
}

void tst_Dispatcher::deleteLater()
{
    DispatcherThread t;
    auto *object = new QObject;
    QPointer<QObject> watch(object);
    object->moveToThread(&t.thread);
    object->deleteLater();
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), kTimeout);
}

void tst_Dispatcher::quitEndsNestedLoops_data()
{
    QTest::addColumn<bool>("nestedLoop");
    QTest::newRow("loop-in-slot") << true;
    QTest::newRow("processEvents-in-slot") << false;
}

// A slot on the thread runs a loop of its own, or calls processEvents(), when
// quit() arrives: the inner call must not use up what ends the outer loop.
void tst_Dispatcher::quitEndsNestedLoops()
{
    QFETCH(bool, nestedLoop);
    // Repeated: quit() interrupts once per loop, and the inner loop could take
    // both interrupts between the two, leaving the outer one waiting forever
    // (a few runs in a hundred on a busy machine).
    for (int round = 0; round < 20; ++round) {
        DispatcherThread t;
        QMetaObject::invokeMethod(&t.context, [nestedLoop] {
            if (nestedLoop) {
                QEventLoop inner;
                inner.exec();
            } else {
                QThread::msleep(100);   // quit() arrives meanwhile
                QCoreApplication::processEvents();
            }
        });
        QThread::msleep(round % 4 == 0 ? 0 : 20);
        t.thread.quit();
        QVERIFY2(t.thread.wait(3000), qPrintable(QString::number(round)));
    }
}

void tst_Dispatcher::quitWhileIdle()
{
    DispatcherThread t;
    QTest::qWait(20);   // asleep, nothing posted
    QElapsedTimer clock;
    clock.start();
    t.thread.quit();
    QVERIFY(t.thread.wait(kTimeout));
    QVERIFY(clock.elapsed() < kTimeout);
}

QTEST_GUILESS_MAIN(tst_Dispatcher)
#include "tst_dispatcher.moc"
