#include "grep/signalspool.h"

#include "grep/resulttext.h"
#include "grep/enginesync.h"
#include "grep/textgrepcore.h"
#include "grep/tsanannotate.h"

#include <QMetaObject>
#include <QThread>

using EngineSync::Locker;

SignalSpool::SignalSpool(QObject *mainWindow) : QObject(nullptr), m_mainWindow(mainWindow)
{
    qRegisterMetaType<QVector<int>>("QVector<int>");
}

SignalSpool::~SignalSpool()
{
    releaseWaiters();   // a searcher waiting for room must see the abort
    TextGrepCore *engine;
    {
        Locker lock(&m_engineLock);
        engine = m_engine;
        m_engine = nullptr;
    }
    if (!engine)
        return;
    // abortBlocking waits until the engine's pool is idle; only then may the
    // engine (and with it the pool) go.
    engine->abortBlocking();
    m_engineThread->quit();
    m_engineThread->wait();
    delete engine;
    delete m_engineThread;
}

QString SignalSpool::currentFile() const
{
    Locker lock(&m_fileNameLock);
    return m_currentFile;
}

int SignalSpool::pendingCount() const
{
    Locker lock(&m_resultLock);
    return m_resultBuffer.size() + m_takenLeft.load(std::memory_order_relaxed);
}

int SignalSpool::takeResults(QVector<QString> &out, int max)
{
    return waitForResults(out, max, 0);
}

// With m_resultLock held: up to ms for a line or the end of the search.
void SignalSpool::waitForLines(int ms)
{
    if (ms > 0 && m_resultBuffer.isEmpty() && !isFinished()) {
        tsanRelease(&m_resultLock);
        m_resultAdded.wait(&m_resultLock, ulong(ms));
        tsanAcquire(&m_resultLock);
    }
}

int SignalSpool::waitForResults(QVector<QString> &out, int max, int ms)
{
    PendingLines taken;
    int n;
    {
        Locker lock(&m_resultLock);
        waitForLines(ms);
        n = m_resultBuffer.size();
        if (n == 0)
            return 0;
        if (max >= 1 && max < n) {
            // A few lines: formatted here, the rest stays.
            n = max;
            m_resultBuffer.format(out, n);
            m_resultBuffer.removeFirst(n);
        } else {
            taken.swap(m_resultBuffer);
        }
        if (m_searcherWaiting)
            m_resultTaken.wakeAll();
    }
    // All of them: formatted outside the lock, so the searcher need not wait.
    taken.format(out, taken.size());
    return n;
}

int SignalSpool::waitForText(QString &text, int ms, int maxLines, int maxChars)
{
    if (m_taken.isEmpty()) {
        Locker lock(&m_resultLock);
        waitForLines(ms);
        if (m_resultBuffer.isEmpty())
            return 0;
        // The lines are formatted outside the lock, so the searcher need not
        // wait; it goes on with the spare buffer.
        m_taken.swap(m_resultBuffer);
        m_resultBuffer.swap(m_spare);
        if (m_searcherWaiting)
            m_resultTaken.wakeAll();
    }
    const int n = m_taken.formatText(text, maxLines > 0 ? maxLines : m_taken.size(), maxChars);
    m_taken.removeFirst(n);
    m_takenLeft.store(m_taken.size(), std::memory_order_relaxed);
    if (m_taken.isEmpty()) {
        Locker lock(&m_resultLock);
        if (m_spare.isEmpty())
            m_spare.swap(m_taken);
    }
    return n;
}

bool SignalSpool::wasAborted() const
{
    Locker lock(&m_resultLock);
    return m_aborted;
}

QVector<int> SignalSpool::finalCounts() const
{
    Locker lock(&m_resultLock);
    return m_counts;
}

void SignalSpool::releaseWaiters()
{
    Locker lock(&m_resultLock);
    m_stopWaiting = true;
    m_resultTaken.wakeAll();
}

void SignalSpool::onEngineFinished(bool aborted, QVector<int> counts)
{
    {
        Locker lock(&m_resultLock);
        m_aborted = aborted;
        m_counts = counts;
        m_finished.store(true, std::memory_order_release);
        m_resultAdded.wakeAll();
    }
    emit finished(aborted, counts);
}

void SignalSpool::abortScan()
{
    releaseWaiters();
    Locker lock(&m_engineLock);
    if (!m_engine) {
        m_abortRequested = true;
        return;
    }
    m_engine->abort();
    // The engine's scan clears its abort flag when it starts; if that scan is
    // still queued, the queued abort lands after it and is not lost.
    QMetaObject::invokeMethod(m_engine, "abort", Qt::QueuedConnection);
}

void SignalSpool::scan(SearchRequest request)
{
    if (m_engineThread) {
        // A relay serves one search; a second scan must not leak or race the first.
        qWarning("SignalSpool::scan called twice; the second search is ignored");
        return;
    }
    auto *engine = new TextGrepCore(m_mainWindow);
    // Direct: the slots run on the pool thread that emits (see the class comment).
    connect(engine, &TextGrepCore::progressFileReport, this, &SignalSpool::progressFileReport, Qt::DirectConnection);
    engine->setLineReceiver(this);   // each hit line without a signal
    connect(engine, &TextGrepCore::foundAtFile, this, &SignalSpool::showSearchResultFile, Qt::DirectConnection);
    connect(engine, &TextGrepCore::progressFileCount, this, &SignalSpool::onFileCount, Qt::DirectConnection);
    connect(engine, &TextGrepCore::progressFileAllCount, this, &SignalSpool::onFileAllCount, Qt::DirectConnection);
    connect(engine, &TextGrepCore::progressLoadCount, this, &SignalSpool::onLoadCount, Qt::DirectConnection);
    connect(engine, &TextGrepCore::progressSrchCount, this, &SignalSpool::onSrchCount, Qt::DirectConnection);
    connect(engine, &TextGrepCore::fileSkipped, this, &SignalSpool::onFileSkipped, Qt::DirectConnection);
    // Direct and first: on the searcher's thread, every staged line is in
    // the buffer before finished is passed on.
    connect(engine, &TextGrepCore::finished, this, &SignalSpool::flushStaged, Qt::DirectConnection);
    // Queued: finished reaches the window from the relay's own thread.
    connect(engine, &TextGrepCore::finished, this, &SignalSpool::onEngineFinished, Qt::QueuedConnection);

    m_engineThread = new QThread();
    m_engineThread->start(QThread::InheritPriority);
    engine->moveToThread(m_engineThread);
    {
        Locker lock(&m_resultLock);
        m_resultBuffer.clear();
    }
    const bool queued = QMetaObject::invokeMethod(engine, "scan", Qt::QueuedConnection,
                                                  Q_ARG(SearchRequest, request));
    Q_ASSERT(queued);
    if (!queued) {
        // Never leave the caller waiting for a finished that cannot come.
        qWarning("SignalSpool: the search could not be started");
        onEngineFinished(true, QVector<int>(request.searchlist.size(), 0));
    }
    // Published only now, so that an abort from the window is always queued behind the scan.
    Locker lock(&m_engineLock);
    m_engine = engine;
    if (m_abortRequested)
        QMetaObject::invokeMethod(engine, "abort", Qt::QueuedConnection);
}

void SignalSpool::onFileSkipped(QString path, int reason)
{
    if (reason < 0 || reason >= SkipReasonCount)
        return;
    const int before = m_skipCounts[reason].fetch_add(1, std::memory_order_relaxed);
    // Lines a pattern gave up on are few and worth naming: the first of
    // them are kept also when other left-out paths are only counted.
    const bool named = reason == int(SkipReason::TooComplex) && before < NamedTooComplex;
    if (!m_keepSkipped && !named)
        return;
    Locker lock(&m_skipLock);
    m_skipped.append(Skipped{std::move(path), SkipReason(reason)});
}

QVector<int> SignalSpool::skipCounts() const
{
    QVector<int> counts(SkipReasonCount);
    for (int i = 0; i < SkipReasonCount; ++i)
        counts[i] = m_skipCounts[i].load(std::memory_order_relaxed);
    return counts;
}

void SignalSpool::takeSkipped(QVector<Skipped> &out)
{
    Locker lock(&m_skipLock);
    out += m_skipped;
    m_skipped.clear();
}

void SignalSpool::onFileAllCount(int cnt)
{
    m_fileAllCount.fetch_add(cnt, std::memory_order_relaxed);
}

void SignalSpool::onFileCount()
{
    m_fileCount.fetch_add(1, std::memory_order_relaxed);
}

void SignalSpool::onLoadCount()
{
    m_loadCount.fetch_add(1, std::memory_order_relaxed);
}

void SignalSpool::onSrchCount()
{
    if (!m_staged.isEmpty())
        moveStaged();
    m_srchCount.fetch_add(1, std::memory_order_relaxed);
}

void SignalSpool::progressFileReport(QString filename)
{
    Locker lock(&m_fileNameLock);
    m_currentFile = filename;
}

// Called with m_resultLock held, on the searcher's thread.
void SignalSpool::waitForRoom(int lines)
{
    // An empty buffer always takes them: fewer than the limit are ever staged.
    while (m_resultLimit > 0 && m_resultBuffer.size() + lines > m_resultLimit
           && !m_resultBuffer.isEmpty() && !m_stopWaiting) {
        m_searcherWaiting = true;
        m_resultAdded.wakeAll();   // a reader waiting for its batch must not wait for more
        tsanRelease(&m_resultLock);
        m_resultTaken.wait(&m_resultLock);
        tsanAcquire(&m_resultLock);
        m_searcherWaiting = false;
    }
}

// Adds a reported line; called by one searcher at a time (the engine emits
// a file's lines together) or by one caller at a time. Lines gather in a
// small staging list and go into the locked buffer in runs: taking the lock
// per line cost as much as the search when every line is a hit. A run goes
// at StageLimit lines, when its first line is StageHoldMs old, when the
// engine announces searched files (onSrchCount()) and when it emits
// finished (flushStaged()).
void SignalSpool::addPending(const QString &text, int lineno, int column, int index)
{
    if (m_staged.isEmpty())
        m_stagedSince.start();
    m_staged.add(text, lineno, column, index);
    const int stageCap = m_resultLimit > 0 ? qMin(StageLimit, qMax(1, m_resultLimit / 2)) : StageLimit;
    // The clock is read every 16th line only: a read per line is measurable.
    if (m_staged.size() >= stageCap || ((m_staged.size() & 15) == 1 && m_stagedSince.elapsed() >= StageHoldMs))
        moveStaged();
}

void SignalSpool::moveStaged()
{
    bool batch = false;
    {
        Locker lock(&m_resultLock);
        waitForRoom(m_staged.size());   // the limit holds
        const int before = m_resultBuffer.size();
        m_resultBuffer.append(m_staged);
        // A waiting reader is woken once a batch has gathered, not for every
        // run (its wait has a time-out for the last few).
        batch = before < ReaderBatch && m_resultBuffer.size() >= ReaderBatch;
        if (batch)
            m_resultAdded.wakeAll();
    }
    if (batch)
        emit linesWaiting();
}

void SignalSpool::flushStaged()
{
    Locker lock(&m_resultLock);
    if (!m_staged.isEmpty())
        m_resultBuffer.append(m_staged);
}

void SignalSpool::showSearchResultFile(QString filename)
{
    m_hitFileCount.fetch_add(1, std::memory_order_relaxed);
    addPending(filename, 0, 0, -1);
}

void SignalSpool::showSearchResult(int index, const QString &filename, int findline, int column, const QString &k_linebuf)
{
    Q_UNUSED(filename);
    if (index == int(ReportKind::Hit))
        m_hitLineCount.fetch_add(1, std::memory_order_relaxed);
    addPending(k_linebuf, findline, column, index);
}
