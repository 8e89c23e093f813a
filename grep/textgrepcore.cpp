#include "grep/textgrepcore.h"

#include "grep/blocksearcher.h"
#include "grep/textencoding.h"
#include "grep/threadpooltask.h"
#include "grep/tsanannotate.h"
#include "platform/platform.h"

#include <QDebug>
#include <QThread>
#include <QThreadPool>

#include <cstring>

// Trace lines for developers only: QT_LOGGING_RULES="torbalo.engine.debug=true" shows them.
Q_LOGGING_CATEGORY(lcGrepEngine, "torbalo.engine", QtInfoMsg)

/*
 * Ending a run
 * ------------
 * Permits only say "look at the queue"; whether a stage may end is decided
 * from explicit state kept under the queue locks:
 *
 *  - m_folderWork (folder lock) counts folders queued or being listed, plus
 *    one for the top-level walk. It is raised when a folder is queued and
 *    lowered when a walker has finished listing one (folderDone()). When it
 *    reaches 0 no folder can appear any more: m_foldersDone is set and the
 *    file stage is told that no more files will be queued (m_filesComplete).
 *  - The loader ends when its queue is empty and m_filesComplete is set; on
 *    leaving it sets m_dataComplete.
 *  - The searcher ends when its queue is empty and m_dataComplete is set.
 *
 * A worker that takes a permit and finds its queue empty while its stage is
 * not complete simply waits again. A worker that ends (complete or abort)
 * releases one permit of its count before leaving, so the next blocked worker
 * of that stage wakes, sees the same state and leaves too ("passing the
 * baton"); abort() starts such a chain on every count.
 *
 * m_busyWorkers counts the top-level walk, the sub-walkers and the loader
 * while they are inside their loops. The searcher emits finished only when
 * it is 0, so no stage emits anything after finished; on abort every stage
 * leaves at its next test of the flag, so this wait is short.
 */

namespace {

// Gives up the processor after every 64th file of a stage: a system call per
// file costs more than it helps.
void pace()
{
    static thread_local unsigned count = 0;
    if ((++count & 63) == 0)
        Platform::yieldThread();
}

void drain(QSemaphore &sem)
{
    int n;
    while ((n = sem.available()) > 0) {
        if (sem.tryAcquire(n))
            tsanAcquire(&sem);
    }
}

// Locker that also marks the lock for ThreadSanitizer.
class Locker
{
public:
    explicit Locker(QMutex *mutex) : m_mutex(mutex)
    {
        m_mutex->lock();
        tsanAcquire(m_mutex);
    }
    ~Locker()
    {
        tsanRelease(m_mutex);
        m_mutex->unlock();
    }
    Locker(const Locker &) = delete;
    Locker &operator=(const Locker &) = delete;

private:
    QMutex *m_mutex;
};

void post(QSemaphore &sem, int n = 1)
{
    tsanRelease(&sem);
    sem.release(n);
}

void take(QSemaphore &sem)
{
    sem.acquire();
    tsanAcquire(&sem);
}

} // namespace

TextGrepCore::TextGrepCore(QObject *mainWindow)
    : QObject(nullptr)
{
    Q_UNUSED(mainWindow);   // the engine knows nothing about windows
    qRegisterMetaType<QVector<int>>("QVector<int>");   // finished crosses threads queued
    qRegisterMetaType<SearchRequest>("SearchRequest"); // scan is queued to the engine's thread
    m_pool = new QThreadPool(this);
    const int n = QThread::idealThreadCount();
    m_idealThreads = n;   // the monitor's snapshot reads it; Qt asks the kernel each time
    m_pool->setMaxThreadCount(n + 2 + (n == 1 ? 1 : 0));
}

TextGrepCore::~TextGrepCore()
{
    abortBlocking();
}

// ---------------------------------------------------------------- control

void TextGrepCore::scan(SearchRequest request)
{
    abortBlocking();

    Locker abortLocker(&m_abortLock);   // an abort() now waits until the run is set up
    m_folderQueue.clear();
    m_fileQueue.clear();
    m_dataQueue.clear();
    m_dataQueued.store(0, std::memory_order_relaxed);
    m_unopenedQueued.store(0, std::memory_order_relaxed);
    m_buffers.clear();
    drain(m_folderCount);
    drain(m_fileCount);
    drain(m_dataCount);

    // One counter per pattern of this run (a second run must not keep the first run's).
    m_hitCounts = QVector<int>(request.searchlist.size(), 0);
    m_request = std::move(request);
    m_listMode = m_request.pathmask.startsWith(QLatin1Char('@'));

    m_folderWork = 1;          // the top-level walk itself
    m_foldersDone = false;
    m_filesComplete = false;
    m_dataComplete = false;
    m_loaderWaiting = false;
    m_dataBytes = 0;
    m_largeBlocks = false;
    m_busyWorkers.store(2);    // top-level walk and loader, counted before they start
    m_unpostedData = 0;
    {
        Locker locker(&m_monitorWakeLock);
        m_searchLoopDone = false;
    }

    m_walkTask = new ThreadPoolTask(m_pool, false);
    m_subWalkTask = new ThreadPoolTask(m_pool, true);
    m_loadTask = new ThreadPoolTask(m_pool, false);
    m_searchTask = new ThreadPoolTask(m_pool, false);
    m_walkTask->setStage(this, "doWalkDirs()");
    m_subWalkTask->setStage(this, "doWalkSubDirs()");
    m_loadTask->setStage(this, "doLoadFile()");
    m_searchTask->setStage(this, "doSearch()");

    // The fan-out task goes last so that its copies cannot take the threads
    // the loader and the searcher need.
    tsanRelease(this);   // the stages see everything set up above
    for (ThreadPoolTask *task : {m_walkTask, m_loadTask, m_searchTask, m_subWalkTask})
        tsanRelease(task);
    m_pool->start(m_walkTask, 0);
    m_pool->start(m_loadTask, 0);
    m_pool->start(m_searchTask, 0);
    m_pool->start(m_subWalkTask, 0);
}

void TextGrepCore::abort()
{
    {
        Locker locker(&m_abortLock);
        if (m_abortFlag.load())
            return;
        m_abortFlag.store(true, std::memory_order_release);
        drain(m_folderCount);
        drain(m_fileCount);
        drain(m_dataCount);
        // Wake one blocked worker per count; each passes the permit on as it leaves.
        post(m_folderCount);
        post(m_fileCount);
        post(m_dataCount);
    }
    {
        Locker dataLocker(&m_dataLock);
        m_dataSpace.wakeAll();
    }
    {
        Locker fileLocker(&m_fileLock);
        m_fileSpace.wakeAll();
    }
    wakeMonitor();
}

void TextGrepCore::abortBlocking()
{
    abort();
    m_pool->waitForDone();
    tsanAcquire(this);   // every stage has returned
    Locker locker(&m_abortLock);
    m_abortFlag.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------- walk

void TextGrepCore::folderListed(int entries)
{
    emit progressFileAllCount(entries);
}

void TextGrepCore::folderFound(const QString &folder, const FileFilter::MaskSetPtr &masks)
{
    {
        Locker locker(&m_folderLock);
        m_folderQueue.append(FolderItem{folder, masks});
        ++m_folderWork;
    }
    post(m_folderCount);
}

// A walker hands on what a listing yields in runs: the progress signals of
// its entries (in entry order) and then the files, which go into the queue
// together and with one release of the semaphore. Emitted one by one as the
// entries are examined, the signals would wake a queued receiver for almost
// every entry, and each release of a semaphore that still holds permits is a
// system call. The signals of a file go out before the file is queued, so no
// stage can report it first; every run is handed on before the walker
// reports its folder done (folderDone()), so the loader never misses a file.
void TextGrepCore::entriesWalked(const QStringList &held, int files)
{
    for (const QString &item : held) {
        if (item.isEmpty()) {
            emit progressFileCount();
        } else {
            emit progressFileReport(item);
            emit progressLoadCount();
        }
    }
    if (files == 0)
        return;
    {
        Locker locker(&m_fileLock);
        // Bounded memory: a walker far ahead of the loader waits, so the
        // queue does not grow with the size of the tree.
        while (!aborted() && m_fileQueue.size() >= FileQueueLimit) {
            ++m_walkersWaiting;
            tsanRelease(&m_fileLock);
            m_fileSpace.wait(&m_fileLock);
            tsanAcquire(&m_fileLock);
            --m_walkersWaiting;
        }
        for (const QString &item : held) {
            if (!item.isEmpty())
                m_fileQueue.append(item);
        }
    }
    post(m_fileCount, files);
}

void TextGrepCore::entrySkipped(const QString &path, SkipReason reason)
{
    emit fileSkipped(path, int(reason));
}

void TextGrepCore::reportUnloaded(const QString &path, FileLoader::Result result, bool notRegular)
{
    switch (result) {
    case FileLoader::Result::TooLarge:
        emit fileSkipped(path, int(SkipReason::TooLarge));
        break;
    case FileLoader::Result::Unreadable:
        emit fileSkipped(path, int(notRegular ? SkipReason::NotRegular : SkipReason::Unreadable));
        break;
    case FileLoader::Result::Binary:
    case FileLoader::Result::Ok:
        break;
    }
}

void TextGrepCore::folderDone()
{
    bool done;
    {
        Locker locker(&m_folderLock);
        Q_ASSERT(m_folderWork > 0);
        done = --m_folderWork == 0;
        if (done)
            m_foldersDone = true;
    }
    if (!done)
        return;
    post(m_folderCount);   // idle walkers leave one after another
    {
        Locker locker(&m_fileLock);
        m_filesComplete = true;
    }
    post(m_fileCount);
}

// ---------------------------------------------------------------- stages

void TextGrepCore::doWalkDirs()
{
    tsanAcquire(this);
    FolderWalker walker(*this, m_request.options, m_request.subdir, m_listMode);
    QString folder;
    FileFilter::splitPathMask(m_request.pathmask, folder, m_maskText);
    if (m_listMode) {
        walker.walkList(m_request.pathmask.mid(1), m_maskText);
    } else {
        if (m_maskText.isEmpty())
            m_maskText = QStringLiteral("*.*");
        walker.walkFolder(folder, FileFilter::compileMaskSet(m_maskText), true);
    }
    folderDone();
    workerLeft();

    qCDebug(lcGrepEngine) << "-----doDirwak End---- loop start ----";
    runMonitor(false);
    if (aborted())
        wakeAll();
    qCDebug(lcGrepEngine) << "-----doDirwalk End----";
    tsanRelease(this);
}

void TextGrepCore::doWalkSubDirs()
{
    tsanAcquire(this);
    m_busyWorkers.fetch_add(1);
    FolderWalker walker(*this, m_request.options, m_request.subdir, m_listMode);
    for (;;) {
        if (aborted())
            break;
        take(m_folderCount);
        FolderItem item;
        {
            Locker locker(&m_folderLock);
            if (aborted())
                break;
            if (m_folderQueue.isEmpty()) {
                if (m_foldersDone)
                    break;
                continue;   // a permit without a folder: wait again
            }
            item = m_folderQueue.takeFirst();
        }
        if (!item.folder.isEmpty()) {
            Platform::yieldThread();
            if (!aborted())
                walker.walkFolder(item.folder, item.masks, false);
        }
        folderDone();
    }
    post(m_folderCount);   // pass the wake-up on
    workerLeft();
    tsanRelease(this);
}

void TextGrepCore::doLoadFile()
{
    tsanAcquire(this);
    QByteArray buffer;   // reused from file to file

    for (;;) {
        if (aborted())
            break;
        // About to wait for the walkers: the searcher gets what is loaded first.
        if (!m_fileCount.tryAcquire()) {
            postData();
            take(m_fileCount);
        } else {
            tsanAcquire(&m_fileCount);
        }
        QString path;
        {
            Locker locker(&m_fileLock);
            if (aborted())
                break;
            if (m_fileQueue.isEmpty()) {
                if (m_filesComplete)
                    break;
                continue;
            }
            path = m_fileQueue.takeFirst();
            if (m_walkersWaiting > 0 && m_fileQueue.size() <= FileQueueLimit / 2)
                m_fileSpace.wakeAll();
        }
        loadFile(path, buffer);
        pace();
    }
    postData();
    post(m_fileCount);
    {
        Locker locker(&m_dataLock);
        m_dataComplete = true;
    }
    post(m_dataCount);
    workerLeft();
    qCDebug(lcGrepEngine) << "-----load file End----";
    tsanRelease(this);
}

// Opening and reading files is most of the loader's work (system calls and
// the kernel's copy of the bytes); the searcher, which looks at each byte
// only briefly, is mostly waiting for it. So when the searcher has nothing
// queued the loader hands the file over unopened, and the searcher opens and
// reads it itself (FileLoader::read(): the same checks; a file it cannot read,
// finds too large or binary is dropped unannounced, as the loader would have
// skipped it). On two cores the two stages then share that work; when the
// searcher falls behind, the queue fills and the loader reads everything
// again. Files still reach the searcher in the order the walkers queued them.
void TextGrepCore::loadFile(const QString &path, QByteArray &buffer)
{
    DataBlock block;
    block.path = path;
    // A few unopened files always wait for the searcher: a fast searcher
    // takes them quickly and gets more, a slow one leaves the loader reading.
    if (m_unopenedQueued.load(std::memory_order_relaxed) < HandOverAhead) {
        block.unopened = true;
        block.cost = FileLoader::ReadBufferBytes + 2 * path.size() + 64;   // what it will read into
        m_unopenedQueued.fetch_add(1, std::memory_order_relaxed);
        queueBlock(std::move(block), 1);
        return;
    }
    // Only regular files: opening a FIFO or a device would block or never end.
    Platform::ReadOnlyFile file(path);
    const FileLoader::Result sized = FileLoader::checkSize(file, m_request.options);
    if (sized != FileLoader::Result::Ok) {
        reportUnloaded(path, sized, file.notRegular());
        return;
    }
    if (file.size() > FileLoader::WholeReadBytes) {
        postData();   // reading it takes a while
        // Never two large files in memory: wait until the searcher is done
        // with the last one.
        Locker locker(&m_dataLock);
        while (!aborted() && m_largeBlocks) {
            m_loaderWaiting = true;
            tsanRelease(&m_dataLock);
            m_dataSpace.wait(&m_dataLock);
            tsanAcquire(&m_dataLock);
        }
        m_loaderWaiting = false;
        if (aborted())
            return;
        m_largeBlocks = true;
        block.large = true;
    }
    const FileLoader::Result read = FileLoader::read(file, buffer, block.sample, m_request.options);
    if (read != FileLoader::Result::Ok) {
        if (block.large) {
            Locker locker(&m_dataLock);
            m_largeBlocks = false;
        }
        reportUnloaded(path, read, false);
        return;
    }
    block.raw = std::move(buffer);
    // The memory held, not the bytes read, counts against the queue's limit.
    block.cost = qint64(block.raw.capacity()) + 2 * block.path.size() + 64;
    queueBlock(std::move(block));
    m_buffers.take(buffer);
}

void TextGrepCore::queueBlock(DataBlock &&block, int permitBatch)
{
    {
        Locker locker(&m_dataLock);
        // Bounded memory: wait while the searcher is behind (one block always fits).
        while (!aborted() && !m_dataQueue.empty()
               && (m_dataBytes + block.cost > DataQueueByteLimit
                   || int(m_dataQueue.size()) >= DataQueueBlockLimit)) {
            m_loaderWaiting = true;
            postData();   // the searcher must see every queued block to make room
            tsanRelease(&m_dataLock);
            m_dataSpace.wait(&m_dataLock);
            tsanAcquire(&m_dataLock);
        }
        m_loaderWaiting = false;
        if (aborted())
            return;
        m_dataBytes += block.cost;
        m_dataQueue.push_back(std::move(block));
        m_dataQueued.fetch_add(1, std::memory_order_relaxed);
    }
    if (++m_unpostedData >= permitBatch)
        postData();
}

// The loader releases data permits in small batches: the searcher is mostly
// faster and waiting, and each release that wakes it is a system call and a
// switch of threads. Held-back permits are released before the loader waits
// (for files or for room in the queue), before it reads a large file and
// when it ends, so the searcher never waits for a block that is queued.
void TextGrepCore::postData()
{
    if (m_unpostedData > 0)
        post(m_dataCount, m_unpostedData);
    m_unpostedData = 0;
}

void TextGrepCore::doSearch()
{
    tsanAcquire(this);
    BlockSearcher searcher(m_request, *this);
    TextEncoding::DetectOptions detectOptions;
    detectOptions.sampleSize = m_request.options.sampleBytes;
    detectOptions.detectSize = m_request.options.detectSize;

    m_unreportedFiles.clear();
    for (;;) {
        if (aborted())
            break;
        // The loader is mostly the slower stage and the searcher waits for it
        // briefly and often; progress held back goes out when a wait lasts.
        if (m_dataCount.tryAcquire()
            || (!m_unreportedFiles.isEmpty() && m_dataCount.tryAcquire(1, ProgressHoldMs))) {
            tsanAcquire(&m_dataCount);
        } else {
            flushSearchProgress();
            take(m_dataCount);
        }
        DataBlock block;
        {
            Locker locker(&m_dataLock);
            if (aborted())
                break;
            if (m_dataQueue.empty()) {
                if (m_dataComplete)
                    break;
                continue;
            }
            block = std::move(m_dataQueue.front());
            m_dataQueue.pop_front();
            m_dataQueued.fetch_sub(1, std::memory_order_relaxed);
            m_dataBytes -= block.cost;
            // The loader, when full, sleeps until half the queue is free, so
            // that it reads a run of files per wake-up rather than one.
            if (m_loaderWaiting
                && (m_dataQueue.empty()
                    || (m_dataBytes <= DataQueueByteLimit / 2
                        && int(m_dataQueue.size()) <= DataQueueBlockLimit / 2)))
                m_dataSpace.wakeOne();
        }
        // A file handed over unopened (see loadFile()).
        if (block.unopened) {
            m_unopenedQueued.fetch_sub(1, std::memory_order_relaxed);
            Platform::ReadOnlyFile file(block.path);
            m_buffers.take(block.raw);
            const FileLoader::Result read =
                FileLoader::read(file, block.raw, block.sample, m_request.options);
            if (read != FileLoader::Result::Ok) {
                reportUnloaded(block.path, read, file.notRegular());
                blockDone(block);
                continue;
            }
        }
        // Announced in runs rather than one by one (see flushSearchProgress()).
        m_unreportedFiles.append(block.path);
        if (m_unreportedFiles.size() >= SearchProgressBatch || block.raw.size() > FileLoader::WholeReadBytes)
            flushSearchProgress();
        const TextEncoding::Detection detected = TextEncoding::detectTextEncoding(
            block.raw.constData(), uint32_t(block.sample), detectOptions);
        searcher.search(block.path, block.raw, detected.encoding);
        blockDone(block);
        pace();
    }
    post(m_dataCount);
    flushSearchProgress();
    {
        Locker locker(&m_monitorWakeLock);
        m_searchLoopDone = true;
    }
    wakeMonitor();

    qCDebug(lcGrepEngine) << "-----doSearch End---- loop start ----";
    runMonitor(true);
    qCDebug(lcGrepEngine) << "-----search End----";
    wakeAll();
    m_hitCounts = searcher.hitCounts();
    emit finished(aborted(), m_hitCounts);
    tsanRelease(this);
}

// The searcher is done with a block. A large file's block lets the loader
// read the next large file (see loadFile()).
void TextGrepCore::blockDone(DataBlock &block)
{
    m_buffers.give(block.raw);
    block.raw = QByteArray();
    if (!block.large)
        return;
    Locker locker(&m_dataLock);
    m_largeBlocks = false;
    if (m_loaderWaiting)
        m_dataSpace.wakeOne();
}

// Every file the searcher takes is announced with progressSrchCount and
// progressFileReport, in that order and before any hit of the file. Emitting
// them as the files are taken would wake a queued receiver for almost every
// file (each wake-up is a system call and a switch of threads); they are held
// back instead and emitted together: before a hit, when the searcher has waited
// ProgressHoldMs for the loader, after SearchProgressBatch files, before a large file and at
// the end. What the receiver sees, and in which order, stays the same.
void TextGrepCore::flushSearchProgress()
{
    for (const QString &path : qAsConst(m_unreportedFiles)) {
        emit progressSrchCount();
        emit progressFileReport(path);
    }
    m_unreportedFiles.clear();
}

void TextGrepCore::fileHit(const QString &path)
{
    flushSearchProgress();   // this file's progress comes before its hits
    emit foundAtFile(path);
}

void TextGrepCore::lineReported(ReportKind kind, const QString &path, int lineno, int column,
                                const QString &text)
{
    emit foundAt(int(kind), path, lineno, column, text);
}

// ---------------------------------------------------------------- monitor

bool TextGrepCore::Snapshot::operator==(const Snapshot &o) const
{
    return folderPermits == o.folderPermits && folderQueue == o.folderQueue
        && filePermits == o.filePermits && fileQueue == o.fileQueue
        && dataPermits == o.dataPermits && dataQueue == o.dataQueue
        && activeThreads == o.activeThreads && maxThreads == o.maxThreads;
}

TextGrepCore::Snapshot TextGrepCore::snapshot()
{
    Locker monitorLocker(&m_monitorLock);
    Snapshot s{};
    s.folderPermits = m_folderCount.available();
    s.filePermits = m_fileCount.available();
    s.dataPermits = m_dataCount.available();
    {
        Locker locker(&m_folderLock);
        s.folderQueue = m_folderQueue.size();
    }
    {
        Locker locker(&m_fileLock);
        s.fileQueue = m_fileQueue.size();
    }
    {
        Locker locker(&m_dataLock);
        s.dataQueue = int(m_dataQueue.size());
    }
    s.activeThreads = m_pool->activeThreadCount();
    s.maxThreads = m_idealThreads + 1;
    return s;
}

void TextGrepCore::workerLeft()
{
    if (m_busyWorkers.fetch_sub(1) == 1)
        wakeMonitor();   // the searcher may be waiting for the last one
}

void TextGrepCore::wakeMonitor()
{
    Locker locker(&m_monitorWakeLock);
    ++m_monitorWakes;
    m_monitorWake.wakeAll();
}

// The top-level walker watches the run until the pool is idle (searcherLoop
// false); the searcher waits until the walkers and the loader have left their
// loops (searcherLoop true). Neither has to decide when the queues are drained:
// the stages do that themselves (see the top of this file). The snapshot line
// is written when it changes.
//
// Instead of waking every millisecond for the whole run (each wake-up takes
// the processor from a working stage), the loops wait to be woken: by the
// last walker or loader leaving, by the searcher leaving its main loop and by
// abort(). The pool's active thread count falls only after a stage has
// returned, which nobody can announce, so from the searcher's end on the
// top-level loop looks again every millisecond; the time-out is a safety net.
void TextGrepCore::runMonitor(bool searcherLoop)
{
    Snapshot last{-1, -1, -1, -1, -1, -1, -1, -1};
    for (;;) {
        quint64 seen;
        bool poll;
        {
            Locker locker(&m_monitorWakeLock);
            seen = m_monitorWakes;
            poll = m_searchLoopDone;
        }
        if (searcherLoop) {
            if (m_busyWorkers.load() <= 0)
                break;
        } else {
            if (m_pool->activeThreadCount() <= 1 || aborted())
                break;
        }
        if (poll && !searcherLoop) {
            Platform::sleepOneMs();
        } else {
            Locker locker(&m_monitorWakeLock);
            if (m_monitorWakes == seen) {
                tsanRelease(&m_monitorWakeLock);
                m_monitorWake.wait(&m_monitorWakeLock, MonitorWaitMs);
                tsanAcquire(&m_monitorWakeLock);
            }
        }
        const Snapshot s = snapshot();
        if (!(s == last)) {
            qCDebug(lcGrepEngine) << "dir_semCount=" << s.folderPermits << "dirNames=" << s.folderQueue
                                  << "file_semCount=" << s.filePermits << "fileNames=" << s.fileQueue
                                  << "load_semCount=" << s.dataPermits << "data=" << s.dataQueue
                                  << "thread=" << s.activeThreads << s.maxThreads;
            last = s;
        }
    }
}

// Safety net after an abort: gives every thread still waiting on a count a
// permit, while more than the monitor and the searcher are active. Bounded,
// so a thread busy in a slow listing cannot keep the caller here.
void TextGrepCore::wakeAll()
{
    QSemaphore *counts[] = {&m_folderCount, &m_fileCount, &m_dataCount};
    for (QSemaphore *sem : counts) {
        for (int round = 0; round < 20; ++round) {
            const int active = m_pool->activeThreadCount();
            if (active <= 2)
                break;
            post(*sem, active);
            for (int ms = 0; ms < 10 && m_pool->activeThreadCount() >= active; ++ms)
                Platform::sleepOneMs();
        }
    }
}
