#include "grep/boundedqueue.h"

#include <QThread>
#include <QVector>
#include <QtTest>

#include <atomic>
#include <memory>

using Queue = BoundedQueue<int>;
Q_DECLARE_METATYPE(Queue::Pop)

class tst_BoundedQueue : public QObject
{
    Q_OBJECT
private slots:
    void endingRule_data();
    void endingRule();
    void everyItemOnceAcrossThreads_data();
    void everyItemOnceAcrossThreads();
    void fullQueueWaitsUntilHalfFree();
    void abortWakesBothSides();
};

// What pop() gives for each state of a queue: an item while there is one
// (also after close), Closed only when closed and empty, Aborted at once
// however many items are left; and the end is handed on to the next pop.
void tst_BoundedQueue::endingRule_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("aborted");
    QTest::addColumn<QVector<Queue::Pop>>("pops");
    using P = Queue::Pop;
    QTest::newRow("open-empty") << 0 << false << false << QVector<P>{P::TimedOut};
    QTest::newRow("open-two") << 2 << false << false << QVector<P>{P::Item, P::Item, P::TimedOut};
    QTest::newRow("closed-empty") << 0 << true << false << QVector<P>{P::Closed, P::Closed};
    QTest::newRow("closed-two") << 2 << true << false << QVector<P>{P::Item, P::Item, P::Closed, P::Closed};
    QTest::newRow("aborted-two") << 2 << false << true << QVector<P>{P::Aborted, P::Aborted};
    QTest::newRow("closed-aborted") << 1 << true << true << QVector<P>{P::Aborted, P::Aborted};
}

void tst_BoundedQueue::endingRule()
{
    QFETCH(int, items);
    QFETCH(bool, closed);
    QFETCH(bool, aborted);
    QFETCH(QVector<Queue::Pop>, pops);
    Queue q(4);
    for (int i = 0; i < items; ++i)
        QVERIFY(q.push(i));
    if (closed)
        q.close();
    if (aborted)
        q.abort();
    int expect = 0;
    for (Queue::Pop want : qAsConst(pops)) {
        int got = -1;
        QCOMPARE(q.pop(got, 0), want);
        if (want == Queue::Pop::Item)
            QCOMPARE(got, expect++);   // first in, first out
    }
    QCOMPARE(q.push(9), !aborted);
    q.reset();
    int got = -1;
    QCOMPARE(q.pop(got, 0), Queue::Pop::TimedOut);
}

// Producers and consumers on threads: each item is taken exactly once and
// every consumer ends after close, with the queue full most of the time.
void tst_BoundedQueue::everyItemOnceAcrossThreads_data()
{
    QTest::addColumn<int>("producers");
    QTest::addColumn<int>("consumers");
    QTest::addColumn<int>("limit");
    QTest::newRow("1x1-tight") << 1 << 1 << 1;
    QTest::newRow("1x2") << 1 << 2 << 64;
    QTest::newRow("3x2-tight") << 3 << 2 << 2;
}

void tst_BoundedQueue::everyItemOnceAcrossThreads()
{
    QFETCH(int, producers);
    QFETCH(int, consumers);
    QFETCH(int, limit);
    const int perProducer = 20000;
    Queue q(limit);
    const int total = producers * perProducer;
    std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[size_t(total)]());
    std::atomic<int> ended{0};
    QVector<QThread *> threads;
    for (int c = 0; c < consumers; ++c) {
        threads << QThread::create([&] {
            int item;
            while (q.pop(item) == Queue::Pop::Item)
                seen[item].fetch_add(1);
            ended.fetch_add(1);
        });
    }
    QVector<QThread *> producing;
    for (int p = 0; p < producers; ++p) {
        producing << QThread::create([&, p] {
            for (int i = 0; i < perProducer; ++i)
                q.push(p * perProducer + i, 1);
        });
    }
    for (QThread *t : threads + producing)
        t->start();
    for (QThread *t : qAsConst(producing))
        QVERIFY(t->wait(30000));
    q.close();
    for (QThread *t : qAsConst(threads))
        QVERIFY(t->wait(30000));
    QCOMPARE(ended.load(), consumers);
    for (int i = 0; i < total; ++i)
        QCOMPARE(seen[i].load(), 1);
    qDeleteAll(threads + producing);
}

// A producer of a full queue sleeps until half is free, not one item later;
// an empty queue takes an item of any cost.
void tst_BoundedQueue::fullQueueWaitsUntilHalfFree()
{
    Queue q(4, 100);
    QVERIFY(q.push(0, 1000));   // alone it fits, however costly
    int item;
    QCOMPARE(q.pop(item, 0), Queue::Pop::Item);
    for (int i = 0; i < 4; ++i)
        QVERIFY(q.push(i));
    std::atomic<bool> pushed{false};
    QThread *producer = QThread::create([&] {
        q.push(4);
        pushed = true;
    });
    producer->start();
    QTest::qWait(50);
    QVERIFY(!pushed);
    QCOMPARE(q.pop(item, 0), Queue::Pop::Item);
    QTest::qWait(50);
    QVERIFY(!pushed);   // three left: not yet half free
    QCOMPARE(q.pop(item, 0), Queue::Pop::Item);
    QVERIFY(producer->wait(5000));
    QVERIFY(pushed);
    delete producer;
}

void tst_BoundedQueue::abortWakesBothSides()
{
    Queue full(1);
    QVERIFY(full.push(1));
    Queue empty(1);
    std::atomic<int> results{0};
    QThread *producer = QThread::create([&] {
        if (!full.push(2))
            results.fetch_add(1);
    });
    QVector<QThread *> consumers;
    for (int i = 0; i < 2; ++i) {
        consumers << QThread::create([&] {
            int item;
            if (empty.pop(item) == Queue::Pop::Aborted)
                results.fetch_add(1);
        });
    }
    producer->start();
    for (QThread *t : qAsConst(consumers))
        t->start();
    QTest::qWait(50);
    full.abort();
    empty.abort();
    QVERIFY(producer->wait(5000));
    for (QThread *t : qAsConst(consumers))
        QVERIFY(t->wait(5000));
    QCOMPARE(results.load(), 3);
    delete producer;
    qDeleteAll(consumers);
}

QTEST_GUILESS_MAIN(tst_BoundedQueue)
#include "tst_boundedqueue.moc"
