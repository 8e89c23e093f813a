#include "grep/pendinglines.h"
#include "grep/searchrequest.h"
#include "grep/signalspool.h"
#include "grep/textencoding.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// The relay between the engine and its reader, run on its own thread as the
// window and torbalo-grep run it.
class tst_Spool : public QObject
{
    Q_OBJECT

    struct Relay {
        SignalSpool *spool = new SignalSpool(nullptr);
        QThread thread;
        Relay()
        {
            thread.start();
            spool->moveToThread(&thread);
        }
        ~Relay()
        {
            if (spool)
                spool->abortScan();
            thread.quit();
            thread.wait();
            delete spool;
        }
        bool scan(const SearchRequest &r)
        {
            return QMetaObject::invokeMethod(spool, "scan", Qt::QueuedConnection, Q_ARG(SearchRequest, r));
        }
    };

    static SearchRequest request(const QString &pathmask)
    {
        SearchRequest r;
        r.pathmask = pathmask;
        r.searchlist = QStringList{QStringLiteral("hit")};
        r.replacelist = QStringList{QString()};
        r.options.sizeLimitBytes = 64 * 1024 * 1024;
        return r;
    }

    QTemporaryDir m_dir;
    QString m_manyHits;   // one file with kHitLines hit lines

    static constexpr int kHitLines = 20000;

private slots:
    void initTestCase()
    {
        TextEncoding::initJapaneseCodecs();
        qRegisterMetaType<SearchRequest>("SearchRequest");
        qRegisterMetaType<QVector<int>>("QVector<int>");
        m_manyHits = m_dir.filePath(QStringLiteral("many.txt"));
        QFile f(m_manyHits);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < kHitLines; ++i)
            f.write("a hit line\n");
    }

    // Memory grew with the number of hits: the relay buffered every line
    // however slowly its reader took them. With a limit, the searcher waits.
    void slowReaderBoundsTheBuffer()
    {
        Relay relay;
        const int limit = 100;
        relay.spool->setResultLimit(limit);
        QVERIFY(relay.scan(request(m_manyHits)));
        int taken = 0;
        int most = 0;
        QVector<QString> out;
        while (!relay.spool->isFinished() || relay.spool->pendingCount() > 0) {
            most = qMax(most, relay.spool->pendingCount());
            out.clear();
            taken += relay.spool->waitForResults(out, 37, 50);
            QThread::usleep(200);
        }
        QVERIFY2(most <= limit, qPrintable(QString::number(most)));
        QCOMPARE(taken, kHitLines + 1);   // the file line and every hit
        QCOMPARE(relay.spool->hitLineCount(), kHitLines);
        QVERIFY(!relay.spool->wasAborted());
        QCOMPARE(relay.spool->finalCounts(), QVector<int>{kHitLines});
    }

    // A searcher waiting for room must not keep an abort from ending the search.
    void abortWhileTheBufferIsFull()
    {
        Relay relay;
        relay.spool->setResultLimit(10);
        QSignalSpy finished(relay.spool, &SignalSpool::finished);
        QVERIFY(relay.scan(request(m_manyHits)));
        QVERIFY(QTest::qWaitFor([&] { return relay.spool->pendingCount() >= 10; }, 20000));
        relay.spool->abortScan();
        // Not finished.wait(): the signal may come before the wait starts.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 20000);
        QVERIFY(finished.at(0).at(0).toBool());
    }

    // Nobody reads: destroying the relay still ends the engine (no hang).
    void destroyWhileTheBufferIsFull()
    {
        auto relay = std::make_unique<Relay>();
        relay->spool->setResultLimit(10);
        QVERIFY(relay->scan(request(m_manyHits)));
        QVERIFY(QTest::qWaitFor([&] { return relay->spool->pendingCount() >= 10; }, 20000));
        relay->thread.quit();
        relay->thread.wait();
        delete relay->spool;   // what the owner does after ending the thread
        relay->spool = nullptr;
        relay.reset();
    }

    // Lines held compactly come out in order and formatted, short and long
    // ones alike, also when taken a few at a time.
    void pendingLinesKeepOrder()
    {
        PendingLines a, staged;
        const QString longLine(PendingLines::LongLine + 10, QLatin1Char('x'));
        a.add(QStringLiteral("/f.txt"), 0, 0, -1);
        a.add(QStringLiteral("one"), 3, 1, int(ReportKind::Hit));
        staged.add(QString(longLine), 4, 0, int(ReportKind::Hit));
        staged.add(QStringLiteral("ONE"), 4, 0, int(ReportKind::Replaced));
        a.append(staged);
        QVERIFY(staged.isEmpty());
        for (int i = 0; i < 100; ++i)
            a.add(QString::number(i), 10 + i, 0, int(ReportKind::MultiLine));
        QVector<QString> out;
        a.format(out, 3);
        a.removeFirst(3);
        a.format(out, a.size());
        QCOMPARE(out.size(), 104);
        QCOMPARE(out[0], QStringLiteral("::/f.txt"));
        QCOMPARE(out[1], QStringLiteral("      3:    2:one"));
        QCOMPARE(out[2], QStringLiteral("      4:    1:") + longLine);
        QCOMPARE(out[3], QStringLiteral("             :ONE"));
        QCOMPARE(out[103], QStringLiteral("             :99"));
    }

    // Taken lines are dropped in bulk: taking a buffer a few lines at a time,
    // with lines added and appended between the takes, still yields every
    // line once and in order, long lines included.
    void pendingLinesTakenInParts()
    {
        PendingLines a, staged;
        int added = 0;
        auto lineText = [](int i) {
            return i % 7 == 0 ? QString(PendingLines::LongLine + 1, QLatin1Char('a' + i % 26))
                              : QString::number(i);
        };
        auto add = [&](PendingLines &p, int n) {
            for (int k = 0; k < n; ++k, ++added)
                p.add(lineText(added), added + 1, 0, int(ReportKind::Hit));
        };
        add(a, 60);
        QVector<QString> out;
        while (!a.isEmpty()) {
            const int n = qMin(a.size(), 7);
            a.format(out, n);
            a.removeFirst(n);
            if (added < 400) {
                add(a, 2);
                add(staged, 3);
                a.append(staged);
            }
        }
        QCOMPARE(out.size(), added);
        for (int i = 0; i < added; ++i)
            QVERIFY2(out[i].endsWith(QLatin1Char(':') + lineText(i)), qPrintable(QString::number(i)));
    }

    // The window takes lines when told a batch waits. Told once per batch
    // gathered since the last take: telling it for every run of lines
    // flooded its event queue, never telling left the relay to grow until
    // the next tick.
    void linesWaitingOncePerBatch()
    {
        SignalSpool spool(nullptr);
        QSignalSpy told(&spool, &SignalSpool::linesWaiting);
        auto report = [&](int n) {
            for (int i = 0; i < n; ++i)
                spool.showSearchResult(int(ReportKind::Hit), QString(), i + 1, 0, QStringLiteral("a hit"));
            spool.flushStaged();
        };
        report(SignalSpool::ReaderBatch - 1);
        QCOMPARE(told.count(), 0);
        report(3 * SignalSpool::ReaderBatch);
        QCOMPARE(told.count(), 1);
        QString text;
        QCOMPARE(spool.waitForText(text, 0), 4 * SignalSpool::ReaderBatch - 1);
        report(SignalSpool::ReaderBatch / 2);
        QCOMPARE(told.count(), 1);
        report(SignalSpool::ReaderBatch / 2);
        QCOMPARE(told.count(), 2);
    }

    // A second scan on one relay leaked the first engine and its thread.
    void secondScanIsRefused()
    {
        Relay relay;
        QSignalSpy finished(relay.spool, &SignalSpool::finished);
        QVERIFY(relay.scan(request(m_manyHits)));
        QVERIFY(relay.scan(request(m_manyHits)));
        // Not finished.wait(): the signal may come before the wait starts.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 20000);
        QTest::qWait(200);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(relay.spool->hitLineCount(), kHitLines);
    }
};

QTEST_GUILESS_MAIN(tst_Spool)
#include "tst_spool.moc"
