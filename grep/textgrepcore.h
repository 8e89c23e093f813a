#pragma once

#include "grep/filefilter.h"
#include "grep/fileloader.h"
#include "grep/folderwalker.h"
#include "grep/hitreporter.h"
#include "grep/searchrequest.h"
#include "grep/textencoding.h"

#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <memory>

namespace Platform { class ReadOnlyFile; }
class BlockSearcher;
class QThreadPool;
class ThreadPoolTask;

Q_DECLARE_LOGGING_CATEGORY(lcGrepEngine)

// One search over a folder tree, run as four stages on the engine's pool:
// a top-level walker (afterwards the monitor), fan-out sub-folder walkers,
// one loader and one searcher, joined by a folder, a file and a data queue.
// The stages' work is done by FolderWalker, FileLoader and BlockSearcher;
// this class moves work between them, ends the run and emits the signals.
// Lives on a thread of its own; every signal is emitted from a pool thread.
class TextGrepCore : public QObject, private WalkSink, private HitSink
{
    Q_OBJECT
public:
    explicit TextGrepCore(QObject *mainWindow = nullptr);
    ~TextGrepCore() override;

    // File bytes held by the data queue before the loader waits for the
    // searcher (one file larger than this still passes alone).
    static constexpr qint64 DataQueueByteLimit = 2 * 1024 * 1024;
    static constexpr int DataQueueBlockLimit = 64;
    // Files queued for the loader before a walker waits.
    static constexpr int FileQueueLimit = 4096;
    // Loaded files the loader may queue before it releases their data permits.
    static constexpr int DataPermitBatch = 4;
    // Fewer blocks than this queued for the searcher, and the loader hands
    // the next file over unopened (see loadFile()).
    static constexpr int HandOverAhead = 16;
    // Pieces a large file is first looked at in (see screenInPieces()).
    static constexpr qint64 PieceBytes = 512 * 1024;
    // Files the searcher may take before it announces them (see flushSearchProgress()).
    static constexpr int SearchProgressBatch = 32;
    // Longest the searcher holds them back while it waits for the loader.
    static constexpr int ProgressHoldMs = 10;
    // Longest the monitor loops sleep without being woken (see runMonitor()).
    static constexpr unsigned long MonitorWaitMs = 20;

signals:
    // Declared for receivers that expect it; never emitted.
    void progressReport(int filecount, quint64 total, quint64 done);
    void progressFileReport(QString filename);
    // index is a ReportKind.
    void foundAt(int index, QString filename, int lineno, int column, QString k_linebuf);
    void foundAtFile(QString filename);
    void finished(bool, QVector<int>);
    void progressLoadCount();
    void progressFileCount();
    void progressFileAllCount(int);
    void progressSrchCount();
    // A file or folder left out for reason (a SkipReason); from any stage.
    void fileSkipped(QString path, int reason);

public slots:
    void scan(SearchRequest request);
    void abort();
    void abortBlocking();

protected slots:
    void doWalkDirs();
    void doWalkSubDirs();
    void doLoadFile();
    void doSearch();

private:
    struct FolderItem {
        QString folder;
        FileFilter::MaskSetPtr masks;
    };
    // Loader to searcher: the file's path and bytes; the searcher guesses
    // the encoding and searches, so reading and searching overlap.
    struct DataBlock {
        QString path;
        QByteArray raw;
        int sample = 0;        // leading bytes of raw the encoding is guessed from
        qint64 cost = 0;       // bytes counted against the queue limit
        bool large = false;    // a file read in more than one go
        // Left for the searcher to open and read (see loadFile()).
        bool unopened = false;
        // Read and checked by the loader: its bytes cannot hold a hit, so
        // raw is empty and the searcher only announces the file.
        bool ruledOut = false;
        // Guessed by the loader (a block with bytes only).
        TextEncoding::Encoding encoding = TextEncoding::Encoding::ShiftJis;
    };
    // The queues and counts at one moment, for the monitor's trace line.
    struct Snapshot {
        int folderPermits, folderQueue, filePermits, fileQueue, dataPermits, dataQueue;
        int activeThreads, maxThreads;
        bool operator==(const Snapshot &o) const;
    };

    bool aborted() const { return m_abortFlag.load(std::memory_order_acquire); }

    // WalkSink
    bool walkAborted() const override { return aborted(); }
    void folderListed(int entries) override;
    void folderFound(const QString &folder, const FileFilter::MaskSetPtr &masks) override;
    void entriesWalked(const QStringList &held, int files) override;
    void entrySkipped(const QString &path, SkipReason reason) override;
    // HitSink
    bool searchAborted() const override { return aborted(); }
    void fileHit(const QString &path) override;
    void lineReported(ReportKind kind, const QString &path, int lineno, int column,
                      const QString &text) override;
    void lineTooComplex(const QString &path, int lineno) override;

    void folderDone();
    void runMonitor(bool searcherLoop);
    void workerLeft();
    void wakeMonitor();
    Snapshot snapshot();
    void wakeAll();
    void loadFile(const QString &path, QByteArray &buffer, const BlockSearcher &prefilter);
    enum class PieceScreen { RuledOut, ReadWhole, Unreadable };
    PieceScreen screenInPieces(Platform::ReadOnlyFile &file, QByteArray &buffer, const BlockSearcher &screen);
    void postData();
    void queueBlock(DataBlock &&block, int permitBatch = DataPermitBatch);
    void blockDone(DataBlock &block);
    void flushSearchProgress();
    // Emits fileSkipped for a file the loader or the searcher could not take.
    void reportUnloaded(const QString &path, FileLoader::Result result, bool notRegular);

    ThreadPoolTask *m_walkTask = nullptr;     // owned by the pool once started
    ThreadPoolTask *m_subWalkTask = nullptr;
    ThreadPoolTask *m_loadTask = nullptr;
    ThreadPoolTask *m_searchTask = nullptr;

    QList<FolderItem> m_folderQueue;          // guarded by m_folderLock
    QStringList m_fileQueue;                  // guarded by m_fileLock

    QMutex m_abortLock;                       // serialises abort(), abortBlocking(), scan()
    QMutex m_folderLock;
    QMutex m_fileLock;
    QMutex m_dataLock;
    QMutex m_monitorLock;

    QSemaphore m_folderCount;
    QSemaphore m_fileCount;
    QSemaphore m_dataCount;

    std::deque<DataBlock> m_dataQueue;        // guarded by m_dataLock
    std::atomic<int> m_dataQueued{0};         // its length, for the loader to read without the lock
    BufferPool m_buffers;

    // Written under m_abortLock; read by every stage without a lock.
    std::atomic<bool> m_abortFlag{false};

    QThreadPool *m_pool;
    int m_idealThreads = 1;                   // QThread::idealThreadCount() at construction

    // Set by scan() before the stages start; read-only while they run.
    SearchRequest m_request;
    TextEncoding::DetectOptions m_detectOptions;
    bool m_listMode = false;
    QString m_maskText;                       // kept from run to run when a path mask has no folder
    QVector<int> m_hitCounts;                 // written by the searcher at its end

    // Ending a run; see the comment at the top of the .cpp.
    int m_folderWork = 0;                     // guarded by m_folderLock
    bool m_foldersDone = false;               // guarded by m_folderLock
    bool m_filesComplete = false;             // guarded by m_fileLock
    QWaitCondition m_fileSpace;               // with m_fileLock: walkers wait for room
    int m_walkersWaiting = 0;                 // guarded by m_fileLock
    bool m_dataComplete = false;              // guarded by m_dataLock
    qint64 m_dataBytes = 0;                   // guarded by m_dataLock
    bool m_largeBlocks = false;               // a large file is queued or searched; guarded by m_dataLock
    QWaitCondition m_dataSpace;               // with m_dataLock: loader waits for room
    bool m_loaderWaiting = false;             // guarded by m_dataLock
    std::atomic<int> m_busyWorkers{0};        // walkers and loader inside their loops
    // Files taken by the searcher whose progressSrchCount and progressFileReport
    // are still to be emitted; searcher only (see flushSearchProgress()).
    QStringList m_unreportedFiles;
    int m_unpostedData = 0;                   // loader only (see postData())
    // Wakes the monitor loops (see runMonitor()).
    QMutex m_monitorWakeLock;
    QWaitCondition m_monitorWake;             // with m_monitorWakeLock
    quint64 m_monitorWakes = 0;               // guarded by m_monitorWakeLock
    bool m_searchLoopDone = false;            // guarded by m_monitorWakeLock
};
