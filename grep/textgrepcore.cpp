#include "grep/textgrepcore.h"

#include "grep/textencoding.h"
#include "grep/threadpooltask.h"
#include "grep/tsanannotate.h"
#include "platform/platform.h"
#include "settings/appsettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>
#include <QVarLengthArray>

#include <climits>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <utility>

Q_LOGGING_CATEGORY(lcGrepEngine, "torbalo.engine")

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

// Lines are split where a text document starts a new block, so that the
// engine's line k is the editor's line k: LF, CR, CRLF, U+2029 and the two
// frame marks U+FDD0/U+FDD1. U+2028 stays inside its line, as in the editor.
inline bool isLineBreak(ushort c)
{
    if (c > '\r' && c < 0x2029)
        return false;
    return c == '\n' || c == '\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// Index of the first line break at or after from, or size.
inline int findLineBreak(const QChar *data, int from, int size)
{
    int i = from;
#ifdef __SSE2__
    // Eight code units at a time; most lines are longer than that.
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i ps = _mm_set1_epi16(short(0x2029));
    const __m128i f0 = _mm_set1_epi16(short(0xFDD0));
    const __m128i f1 = _mm_set1_epi16(short(0xFDD1));
    for (; size - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)),
            _mm_or_si128(_mm_cmpeq_epi16(v, ps),
                         _mm_or_si128(_mm_cmpeq_epi16(v, f0), _mm_cmpeq_epi16(v, f1))));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    while (i < size && !isLineBreak(data[i].unicode()))
        ++i;
    return i;
}

struct LineCursor {
    const QChar *data;
    int size;
    int pos = 0;
    bool done = false;

    LineCursor(const QChar *d, int n) : data(d), size(n) {}

    bool next(int &start, int &end)
    {
        if (done)
            return false;
        start = pos;
        int i = findLineBreak(data, pos, size);
        end = i;
        if (i == size) {
            done = true;
        } else {
            if (data[i] == QLatin1Char('\r') && i + 1 < size && data[i + 1] == QLatin1Char('\n'))
                ++i;
            pos = i + 1;
        }
        return true;
    }
};

// A pattern that QRegExp reads as plain text.
bool isPlainText(const QString &pattern)
{
    if (pattern.isEmpty())
        return false;
    static const QString special = QStringLiteral("\\^$.[](){}*+?|");
    for (const QChar c : pattern) {
        if (special.contains(c))
            return false;
    }
    return true;
}

// Gives up the processor after every 64th folder entry or file of a stage.
// Every one was a system call each, several thousand per search, and the
// scheduler keeps the main thread responsive with far fewer.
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
    m_pool = new QThreadPool(this);
    const int n = QThread::idealThreadCount();
    m_idealThreads = n;   // the monitor's snapshot reads it every millisecond; Qt asks the kernel each time
    m_pool->setMaxThreadCount(n + 2 + (n == 1 ? 1 : 0));
}

TextGrepCore::~TextGrepCore()
{
    abortBlocking();
}

void TextGrepCore::splitPathMask(const QString &pathmask, QString &folder, QString &maskText)
{
    QString pm = pathmask;
    pm.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A "/" in the last position does not count.
    const int p = pm.size() >= 2 ? pm.lastIndexOf(QLatin1Char('/'), pm.size() - 2) : -1;
    if (p < 0) {
        folder.clear();
        return;
    }
    folder = pm.left(p + 1);
    maskText = pm.mid(p + 1);
    if (maskText.endsWith(QLatin1Char('/')))
        maskText.chop(1);
}

TextGrepCore::MaskSet TextGrepCore::buildMaskSet(const QString &maskText)
{
    MaskSet set;
    QString text = maskText;
    if (text.contains(QLatin1Char('^'))) {
        set.negate = true;
        text.remove(QLatin1Char('^'));
    }
    set.masks = text.split(QLatin1Char(' '));
    if (text.contains(QLatin1String("*.*"))) {
        QString all = text;
        all.replace(QLatin1String("*.*"), QLatin1String("*"));
        set.masks += all.split(QLatin1Char(' '));
    }
    return set;
}

int TextGrepCore::displayColumn(const QString &line, int pos, int tabColumns)
{
    const int tab = tabColumns > 0 ? tabColumns : 1;   // a zero setting must not divide by zero
    int col = 0;
    const int end = qMin(pos, line.size());
    for (int i = 0; i < end; ++i) {
        const ushort c = line.at(i).unicode();
        if (c >= 0x80)
            col += 2;
        else if (c == '\t')
            col += tab - (col % tab);
        else
            col += 1;
    }
    return col;
}

bool TextGrepCore::MaskMatcher::takes(const MaskSetPtr &set, const QString &name)
{
    if (!set)
        return false;
    if (set->any)
        return true;
    if (source != set) {
        source = set;
        regs.clear();
        for (const QString &m : set->masks)
            regs.append(QRegExp(m, Qt::CaseInsensitive, QRegExp::Wildcard));
    }
    if (regs.isEmpty())
        return false;
    bool hit = false;
    for (QRegExp &rx : regs) {
        if (rx.exactMatch(name)) {
            hit = true;
            break;
        }
    }
    return set->negate ? !hit : hit;
}

// ---------------------------------------------------------------- control

void TextGrepCore::scan(QString pathmask, QStringList searchlist, QStringList replacelist,
                        bool caseflg, bool subdir, bool search, bool chkLine, bool chkRet,
                        int nline)
{
    abortBlocking();

    Locker abortLocker(&m_abortLock);   // an abort() now waits until the run is set up
    m_folderQueue.clear();
    m_fileQueue.clear();
    m_dataQueue.clear();
    m_dataQueued.store(0, std::memory_order_relaxed);
    m_spareBuffers.clear();
    m_spareBytes = 0;
    drain(m_folderCount);
    drain(m_fileCount);
    drain(m_dataCount);

    m_searchList = searchlist;
    m_replaceList = replacelist;
    // One counter per pattern of this run (a second run must not keep the first run's).
    m_hitCounts = QVector<int>(searchlist.size(), 0);

    m_pathMask = pathmask;
    m_caseflg = caseflg;
    m_subdir = subdir;
    m_search = search;
    m_chkLine = chkLine;
    m_chkRet = chkRet;
    m_nline = nline;
    m_patternCase = caseflg ? Qt::CaseInsensitive : Qt::CaseSensitive;
    m_listMode = pathmask.startsWith(QLatin1Char('@'));

    const AppSettings &settings = AppSettings::instance();
    m_tabColumns = settings.tabcolm;
    m_bigBytes = qint64(settings.bigsize) * 1048576;
    m_sampleBytes = qMax(0, settings.codechksize);
    m_oneHitPerFile = settings.oneHitPerFile;
    m_excludeFiles = settings.excusionfile;
    m_excludeDirs = settings.excusiondir;

    m_literals.clear();
    if (m_patternCase == Qt::CaseSensitive && !searchlist.isEmpty()) {
        bool all = true;
        for (const QString &p : searchlist)
            all = all && isPlainText(p);
        if (all)
            m_literals = searchlist;
    }

    m_folderWork = 1;          // the top-level walk itself
    m_foldersDone = false;
    m_filesComplete = false;
    m_dataComplete = false;
    m_loaderWaiting = false;
    m_dataBytes = 0;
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

// ---------------------------------------------------------------- filters and queues

bool TextGrepCore::fileExcluded(const QString &name) const
{
    for (const QString &part : m_excludeFiles) {
        if (!part.isEmpty() && name.contains(part, Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool TextGrepCore::folderExcluded(const QString &nameOrPath) const
{
    if (m_excludeDirs.contains(nameOrPath, Qt::CaseSensitive))
        return true;
    // List-file mode compares paths; accept them with or without the final "/".
    if (m_listMode && nameOrPath.endsWith(QLatin1Char('/')))
        return m_excludeDirs.contains(nameOrPath.left(nameOrPath.size() - 1), Qt::CaseSensitive);
    return false;
}

void TextGrepCore::queueFolder(const QString &folder, const MaskSetPtr &masks)
{
    {
        Locker locker(&m_folderLock);
        m_folderQueue.append(FolderItem{folder, masks});
        ++m_folderWork;
    }
    post(m_folderCount);
}

// A walker sends what a listing yields in runs: the progress signals of its
// entries (in entry order) and then the files, which go into the queue
// together and with one release of the semaphore. Emitted one by one, the
// signals would wake the receiving thread for almost every entry, and each
// release of a semaphore that still holds permits is a system call. The
// signals of a file go out before the file is queued, so no stage can report
// it first; every run is sent before the walker reports its folder done
// (folderDone()), so the loader never misses a file.
void TextGrepCore::WalkBatch::countEntry()
{
    held.append(QString());
    if (held.size() >= WalkBatchItems)
        send();
}

void TextGrepCore::WalkBatch::addFile(const QString &path)
{
    held.append(path);
    ++files;
    if (files >= FilePermitBatch || held.size() >= WalkBatchItems)
        send();
}

void TextGrepCore::WalkBatch::send()
{
    if (held.isEmpty())
        return;
    for (const QString &item : qAsConst(held)) {
        if (item.isEmpty()) {
            emit core->progressFileCount();
        } else {
            emit core->progressFileReport(item);
            emit core->progressLoadCount();
        }
    }
    if (files > 0) {
        {
            Locker locker(&core->m_fileLock);
            for (const QString &item : qAsConst(held)) {
                if (!item.isEmpty())
                    core->m_fileQueue.append(item);
            }
        }
        post(core->m_fileCount, files);
    }
    held.clear();
    files = 0;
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

void TextGrepCore::processListing(const QString &folder, const MaskSetPtr &masks, bool topLevel,
                                  MaskMatcher &matcher)
{
    const QVector<Platform::FolderEntry> entries =
        Platform::listFolderEntries(folder, [this] { return aborted(); });
    emit progressFileAllCount(entries.size());

    // Files are queued with absolute paths; a relative folder is resolved once.
    QString absFolder = folder;
    if (!QDir::isAbsolutePath(folder)) {
        absFolder = QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath();
        if (!absFolder.endsWith(QLatin1Char('/')))
            absFolder += QLatin1Char('/');
    }

    WalkBatch batch(this);   // sends the rest however the loop ends
    for (const Platform::FolderEntry &e : entries) {
        batch.countEntry();
        pace();
        if (aborted())
            return;
        if (e.name == QLatin1String(".") || e.name == QLatin1String(".."))
            continue;
        switch (e.kind) {
        case Platform::EntryKind::Folder:
            if (topLevel && !m_subdir)
                break;
            if (!folderExcluded(m_listMode ? folder + e.name + QLatin1Char('/') : e.name))
                queueFolder(folder + e.name + QLatin1Char('/'), masks);
            if (aborted())
                return;
            break;
        case Platform::EntryKind::File:
            if (matcher.takes(masks, e.name) && !fileExcluded(e.name))
                batch.addFile(absFolder + e.name);
            break;
        default:
            // Links to folders are never followed (no cycles); FIFOs, sockets,
            // devices and dangling links are no text files.
            break;
        }
    }
}

// ---------------------------------------------------------------- stages

void TextGrepCore::doWalkDirs()
{
    tsanAcquire(this);
    QString folder;
    splitPathMask(m_pathMask, folder, m_maskText);
    if (m_listMode) {
        walkList(m_pathMask.mid(1));
    } else {
        if (m_maskText.isEmpty())
            m_maskText = QStringLiteral("*.*");
        const MaskSet set = buildMaskSet(m_maskText);
        m_maskList = set.masks;
        m_negate = set.negate;
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        MaskMatcher matcher;
        processListing(folder, MaskSetPtr::create(set), true, matcher);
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

// List-file mode: plain file entries are filtered by the masks of the last
// folder entry before them (all files before the first one); each folder
// entry carries its own masks to the walkers that list it.
void TextGrepCore::walkList(const QString &listFile)
{
    QStringList entries;
    if (QFileInfo(listFile).isFile()) {
        QSettings ini(listFile, QSettings::IniFormat);
        entries = ini.value(QStringLiteral("files")).toStringList();
    }
    emit progressFileAllCount(entries.size());

    MaskSet all;
    all.any = true;
    MaskSetPtr current = MaskSetPtr::create(all);
    MaskMatcher matcher;
    WalkBatch batch(this);
    for (const QString &entry : entries) {
        batch.countEntry();
        pace();
        if (aborted())
            return;
        if (!entry.contains(QLatin1Char('*'))) {
            QString normal = entry;
            normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString name = normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
            if (matcher.takes(current, name) && !fileExcluded(name))
                batch.addFile(entry);
        } else if (m_subdir) {
            QString folder;
            splitPathMask(entry, folder, m_maskText);
            const MaskSet set = buildMaskSet(m_maskText);
            m_maskList = set.masks;
            m_negate = set.negate;
            current = MaskSetPtr::create(set);
            if (!folderExcluded(folder))
                queueFolder(folder, current);
        }
    }
}

void TextGrepCore::doWalkSubDirs()
{
    tsanAcquire(this);
    m_busyWorkers.fetch_add(1);
    MaskMatcher matcher;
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
                processListing(item.folder, item.masks, false, matcher);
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

// Four zero bytes in a row mark a binary file. Text seldom holds a zero byte
// at all, so memchr skips over it much faster than a search for all four.
static bool hasFourZeros(const char *data, qint64 size)
{
    const char *end = data + size;
    for (const char *p = data; end - p >= 4;) {
        p = static_cast<const char *>(std::memchr(p, 0, size_t(end - p - 3)));
        if (!p)
            return false;
        if (p[1] == 0 && p[2] == 0 && p[3] == 0)
            return true;
        ++p;
    }
    return false;
}

// Growing a used buffer would copy its old bytes (realloc); a buffer that is
// too small is replaced instead. Buffers have at least ReadBufferBytes, so
// that most files fit any buffer in circulation and reading rarely touches
// new memory (each new page costs a fault in the kernel's copy).
static void reserveFresh(QByteArray &buffer, qint64 size)
{
    if (size < buffer.capacity() || size > TextGrepCore::WholeReadBytes)
        return;
    QByteArray fresh;
    fresh.reserve(int(qMax(size + size / 4, qint64(TextGrepCore::ReadBufferBytes))));
    buffer.swap(fresh);
}

// Reads an open file into buffer: a small file whole at once (one system
// call), a large one sample first, so that a large binary file is not read in
// vain. The encoding is guessed from the first codechksize bytes only, which
// are the start of the same buffer, so nothing is read twice.
bool TextGrepCore::readContents(Platform::ReadOnlyFile &file, QByteArray &buffer,
                                int &sampleBytes) const
{
    const qint64 size = file.size();
    const qint64 want = qMin(size, m_sampleBytes);
    const qint64 first = size <= WholeReadBytes ? size : want;
    reserveFresh(buffer, size);
    buffer.resize(int(first));
    const qint64 got = file.read(buffer.data(), first);
    if (got < 0)
        return false;   // a failed read is an unreadable file, never a guess
    const qint64 sample = qMin(got, want);
    if (hasFourZeros(buffer.constData(), sample))
        return false;   // binary
    sampleBytes = int(sample);

    if (got < first) {
        buffer.truncate(int(got));   // the file shrank since it was opened
    } else if (got == size && size > 0) {
        // read whole
    } else if (size > 0) {
        buffer.resize(int(size));
        const qint64 rest = file.read(buffer.data() + got, size - got);
        if (rest < 0)
            return false;
        buffer.truncate(int(got + rest));
    } else {
        // No size known (a file of some pseudo file system): read to the end,
        // but never more than a file may hold.
        const int chunk = 64 * 1024;
        for (;;) {
            const int have = buffer.size();
            if (have > m_bigBytes)
                return false;
            buffer.resize(have + chunk);
            const qint64 n = file.read(buffer.data() + have, chunk);
            if (n < 0)
                return false;
            buffer.truncate(int(have + n));
            if (n < chunk)
                break;
        }
    }
    return true;
}

// Reading is most of the loader's work and copying the bytes most of that;
// the searcher, which looks at each byte only briefly, is mostly waiting for
// it. So when the searcher has nothing queued the loader opens the file and
// hands it over unread, and the searcher reads it (readContents(), the same
// checks, a file it cannot read or finds binary is dropped unannounced). On
// two cores the two stages then share the copying; when the searcher falls
// behind, the queue fills and the loader reads everything again. The file is
// still opened, checked for size and counted against the queue's limit by the
// loader, in the order the walkers queued it.
void TextGrepCore::loadFile(const QString &path, QByteArray &buffer)
{
    DataBlock block;
    // Only regular files: opening a FIFO or a device would block or never end.
    auto file = std::make_unique<Platform::ReadOnlyFile>(path);
    if (!file->isOpen() || file->size() > m_bigBytes)
        return;   // unreadable or too large
    const qint64 size = file->size();
    // Every block queued is still held back: the searcher has nothing to take.
    const bool searcherIdle = m_dataQueued.load(std::memory_order_relaxed) <= m_unpostedData;
    if (size > 0 && size <= WholeReadBytes && searcherIdle) {
        reserveFresh(buffer, size);
        block.unread = std::move(file);
    } else {
        if (size > WholeReadBytes)
            postData();   // reading it takes a while
        if (!readContents(*file, buffer, block.sample))
            return;
    }
    block.path = path;
    block.raw = std::move(buffer);
    // The memory held, not the bytes read, counts against the queue's limit.
    block.cost = qint64(block.raw.capacity()) + 2 * block.path.size() + 64;
    const bool handedOver = block.unread != nullptr;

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
        // The next file goes into a buffer the searcher is done with, so
        // reading does not allocate (and fault in) fresh memory every time.
        if (!m_spareBuffers.empty()) {
            buffer = std::move(m_spareBuffers.back());
            m_spareBuffers.pop_back();
            m_spareBytes -= buffer.capacity();
        }
    }
    if (++m_unpostedData >= DataPermitBatch || handedOver)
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
    QVector<ByteLiteral> literals;
    for (const QString &l : qAsConst(m_literals)) {
        ByteLiteral b;
        b.utf8 = Needle(l.toUtf8());
        QByteArray be(2 * l.size(), Qt::Uninitialized);
        QByteArray le(2 * l.size(), Qt::Uninitialized);
        for (int i = 0; i < l.size(); ++i) {
            const ushort u = l.at(i).unicode();
            be[2 * i] = le[2 * i + 1] = char(u >> 8);
            be[2 * i + 1] = le[2 * i] = char(u & 0xff);
        }
        b.utf16be = Needle(be);
        b.utf16le = Needle(le);
        // Printable ASCII except "\\" and "~" (which some Shift-JIS tables
        // map elsewhere) is the same byte in Shift-JIS and EUC-JP, and no
        // other byte sequence decodes to it.
        b.asciiSafe = true;
        b.utf8Safe = true;
        b.breakFree = true;
        for (const QChar c : l) {
            const ushort u = c.unicode();
            if (isLineBreak(u))
                b.breakFree = false;
            if (u < 0x20 || u > 0x7d || u == '\\')
                b.asciiSafe = false;
            if (u == 0xfffd || c.isSurrogate())
                b.utf8Safe = false;
        }
        literals.append(b);
    }

    // Compiled once per run; QRegExp keeps match state, so only this thread uses them.
    QVector<Pattern> patterns;
    for (const QString &p : qAsConst(m_searchList)) {
        Pattern pat;
        pat.rx = QRegExp(p, m_patternCase, QRegExp::RegExp);
        pat.isLiteral = m_patternCase == Qt::CaseSensitive && isPlainText(p);
        if (pat.isLiteral)
            pat.literal = QStringMatcher(p, Qt::CaseSensitive);
        patterns.append(pat);
    }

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
        // A file handed over unread (see loadFile()).
        if (block.unread) {
            const bool ok = readContents(*block.unread, block.raw, block.sample);
            block.unread.reset();
            if (!ok) {
                keepBuffer(block.raw);
                continue;
            }
        }
        // Announced in runs rather than one by one (see flushSearchProgress()).
        m_unreportedFiles.append(block.path);
        if (m_unreportedFiles.size() >= SearchProgressBatch || block.raw.size() > WholeReadBytes)
            flushSearchProgress();
        int lineBreak = 0;
        bool bom = false;
        block.encoding = detectTextEncoding(block.raw.constData(), uint32_t(block.sample), lineBreak, bom);
        searchBlock(block, patterns, literals);
        keepBuffer(block.raw);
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
    emit finished(aborted(), m_hitCounts);
    tsanRelease(this);
}

// Kept unless the spares already hold enough: a buffer freed here would only
// be allocated, and faulted in, again for a later file.
void TextGrepCore::keepBuffer(QByteArray &buffer)
{
    if (buffer.capacity() > SpareBufferMaxBytes)
        return;
    Locker locker(&m_dataLock);
    if (m_spareBytes + buffer.capacity() <= SpareBytesLimit) {
        m_spareBytes += buffer.capacity();
        m_spareBuffers.push_back(std::move(buffer));
    }
}

// Every file the searcher takes is announced with progressSrchCount and
// progressFileReport, in that order and before any hit of the file. Emitting
// them as the files are taken would wake the receiving thread for almost every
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

namespace {

// A rough guess how common a byte is in source code and in Japanese or
// Western text (higher is more common); only the order matters.
int textFrequency(unsigned char c)
{
    if (c >= 0x80 || c == 0)
        return 200;   // multibyte characters; zero bytes of UTF-16 text
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        return 250;
    if (c >= 'a' && c <= 'z') {
        static const char byUse[] = "etaoinsrhldcumfpgwybvkxjqz";
        return 230 - int(std::strchr(byUse, c) - byUse) * 4;
    }
    if (c >= '0' && c <= '9')
        return 120;
    if (c >= 'A' && c <= 'Z')
        return 110;
    if (std::strchr(".,;:()=\"'-/", c))
        return 100;
    return 50;
}

} // namespace

TextGrepCore::Needle::Needle(const QByteArray &b) : bytes(b)
{
    for (int i = 1; i < bytes.size(); ++i) {
        if (textFrequency(uchar(bytes[i])) < textFrequency(uchar(bytes[rare])))
            rare = i;
    }
}

const char *TextGrepCore::Needle::find(const char *from, const char *end) const
{
    const int m = bytes.size();
    if (m == 0 || end - from < m)
        return m == 0 ? from : nullptr;
    const char *n = bytes.constData();
    const char *last = end - m;   // the last place the needle can start
    int misses = 0;
    for (const char *p = from; p <= last;) {
        const void *hit = std::memchr(p + rare, n[rare], size_t(last - p) + 1);
        if (!hit)
            return nullptr;
        const char *start = static_cast<const char *>(hit) - rare;
        if (std::memcmp(start, n, size_t(m)) == 0)
            return start;
        p = start + 1;
        // The byte is not rare in this text after all: the C library's
        // memmem does better from here on.
        if (++misses > 16 && (p - from) < misses * 256LL)
            return static_cast<const char *>(::memmem(p, size_t(end - p), n, size_t(m)));
    }
    return nullptr;
}

const char *TextGrepCore::Needle::findLast(const char *from, const char *end) const
{
    const int m = bytes.size();
    if (m == 0 || end - from < m)
        return nullptr;
    const char *n = bytes.constData();
    int misses = 0;
    for (const char *p = end - m; p >= from;) {   // p: the last place still possible
        const void *hit = ::memrchr(from + rare, n[rare], size_t(p - from) + 1);
        if (!hit)
            return nullptr;
        const char *start = static_cast<const char *>(hit) - rare;
        if (std::memcmp(start, n, size_t(m)) == 0)
            return start;
        p = start - 1;
        // Not rare here after all: walk forward with memmem instead.
        if (++misses > 16 && (end - p) < misses * 256LL) {
            const char *last = nullptr;
            for (const char *q = from; q <= p;) {
                const void *h = ::memmem(q, size_t(p - q) + size_t(m), n, size_t(m));
                if (!h)
                    break;
                last = static_cast<const char *>(h);
                q = last + 1;
            }
            return last;
        }
    }
    return nullptr;
}

bool TextGrepCore::ByteLiteral::occursIn(const QByteArray &bytes) const
{
    return utf8.find(bytes.constData(), bytes.constData() + bytes.size()) != nullptr;
}

bool TextGrepCore::ByteLiteral::occursAtEvenIn(const QByteArray &bytes, const Needle &unit)
{
    // A UTF-16 text holds the literal only where its code units start at an
    // even byte offset (a BOM is two bytes, so it keeps the parity).
    const char *base = bytes.constData();
    const char *end = base + bytes.size();
    for (const char *from = base; from < end;) {
        const char *hit = unit.find(from, end);
        if (!hit)
            return false;
        if ((hit - base) % 2 == 0)
            return true;
        from = hit + 1;
    }
    return false;
}

bool TextGrepCore::mayHold(const DataBlock &block, const QVector<ByteLiteral> &literals)
{
    // Byte pre-check: in UTF-8, Shift-JIS, EUC-JP and UTF-16 a literal can
    // only be in the text if its bytes are in the file. The UTF-16 codecs
    // pass code units through unchanged (only a leading BOM is dropped).
    const bool utf8 = block.encoding == 4;
    const bool ascii = block.encoding == 1 || block.encoding == 2;
    const bool utf16be = block.encoding == 5;
    const bool utf16le = block.encoding == 6;
    if (literals.isEmpty() || !(utf8 || ascii || utf16be || utf16le))
        return true;
    for (const ByteLiteral &l : literals) {
        if (ascii ? !l.asciiSafe : !l.utf8Safe)
            return true;   // cannot be ruled out by bytes
        if (utf8 || ascii) {
            if (l.occursIn(block.raw))
                return true;
        } else if (ByteLiteral::occursAtEvenIn(block.raw, utf16be ? l.utf16be : l.utf16le)) {
            return true;
        }
    }
    return false;
}

namespace {

// Line breaks in [p, end), CR LF counted once; end never splits a CR LF pair.
int countLineBreaks(const char *p, const char *end)
{
    int n = 0;
#ifdef __SSE2__
    // Per byte lane: +1 for LF, +1 for CR, -1 for a CR followed by LF, so a
    // lane gains at most 1 per step; the lanes are summed before they overflow.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    int steps = 0;
    auto sumLanes = [&] {
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        n += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
        lanes = zero;
        steps = 0;
    };
    for (; end - p > 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        const __m128i crs = _mm_cmpeq_epi8(v, cr);
        lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
        lanes = _mm_sub_epi8(lanes, crs);
        lanes = _mm_add_epi8(lanes, _mm_and_si128(crs, _mm_cmpeq_epi8(after, lf)));
        if (++steps == 255)
            sumLanes();
    }
    sumLanes();
#endif
    for (; p < end; ++p) {
        if (*p == '\n') {
            ++n;
        } else if (*p == '\r') {
            ++n;
            if (p + 1 < end && p[1] == '\n')
                ++p;
        }
    }
    return n;
}

// The first CR or LF in [p, end), or end.
const char *findLineBreakByte(const char *p, const char *end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (m)
            return p + __builtin_ctz(unsigned(m));
    }
#endif
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

} // namespace

// When every pattern is a literal whose bytes can be looked for, a line can
// only match where those bytes occur: such lines are found in the file's
// bytes, counted there, and only they are decoded. In UTF-8, Shift-JIS and
// EUC-JP a CR or LF byte is always a line break of its own, decoding stops
// cleanly after it and starts afresh at the next byte, so a line decoded on
// its own (with its break) is exactly that line of the whole file's text.
// UTF-8 has three more characters that end a line (U+2029, U+FDD0, U+FDD1);
// a file holding one is decoded whole. Multi-line reports need the lines
// after a hit and are made from the whole text as well.
bool TextGrepCore::linesFromBytes(const DataBlock &block, const QVector<ByteLiteral> &literals) const
{
    const bool utf8 = block.encoding == 4;
    const bool ascii = block.encoding == 1 || block.encoding == 2;
    if (literals.isEmpty() || m_chkLine || !(utf8 || ascii))
        return false;
    for (const ByteLiteral &l : literals) {
        if ((ascii ? !l.asciiSafe : !l.utf8Safe) || !l.breakFree)
            return false;
    }
    if (utf8) {
        const char *data = block.raw.constData();
        const size_t size = size_t(block.raw.size());
        for (const char *sep : {"\xE2\x80\xA9", "\xEF\xB7\x90", "\xEF\xB7\x91"}) {
            if (::memmem(data, size, sep, 3))
                return false;
        }
    }
    return true;
}

void TextGrepCore::searchBlock(const DataBlock &block, QVector<Pattern> &patterns,
                               const QVector<ByteLiteral> &literals)
{
    const QString &path = block.path;
    if (!mayHold(block, literals))
        return;

    bool reported = false;
    QString replaced;
    // Runs every pattern over one line; true when one matched, hitPos then
    // being where the last matching one starts and replaced the line with
    // every replacement made.
    auto matchLine = [&](const QString &line, int &hitPos) {
        bool hit = false;
        bool copied = false;
        for (int p = 0; p < patterns.size(); ++p) {
            Pattern &pat = patterns[p];
            if (pat.isLiteral && pat.literal.indexIn(line.constData(), line.size()) < 0)
                continue;
            const int pos = pat.rx.indexIn(line, 0);
            if (pos < 0)
                continue;
            ++m_hitCounts[p];
            hit = true;
            hitPos = pos;
            if (!m_search) {
                if (!copied) {
                    replaced = line;
                    copied = true;
                }
                QString rep = m_replaceList.value(p);
                const int caps = pat.rx.captureCount();
                for (int j = 1; j <= caps; ++j)
                    rep.replace(QLatin1Char('$') + QString::number(j), pat.rx.cap(j));
                replaced.replace(pat.rx, rep);
            }
        }
        return hit;
    };
    auto announce = [&] {
        if (!reported) {
            flushSearchProgress();   // this file's progress comes before its hits
            emit foundAtFile(path);
            reported = true;
        }
    };
    // A single-line report; false when the file's search ends here.
    auto report = [&](int k, const QString &line, int hitPos) {
        announce();
        const int column = displayColumn(line, hitPos, m_tabColumns);
        emit foundAt(0, path, k, column, line);
        if (!m_search)
            emit foundAt(1, path, k, column, replaced);
        return !m_oneHitPerFile;
    };

    QTextCodec *codec = TextEncoding::codecForIndex(block.encoding);
    if (linesFromBytes(block, literals)) {
        const char *base = block.raw.constData();
        const char *end = base + block.raw.size();
        const char *from = base;       // a line start; nothing before it is left to match
        const char *counted = base;    // line k starts here
        int k = 1;
        while (from < end) {
            if (aborted())
                return;
            // The first place any literal starts. One that starts before the
            // best so far but ends after it is still found: it holds no
            // break, so it lies on the same line, which is matched whole.
            const char *hit = nullptr;
            for (const ByteLiteral &l : literals) {
                const char *h = l.utf8.find(from, hit ? hit : end);
                if (h && (!hit || h < hit))
                    hit = h;
            }
            if (!hit)
                return;
            const char *lineStart = hit;
            while (lineStart > from && lineStart[-1] != '\n' && lineStart[-1] != '\r')
                --lineStart;
            const char *lineEnd = findLineBreakByte(hit, end);
            const char *next = lineEnd;
            if (next < end)
                next += (*next == '\r' && next + 1 < end && next[1] == '\n') ? 2 : 1;
            k += countLineBreaks(counted, lineStart);
            counted = lineStart;
            // Decoded as in the whole text: with its break, so that a broken
            // sequence before it turns out the same, and after the break
            // before it, so that only the file's own start is read as a byte
            // order mark. Both breaks are dropped again.
            const char *decodeFrom = lineStart == base ? base : lineStart - 1;
            QString line = codec->toUnicode(decodeFrom, int(next - decodeFrom));
            if (decodeFrom != lineStart)
                line.remove(0, 1);
            while (!line.isEmpty() && isLineBreak(line.at(line.size() - 1).unicode()))
                line.chop(1);
            int hitPos = -1;
            if (!line.isEmpty() && matchLine(line, hitPos) && !report(k, line, hitPos))
                return;
            from = next;
        }
        return;
    }

    // Decoded in one piece: line breaks are found afterwards in the text, so
    // CR-only files and wide encodings split correctly. A BOM is dropped.
    const QString text = codec->toUnicode(block.raw.constData(), block.raw.size());
    const QChar *data = text.constData();
    const int size = text.size();

    // When every pattern is plain text, a line in which none of them starts
    // cannot match: such lines are only counted, and the walk ends after the
    // last place one occurs. nextAt[p] is where pattern p next occurs at or
    // after the current line's start (INT_MAX: nowhere).
    const bool jump = !m_literals.isEmpty();
    QVarLengthArray<int, 8> nextAt(jump ? patterns.size() : 0);
    int nextHit = -1;
    if (jump) {
        for (int &at : nextAt)
            at = -1;   // looked up below, at the first line
    }

    LineCursor cursor(data, size);
    int start = 0;
    int end = 0;
    int k = 0;
    while (cursor.next(start, end)) {
        ++k;
        // Yielding per line costs a system call each; every 1024 lines keeps
        // other threads responsive just as well.
        if ((k & 1023) == 0)
            Platform::yieldThread();
        if (aborted())
            return;
        if (jump) {
            if (nextHit < start) {
                nextHit = INT_MAX;
                for (int p = 0; p < patterns.size(); ++p) {
                    if (nextAt[p] < start) {
                        const int at = patterns[p].literal.indexIn(data, size, start);
                        nextAt[p] = at < 0 ? INT_MAX : at;
                    }
                    nextHit = qMin(nextHit, nextAt[p]);
                }
            }
            if (nextHit == INT_MAX)
                return;
            if (nextHit >= end)
                continue;
        }
        const QString line(data + start, end - start);
        int hitPos = -1;
        // Counted, but an empty line is never reported.
        if (!matchLine(line, hitPos) || line.isEmpty())
            continue;

        if (!m_chkLine) {
            if (!report(k, line, hitPos))
                return;
            continue;
        }
        announce();
        emit foundAt(2, path, k, displayColumn(line, hitPos, m_tabColumns), line);
        LineCursor ahead = cursor;
        int s = 0;
        int e = 0;
        for (int i = 1; i <= m_nline && ahead.next(s, e); ++i) {
            const QString next(data + s, e - s);
            emit foundAt(2, path, k + i, 0, next);
            if (m_chkRet && next.trimmed().isEmpty())
                break;
        }
        if (m_oneHitPerFile)
            return;
    }
}

// ---------------------------------------------------------------- monitor

TextGrepCore::Snapshot TextGrepCore::snapshot()
{
    Locker monitorLocker(&m_monitorLock);
    Snapshot s{};
    s.F = m_folderCount.available();
    s.L = m_fileCount.available();
    s.D = m_dataCount.available();
    {
        Locker locker(&m_folderLock);
        s.FN = m_folderQueue.size();
    }
    {
        Locker locker(&m_fileLock);
        s.LN = m_fileQueue.size();
    }
    {
        Locker locker(&m_dataLock);
        s.DN = int(m_dataQueue.size());
    }
    s.A = m_pool->activeThreadCount();
    s.M = m_idealThreads + 1;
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
        if (memcmp(&s, &last, sizeof s) != 0) {
            qCDebug(lcGrepEngine) << "dir_semCount=" << s.F << "dirNames=" << s.FN
                                  << "file_semCount=" << s.L << "fileNames=" << s.LN
                                  << "load_semCount=" << s.D << "data=" << s.DN
                                  << "thread=" << s.A << s.M;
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
