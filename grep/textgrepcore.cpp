#include "grep/textgrepcore.h"

#include "grep/enginesync.h"
#include "grep/threadpooltask.h"
#include "grep/tsanannotate.h"
#include "platform/platform.h"

#include <QDebug>
#include <QThread>
#include <QThreadPool>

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

using namespace EngineSync;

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
    m_buffers.clear();
    drain(m_folderCount);
    drain(m_fileCount);
    drain(m_dataCount);

    // One counter per pattern of this run (a second run must not keep the first run's).
    m_hitCounts = QVector<int>(request.searchlist.size(), 0);
    m_request = std::move(request);
    m_detectOptions.sampleSize = m_request.options.sampleBytes;
    m_detectOptions.detectSize = m_request.options.detectSize;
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

void TextGrepCore::lineTooComplex(const QString &path, int lineno)
{
    emit fileSkipped(QStringLiteral("%1:%2").arg(path).arg(lineno), int(SkipReason::TooComplex));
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

