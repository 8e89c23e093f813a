#pragma once

#include "grep/filefilter.h"
#include "grep/fileloader.h"
#include "grep/folderwalker.h"
#include "grep/hitreporter.h"
#include "grep/searchrequest.h"
#include "grep/textencoding.h"

#include "grep/boundedqueue.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

namespace Platform { class ReadOnlyFile; }
class BlockSearcher;
class QThreadPool;
class ThreadPoolTask;

Q_DECLARE_LOGGING_CATEGORY(lcGrepEngine)

// Takes each reported line as foundAt carries it, called directly on the
// searcher's thread just before the signal: a signal per hit line costs a
// lock and the meta-object's dispatch, more than the relay's own work.
class FoundLineReceiver
{
public:
    virtual ~FoundLineReceiver() = default;
    virtual void lineFound(int index, const QString &filename, int lineno, int column, const QString &text) = 0;
};

// One search over a folder tree, run as stages on the engine's pool: a
// top-level walker (afterwards the monitor), fan-out sub-folder walkers, one
// loader and one or two searchers, joined by a folder, a file and a data
// queue. The stages' work is done by FolderWalker, FileLoader and
// BlockSearcher; this class moves work between them, ends the run and emits
// the signals. Each file is searched and reported by one searcher, its
// reports together. Lives on a thread of its own; every signal is emitted
// from a pool thread.
class TextGrepCore : public QObject, private WalkSink
{
    Q_OBJECT
public:
    explicit TextGrepCore(QObject *mainWindow = nullptr);
    ~TextGrepCore() override;

    // Set before scan; foundAt is still emitted to whatever is connected.
    void setLineReceiver(FoundLineReceiver *receiver) { m_lineReceiver = receiver; }

    // File bytes held by the data queue before the loader waits for the
    // searchers (one file larger than this still passes alone).
    static constexpr qint64 DataQueueByteLimit = 2 * 1024 * 1024;
    static constexpr int DataQueueBlockLimit = 64;
    // Files queued for the loader before a walker waits.
    static constexpr int FileQueueLimit = 4096;
    // Blocks the loader queues together (see queueBlock()).
    static constexpr int DataBatch = 4;
    // Files a searcher may take before it announces them (see Searcher).
    static constexpr int SearchProgressBatch = 32;
    // Longest a searcher holds them back while it waits for the loader.
    static constexpr int ProgressHoldMs = 10;
    // Longest the monitor loops sleep without being woken (see runMonitor()).
    static constexpr unsigned long MonitorWaitMs = 20;

signals:
    // Declared for receivers that expect it; never emitted.
    void progressReport(int filecount, quint64 total, quint64 done);
    void progressFileReport(QString filename);
    // index is a ReportKind.
    // By reference: a copy per hit line costs atomic reference counts (queued
    // connections still copy).
    void foundAt(int index, const QString &filename, int lineno, int column, const QString &k_linebuf);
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
    // Loader to searcher: a file's path and bytes; the searcher guesses the
    // encoding and searches, so reading and searching overlap.
    struct DataBlock {
        QString path;
        QByteArray raw;
        int sample = 0;        // leading bytes of raw the encoding is guessed from
        // Left for the searcher to open and read: a large file, or one a
        // searcher took itself (see takeUnopened()).
        bool unopened = false;
        // Read and checked by the loader: its bytes cannot hold a hit, so
        // raw is empty and the searcher only announces the file.
        bool ruledOut = false;
        // Guessed by the loader (a block with bytes only).
        TextEncoding::Encoding encoding = TextEncoding::Encoding::ShiftJis;
    };
    // What reading a file gave (see readAndScreen()).
    enum class Screened { Left, RuledOut, Bytes, Pieces };
    class Searcher;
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

    void folderDone();
    void runMonitor(bool searcherLoop);
    void workerLeft();
    void wakeMonitor();
    Snapshot snapshot();
    void loadFile(const QString &path, QByteArray &buffer, const BlockSearcher &screen);
    Screened readAndScreen(Platform::ReadOnlyFile &file, const QString &path, QByteArray &buffer,
                           const BlockSearcher &screen, DataBlock &block);
    void queueBlock(DataBlock &&block, qint64 cost, bool now = false);
    void postData();
    bool takeUnopened(DataBlock &block);
    void searchBlock(Searcher &searcher, DataBlock &block, QByteArray &own);
    void searchPieces(Searcher &searcher, Platform::ReadOnlyFile &file, const QString &path, QByteArray &buffer);
    // Emits fileSkipped for a file the loader or a searcher could not take.
    void reportUnloaded(const QString &path, FileLoader::Result result, bool notRegular);

    ThreadPoolTask *m_walkTask = nullptr;     // owned by the pool once started
    ThreadPoolTask *m_subWalkTask = nullptr;
    ThreadPoolTask *m_loadTask = nullptr;
    ThreadPoolTask *m_searchTasks[2] = {};

    BoundedQueue<FolderItem> m_folders;
    BoundedQueue<QString> m_files{FileQueueLimit};
    BoundedQueue<DataBlock> m_data{DataQueueBlockLimit, DataQueueByteLimit};
    BufferPool m_buffers;
    std::vector<std::pair<DataBlock, qint64>> m_unposted;   // loader only (see queueBlock())

    QMutex m_abortLock;                       // serialises abort(), abortBlocking(), scan()
    QMutex m_folderLock;
    QMutex m_monitorLock;
    // One searcher's reports at a time: a file's progress, its hits and its
    // lines reach the receivers together.
    QMutex m_emitLock;
    FoundLineReceiver *m_lineReceiver = nullptr;

    // Written under m_abortLock; read by every stage without a lock.
    std::atomic<bool> m_abortFlag{false};

    QThreadPool *m_pool;
    int m_idealThreads = 1;                   // QThread::idealThreadCount() at construction
    int m_searchers = 1;                      // searchers per run

    // Set by scan() before the stages start; read-only while they run.
    SearchRequest m_request;
    TextEncoding::DetectOptions m_detectOptions;
    bool m_listMode = false;
    QString m_maskText;                       // kept from run to run when a path mask has no folder

    // Ending a run; see the comment at the top of the .cpp.
    int m_folderWork = 0;                     // guarded by m_folderLock
    std::atomic<int> m_busyWorkers{0};        // walkers and loader inside their loops
    QMutex m_countsLock;
    QVector<int> m_hitCounts;                 // summed by the searchers as they leave; guarded by m_countsLock
    int m_searchersBusy = 0;                  // guarded by m_countsLock
    // Wakes the monitor loops (see runMonitor()).
    QMutex m_monitorWakeLock;
    QWaitCondition m_monitorWake;             // with m_monitorWakeLock
    quint64 m_monitorWakes = 0;               // guarded by m_monitorWakeLock
    bool m_searchLoopDone = false;            // guarded by m_monitorWakeLock
};
