#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QWaitCondition>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "grep/pendinglines.h"
#include "grep/searchrequest.h"
#include "grep/textgrepcore.h"

#include <atomic>

class QThread;
class TextGrepCore;

// Stands between the engine and the window: receives the engine's signals,
// counts progress and keeps every reported line in a locked buffer that the
// window drains in batches, formatted as result text.
//
// The progress and result slots are connected directly and run on the
// engine's pool threads: they only touch atomic counters and locked members,
// and a queued event per signal (five per file, one per hit) cost more than
// the search itself on trees of many small files. The hit signals all come
// from the searcher, so lines still arrive in the order it emitted them and
// are all buffered before finished, which alone is queued, passes through.
// With a result limit, the searcher waits in showSearchResult while the
// buffer is full: a slow reader slows the search instead of growing memory.
class SignalSpool : public QObject, private FoundLineReceiver
{
    Q_OBJECT
public:
    explicit SignalSpool(QObject *mainWindow);
    // Runs on the thread that owns the relay after the relay's own thread has
    // ended: stops the engine, ends its thread and deletes both.
    ~SignalSpool() override;

    int fileAllCount() const { return m_fileAllCount.load(std::memory_order_relaxed); }
    int fileCount() const { return m_fileCount.load(std::memory_order_relaxed); }
    int loadCount() const { return m_loadCount.load(std::memory_order_relaxed); }
    int srchCount() const { return m_srchCount.load(std::memory_order_relaxed); }
    int hitFileCount() const { return m_hitFileCount.load(std::memory_order_relaxed); }
    int hitLineCount() const { return m_hitLineCount.load(std::memory_order_relaxed); }
    QString currentFile() const;
    int pendingCount() const;
    // Moves at most max (all when max < 1) of the oldest lines to the end of out.
    int takeResults(QVector<QString> &out, int max);
    void abortScan();

    // Lines gathered before a reader in waitForResults is woken.
    static constexpr int ReaderBatch = 1024;
    // Lines the buffer may hold before the searcher waits for a reader
    // (0: no limit). Set before scan.
    void setResultLimit(int lines) { m_resultLimit = lines; }
    // Like takeResults, but waits up to ms for a line or the end of the search.
    int waitForResults(QVector<QString> &out, int max, int ms);
    // Like waitForResults, but appends the lines to text, each ended by a
    // line feed (a long line comes alone, into an empty text). For one
    // reader, which then takes its lines through this call only: nothing is
    // allocated per line, and the buffers' memory is used again. At most
    // maxLines lines when maxLines > 0, and no further line once text holds
    // maxChars characters.
    int waitForText(QString &text, int ms, int maxLines = 0, int maxChars = INT_MAX);
    // Makes every line reported so far takeable; done when the engine emits
    // finished, and by a caller that reports lines itself, from its thread.
    void flushStaged();
    // Set once finished has passed through (from any thread).
    bool isFinished() const { return m_finished.load(std::memory_order_acquire); }
    bool wasAborted() const;
    QVector<int> finalCounts() const;

    // Files and folders left out, one count per SkipReason.
    QVector<int> skipCounts() const;
    // Lines given up on that are kept for takeSkipped in any case.
    static constexpr int NamedTooComplex = 10;
    // Keep each left-out path for takeSkipped (set before scan).
    void setKeepSkipped(bool keep) { m_keepSkipped = keep; }
    struct Skipped {
        QString path;
        SkipReason reason;
    };
    // Moves the left-out paths kept so far to the end of out.
    void takeSkipped(QVector<Skipped> &out);

signals:
    void finished(bool, QVector<int>);
    // A batch of ReaderBatch lines has gathered since the buffer was last
    // taken; emitted on the searcher's thread, at most once per take. For a
    // reader that takes lines without waiting (the window): taking them at
    // once keeps the buffer small, and growing a large one again and again
    // cost the searcher more than the search.
    void linesWaiting();

public slots:
    void scan(SearchRequest request);
    void onFileAllCount(int cnt);
    void onFileCount();
    void onLoadCount();
    void onSrchCount();
    void progressFileReport(QString filename);
    void showSearchResultFile(QString filename);
    void showSearchResult(int index, const QString &filename, int findline, int column, const QString &k_linebuf);
    void onFileSkipped(QString path, int reason);

private:
    void lineFound(int index, const QString &filename, int lineno, int column, const QString &text) override
    {
        showSearchResult(index, filename, lineno, column, text);
    }
    void onEngineFinished(bool aborted, QVector<int> counts);
    void releaseWaiters();
    void waitForRoom(int lines);
    void waitForLines(int ms);
    void addPending(const QString &text, int lineno, int column, int index);
    void moveStaged();

    QObject *m_mainWindow = nullptr;
    TextGrepCore *m_engine = nullptr;     // engine thread; set once by scan
    QThread *m_engineThread = nullptr;
    std::atomic<int> m_fileAllCount{0};
    std::atomic<int> m_fileCount{0};
    std::atomic<int> m_loadCount{0};
    std::atomic<int> m_srchCount{0};
    std::atomic<int> m_hitFileCount{0};
    std::atomic<int> m_hitLineCount{0};
    mutable QMutex m_fileNameLock;
    mutable QMutex m_resultLock;
    QString m_currentFile;                // guarded by m_fileNameLock
    PendingLines m_resultBuffer;          // guarded by m_resultLock
    PendingLines m_spare;                 // emptied, its memory kept; guarded by m_resultLock
    PendingLines m_taken;                 // waitForText's reader only
    std::atomic<int> m_takenLeft{0};      // m_taken.size(), for pendingCount()
    // Lines waiting for the lock; one searcher at a time (see addPending()).
    PendingLines m_staged;
    QElapsedTimer m_stagedSince;          // with m_staged
    static constexpr int StageLimit = 256;
    static constexpr int StageHoldMs = 20;
    QWaitCondition m_resultTaken;         // with m_resultLock: the searcher waits for room
    QWaitCondition m_resultAdded;         // with m_resultLock: a reader waits for lines
    int m_resultLimit = 0;
    bool m_stopWaiting = false;
    bool m_searcherWaiting = false;       // guarded by m_resultLock           // guarded by m_resultLock: no more waiting for room
    std::atomic<bool> m_finished{false};
    bool m_aborted = false;               // guarded by m_resultLock, set with m_finished
    QVector<int> m_counts;                // guarded by m_resultLock, set with m_finished
    std::atomic<int> m_skipCounts[SkipReasonCount] = {};
    bool m_keepSkipped = false;
    mutable QMutex m_skipLock;
    QVector<Skipped> m_skipped;           // guarded by m_skipLock
    mutable QMutex m_engineLock;          // guards m_engine and m_abortRequested
    bool m_abortRequested = false;        // abort asked for before the engine existed
};
