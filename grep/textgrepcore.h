#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QRegExp>
#include <QSemaphore>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace Platform { class ReadOnlyFile; }
class QThreadPool;
class ThreadPoolTask;

Q_DECLARE_LOGGING_CATEGORY(lcGrepEngine)

// One search over a folder tree, run as four stages on the engine's pool:
// a top-level walker (afterwards the monitor), fan-out sub-folder walkers,
// one loader and one searcher, joined by a folder, a file and a data queue.
// Lives on a thread of its own; every signal is emitted from a pool thread.
class TextGrepCore : public QObject
{
    Q_OBJECT
public:
    explicit TextGrepCore(QObject *mainWindow = nullptr);
    ~TextGrepCore() override;

    // File bytes held by the data queue before the loader waits for the
    // searcher (one file larger than this still passes alone).
    static constexpr qint64 DataQueueByteLimit = 2 * 1024 * 1024;
    static constexpr int DataQueueBlockLimit = 64;
    // Read buffers handed back by the searcher for the loader to fill again.
    static constexpr qint64 SpareBytesLimit = 2 * 1024 * 1024;
    static constexpr int SpareBufferMaxBytes = 1024 * 1024;
    // Files up to this size are read in one go, sample included.
    static constexpr qint64 WholeReadBytes = 1024 * 1024;
    // Files and entries a walker may hold back while it lists a folder.
    static constexpr int FilePermitBatch = 64;
    static constexpr int WalkBatchItems = 256;
    // Loaded files the loader may queue before it releases their data permits.
    static constexpr int DataPermitBatch = 4;
    // Files the searcher may take before it announces them (see flushSearchProgress()).
    static constexpr int SearchProgressBatch = 32;
    // Longest the searcher holds them back while it waits for the loader.
    static constexpr int ProgressHoldMs = 10;
    // Longest the monitor loops sleep without being woken (see runMonitor()).
    static constexpr unsigned long MonitorWaitMs = 20;
    // Smallest read buffer (see reserveFresh()).
    static constexpr qint64 ReadBufferBytes = 256 * 1024;

signals:
    // Declared for receivers that expect it; never emitted.
    void progressReport(int filecount, quint64 total, quint64 done);
    void progressFileReport(QString filename);
    void foundAt(int index, QString filename, int lineno, int column, QString k_linebuf);
    void foundAtFile(QString filename);
    void finished(bool, QVector<int>);
    void progressLoadCount();
    void progressFileCount();
    void progressFileAllCount(int);
    void progressSrchCount();

public slots:
    void scan(QString pathmask, QStringList searchlist, QStringList replacelist, bool caseflg,
              bool subdir, bool search, bool chkLine, bool chkRet, int nline);
    void abort();
    void abortBlocking();

protected slots:
    void doWalkDirs();
    void doWalkSubDirs();
    void doLoadFile();
    void doSearch();

public:
    // File-name masks of one walk; immutable once queued with a folder, so
    // every walker may read it without a lock.
    struct MaskSet {
        QStringList masks;
        bool negate = false;
        bool any = false;      // plain list-file entries before any folder entry
    };
    using MaskSetPtr = QSharedPointer<const MaskSet>;

    // Splits a path mask into its folder (ending in "/") and mask text. When
    // no folder is found, folder is empty and maskText is left unchanged.
    static void splitPathMask(const QString &pathmask, QString &folder, QString &maskText);
    // Mask list and negate flag of a mask text ("^" negates, "*.*" also
    // admits names without a dot).
    static MaskSet buildMaskSet(const QString &maskText);
    // Display column (cells) of position pos in line: 2 per code unit at or
    // above U+0080, TAB to the next multiple of tabColumns.
    static int displayColumn(const QString &line, int pos, int tabColumns);

private:
    struct FolderItem {
        QString folder;
        MaskSetPtr masks;
    };
    // Loader to searcher: the file's path, bytes and encoding; the searcher
    // checks and decodes, so reading and searching overlap.
    struct DataBlock {
        QString path;
        QByteArray raw;
        int sample = 0;        // leading bytes of raw the encoding is guessed from
        int encoding = 0;      // set by the searcher
        qint64 cost = 0;       // bytes counted against the queue limit
        // Opened and checked by the loader, left for the searcher to read
        // into raw (reserved for it); see loadFile().
        std::unique_ptr<Platform::ReadOnlyFile> unread;
    };
    // A literal pattern as the bytes it must appear as in a file of an
    // encoding that keeps those characters byte for byte.
    // Bytes to look for. The search runs memchr over the byte of the needle
    // least likely in text and compares around each place it is found.
    struct Needle {
        QByteArray bytes;
        int rare = 0;              // index of that byte
        explicit Needle(const QByteArray &b = QByteArray());
        const char *find(const char *from, const char *end) const;
        const char *findLast(const char *from, const char *end) const;
    };
    struct ByteLiteral {
        Needle utf8;               // the literal's bytes in a UTF-8 file
        Needle utf16be;            // ... and in UTF-16 files
        Needle utf16le;
        bool utf8Safe = false;     // no U+FFFD or surrogate, which bad bytes could yield
        bool asciiSafe = false;    // the same bytes in Shift-JIS and EUC-JP
        bool breakFree = false;    // holds no character that ends a line
        bool occursIn(const QByteArray &bytes) const;
        static bool occursAtEvenIn(const QByteArray &bytes, const Needle &unit);
    };
    // Per-thread compiled masks (QRegExp keeps match state, so each walker
    // matches with its own copies).
    struct MaskMatcher {
        MaskSetPtr source;
        QVector<QRegExp> regs;
        bool takes(const MaskSetPtr &set, const QString &name);
    };
    struct Pattern {
        QRegExp rx;
        bool isLiteral = false;    // plain text: a line without it cannot match
        QStringMatcher literal;
    };

    bool aborted() const { return m_abortFlag.load(std::memory_order_acquire); }
    void setAbort();
    bool fileExcluded(const QString &name) const;
    bool folderExcluded(const QString &nameOrPath) const;
    void processListing(const QString &folder, const MaskSetPtr &masks, bool topLevel,
                        MaskMatcher &matcher);
    void queueFolder(const QString &folder, const MaskSetPtr &masks);
    // A walker's progress signals and queued files of one listing, sent in runs.
    struct WalkBatch {
        TextGrepCore *core;
        QStringList held;          // in entry order: "" counts an entry, a path queues a file
        int files = 0;             // paths in held
        explicit WalkBatch(TextGrepCore *c) : core(c) {}
        ~WalkBatch() { send(); }
        void countEntry();
        void addFile(const QString &path);
        void send();
    };
    void folderDone();
    void walkList(const QString &listFile);
    void runMonitor(bool searcherLoop);
    void workerLeft();
    void wakeMonitor();
    struct Snapshot { int F, FN, L, LN, D, DN, A, M; };
    Snapshot snapshot();
    void wakeAll();
    bool readContents(Platform::ReadOnlyFile &file, QByteArray &buffer, int &sample) const;
    void loadFile(const QString &path, QByteArray &buffer);
    void keepBuffer(QByteArray &buffer);
    void postData();
    // False when no pattern can occur in the block (literal bytes absent).
    static bool mayHold(const DataBlock &block, const QVector<ByteLiteral> &literals);
    // True when the lines a pattern can match may be found in the block's
    // bytes and decoded alone (see searchBlock()).
    bool linesFromBytes(const DataBlock &block, const QVector<ByteLiteral> &literals) const;
    void searchBlock(const DataBlock &block, QVector<Pattern> &patterns,
                     const QVector<ByteLiteral> &literals);
    void flushSearchProgress();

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
    std::vector<QByteArray> m_spareBuffers;   // guarded by m_dataLock
    qint64 m_spareBytes = 0;                  // their capacity; guarded by m_dataLock

    // Written under m_abortLock; read by every stage without a lock.
    std::atomic<bool> m_abortFlag{false};

    QThreadPool *m_pool;
    int m_idealThreads = 1;                   // QThread::idealThreadCount() at construction

    // The list of the current walk (list-file mode keeps one per folder entry).
    QStringList m_maskList;                   // top-level walker only
    QString m_pathMask;
    QString m_maskText;                       // kept from run to run when a path mask has no folder
    bool m_negate = false;

    // Set by scan() before the stages start; read-only while they run.
    bool m_caseflg = false;
    bool m_subdir = false;
    bool m_search = true;
    bool m_chkLine = false;
    bool m_chkRet = false;
    int m_nline = 0;
    Qt::CaseSensitivity m_patternCase = Qt::CaseSensitive;
    QVector<int> m_hitCounts;                 // searcher only while a run is active
    QStringList m_searchList;
    QStringList m_replaceList;
    bool m_listMode = false;
    int m_tabColumns = 4;                     // settings copied by scan() for the pool threads
    qint64 m_bigBytes = 0;                    // larger files are skipped
    qint64 m_sampleBytes = 0;                 // bytes the encoding is guessed from
    bool m_oneHitPerFile = false;             // a file's search ends after its first reported hit
    QStringList m_excludeFiles;
    QStringList m_excludeDirs;
    QStringList m_literals;                   // every pattern, when all are plain case-sensitive text

    // Ending a run; see the comment above doSearch() in the .cpp.
    int m_folderWork = 0;                     // guarded by m_folderLock
    bool m_foldersDone = false;               // guarded by m_folderLock
    bool m_filesComplete = false;             // guarded by m_fileLock
    bool m_dataComplete = false;              // guarded by m_dataLock
    qint64 m_dataBytes = 0;                   // guarded by m_dataLock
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
