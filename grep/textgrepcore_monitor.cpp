// Ending a run of TextGrepCore: the monitor loops.

#include "grep/textgrepcore.h"

#include "grep/enginesync.h"
#include "grep/tsanannotate.h"
#include "platform/platform.h"

#include <QDebug>
#include <QThreadPool>

using namespace EngineSync;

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
    s.folderPermits = m_folders.permits();
    s.filePermits = m_files.permits();
    s.dataPermits = m_data.permits();
    s.folderQueue = m_folders.size();
    s.fileQueue = m_files.size();
    s.dataQueue = m_data.size();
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
// false); the last searcher waits until the walkers and the loader have left
// their loops (searcherLoop true). Neither has to decide when the queues are drained:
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
