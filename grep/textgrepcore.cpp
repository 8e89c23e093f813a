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
 * Each queue ends by its own rule (see BoundedQueue): consumers take what is
 * queued and end once the queue is closed and empty, or at once on abort.
 *
 *  - m_folderWork (folder lock) counts folders queued or being listed, plus
 *    one for the top-level walk. When it reaches 0 no folder or file can
 *    appear any more: the folder and the file queue are closed.
 *  - The loader ends when the file queue ends, and then closes the data queue.
 *  - The searchers end when the data queue ends; the last one to leave ends
 *    the run. A searcher with nothing loaded takes files from the file queue
 *    too, without waiting there, so the loader still closes the data queue.
 *
 * m_busyWorkers counts the top-level walk, the sub-walkers and the loader
 * while they are inside their loops. The last searcher emits finished only
 * when it is 0, so no stage emits anything after finished; on abort every
 * stage leaves at its next test of the flag, so this wait is short.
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
    // With a second core, a second searcher matches while the loader reads.
    m_searchers = n > 1 ? 2 : 1;
    m_pool->setMaxThreadCount(n + 1 + m_searchers + (n == 1 ? 1 : 0));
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
    m_folders.reset();
    m_files.reset();
    m_data.reset();
    m_unposted.clear();
    m_buffers.clear();

    // One counter per pattern of this run (a second run must not keep the first run's).
    m_hitCounts = QVector<int>(request.searchlist.size(), 0);
    m_request = std::move(request);
    m_detectOptions.sampleSize = m_request.options.sampleBytes;
    m_detectOptions.detectSize = m_request.options.detectSize;
    m_listMode = m_request.pathmask.startsWith(QLatin1Char('@'));

    m_folderWork = 1;          // the top-level walk itself
    m_busyWorkers.store(2);    // top-level walk and loader, counted before they start
    m_searchersBusy = m_searchers;
    {
        Locker locker(&m_monitorWakeLock);
        m_searchLoopDone = false;
    }

    m_walkTask = new ThreadPoolTask(m_pool, false);
    m_subWalkTask = new ThreadPoolTask(m_pool, true);
    m_loadTask = new ThreadPoolTask(m_pool, false);
    m_walkTask->setStage(this, "doWalkDirs()");
    m_subWalkTask->setStage(this, "doWalkSubDirs()");
    m_loadTask->setStage(this, "doLoadFile()");
    QVector<ThreadPoolTask *> tasks{m_walkTask, m_loadTask};
    for (int i = 0; i < 2; ++i) {
        m_searchTasks[i] = nullptr;
        if (i < m_searchers) {
            m_searchTasks[i] = new ThreadPoolTask(m_pool, false);
            m_searchTasks[i]->setStage(this, "doSearch()");
            tasks.append(m_searchTasks[i]);
        }
    }
    // The fan-out task goes last so that its copies cannot take the threads
    // the loader and the searchers need.
    tasks.append(m_subWalkTask);
    tsanRelease(this);   // the stages see everything set up above
    for (ThreadPoolTask *task : qAsConst(tasks))
        tsanRelease(task);
    for (ThreadPoolTask *task : qAsConst(tasks))
        m_pool->start(task, 0);
}

void TextGrepCore::abort()
{
    {
        Locker locker(&m_abortLock);
        if (m_abortFlag.load())
            return;
        m_abortFlag.store(true, std::memory_order_release);
    }
    // Every stage waiting on a queue wakes and leaves.
    m_folders.abort();
    m_files.abort();
    m_data.abort();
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
        ++m_folderWork;
    }
    m_folders.push(FolderItem{folder, masks});
}

// A walker hands on what a listing yields in runs: the progress signals of
// its entries (in entry order), then the files, queued together. The
// signals of a file go out before the file is queued, so no stage can report
// it first; every run is handed on before the walker reports its folder
// done (folderDone()), so the loader never misses a file. A walker far ahead
// of the loader waits, so the queue does not grow with the size of the tree.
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
    QStringList queued;
    queued.reserve(files);
    for (const QString &item : held) {
        if (!item.isEmpty())
            queued.append(item);
    }
    m_files.pushAll(queued);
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
    {
        Locker locker(&m_folderLock);
        Q_ASSERT(m_folderWork > 0);
        if (--m_folderWork > 0)
            return;
    }
    m_folders.close();   // idle walkers leave one after another
    m_files.close();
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
    qCDebug(lcGrepEngine) << "-----doDirwalk End----";
    tsanRelease(this);
}

void TextGrepCore::doWalkSubDirs()
{
    tsanAcquire(this);
    m_busyWorkers.fetch_add(1);
    FolderWalker walker(*this, m_request.options, m_request.subdir, m_listMode);
    FolderItem item;
    while (!aborted() && m_folders.pop(item) == BoundedQueue<FolderItem>::Pop::Item) {
        if (!item.folder.isEmpty()) {
            walker.walkFolder(item.folder, item.masks, false);
        }
        folderDone();
    }
    workerLeft();
    tsanRelease(this);
}

