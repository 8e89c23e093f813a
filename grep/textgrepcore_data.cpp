// The loader and the searcher stages of TextGrepCore.

#include "grep/textgrepcore.h"

#include "grep/blocksearcher.h"
#include "grep/enginesync.h"
#include "grep/textencoding.h"
#include "grep/tsanannotate.h"
#include "platform/platform.h"

#include <QDebug>

#include <cstring>

using namespace EngineSync;

void TextGrepCore::doLoadFile()
{
    tsanAcquire(this);
    QByteArray buffer;   // reused from file to file
    // Only asked whether a file's bytes can hold a hit (see loadFile()).
    const BlockSearcher prefilter(m_request, *this);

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
        loadFile(path, buffer, prefilter);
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

// Opening and reading files is most of the work (system calls and the
// kernel's copy of the bytes). The loader reads a file and, while its bytes
// are still in the processor's cache, asks whether they can hold a hit at
// all; most files cannot, and then only their path goes on to the searcher,
// which announces them, and the buffer is read into again at once. When the
// searcher is about to run out of work, the loader hands the next file over
// unopened and the searcher opens, reads and searches it itself (the same
// checks; a file it cannot read, finds too large or binary is dropped
// unannounced, as the loader would have skipped it). So both cores share the
// reading whichever stage is the slower one. Files still reach the searcher
// in the order the walkers queued them.
void TextGrepCore::loadFile(const QString &path, QByteArray &buffer, const BlockSearcher &prefilter)
{
    DataBlock block;
    block.path = path;
    if (m_dataQueued.load(std::memory_order_relaxed) < HandOverAhead) {
        block.unopened = true;
        block.cost = FileLoader::ReadBufferBytes + 2 * path.size() + 64;   // what it will read into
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
    switch (screenInPieces(file, buffer, prefilter)) {
    case PieceScreen::RuledOut:
        block.ruledOut = true;
        block.cost = 2 * block.path.size() + 64;
        queueBlock(std::move(block));
        return;
    case PieceScreen::Unreadable:
        reportUnloaded(path, FileLoader::Result::Unreadable, false);
        return;
    case PieceScreen::ReadWhole:
        break;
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
    std::optional<TextEncoding::Encoding> encoding;
    if (read == FileLoader::Result::Ok)
        encoding = prefilter.screen(buffer, block.sample, m_detectOptions);
    if (!encoding) {
        if (block.large) {
            Locker locker(&m_dataLock);
            m_largeBlocks = false;
            if (m_loaderWaiting)
                m_dataSpace.wakeOne();
            block.large = false;
            buffer = QByteArray();   // a large buffer is not kept for small files
        }
        if (read != FileLoader::Result::Ok) {
            reportUnloaded(path, read, false);
            return;
        }
        block.ruledOut = true;
        block.cost = 2 * block.path.size() + 64;
        queueBlock(std::move(block));
        return;
    }
    block.encoding = *encoding;
    block.raw = std::move(buffer);
    // The memory held, not the bytes read, counts against the queue's limit.
    block.cost = qint64(block.raw.capacity()) + 2 * block.path.size() + 64;
    queueBlock(std::move(block));
    m_buffers.take(buffer);
}

// A large file is first read piece by piece into the small buffer and its
// bytes looked at: one in which no literal occurs is never held whole, so it
// costs neither memory nor fresh pages. Otherwise the file is back at its
// start, to be read whole.
TextGrepCore::PieceScreen TextGrepCore::screenInPieces(Platform::ReadOnlyFile &file, QByteArray &buffer,
                                                       const BlockSearcher &screen)
{
    const qint64 size = file.size();
    if (size <= FileLoader::WholeReadBytes || screen.literalBytes() == 0)
        return PieceScreen::ReadWhole;
    const int carryMax = screen.literalBytes() - 1;   // a literal across two pieces
    FileLoader::reserveFresh(buffer, PieceBytes);
    buffer.resize(int(PieceBytes));
    char *data = buffer.data();
    const qint64 got = file.read(data, PieceBytes);
    const int sample = int(qBound(qint64(0), got, qint64(m_request.options.sampleBytes)));
    bool ruledOut = false;
    if (got > 0 && !TextEncoding::looksBinary(data, sample) && screen.screensBytes(data, sample)) {
        qint64 total = got;
        int have = int(got);
        while (!aborted() && !screen.mayHoldBytes(data, data + have)) {
            if (total >= size) {
                ruledOut = true;
                break;
            }
            const int carry = qMin(carryMax, have);
            std::memmove(data, data + have - carry, size_t(carry));
            const qint64 n = file.read(data + carry, qMin(PieceBytes - carry, size - total));
            if (n <= 0) {
                ruledOut = n == 0;   // the file shrank meanwhile; all of it was looked at
                break;
            }
            total += n;
            have = carry + int(n);
        }
    }
    buffer.truncate(0);
    if (ruledOut || aborted())
        return PieceScreen::RuledOut;
    return file.rewind() ? PieceScreen::ReadWhole : PieceScreen::Unreadable;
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
    QByteArray own;   // files handed over unopened are read into it, again and again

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
            Platform::ReadOnlyFile file(block.path);
            FileLoader::Result read = FileLoader::checkSize(file, m_request.options);
            if (read == FileLoader::Result::Ok) {
                switch (screenInPieces(file, own, searcher)) {
                case PieceScreen::RuledOut:
                    block.ruledOut = true;
                    break;
                case PieceScreen::Unreadable:
                    read = FileLoader::Result::Unreadable;
                    break;
                case PieceScreen::ReadWhole:
                    read = FileLoader::read(file, own, block.sample, m_request.options);
                    break;
                }
            }
            if (read != FileLoader::Result::Ok) {
                reportUnloaded(block.path, read, file.notRegular());
                blockDone(block);
                continue;
            }
        }
        const QByteArray &bytes = block.unopened ? own : block.raw;
        // Announced in runs rather than one by one (see flushSearchProgress()).
        m_unreportedFiles.append(block.path);
        if (m_unreportedFiles.size() >= SearchProgressBatch || bytes.size() > FileLoader::WholeReadBytes)
            flushSearchProgress();
        // A file ruled out by its bytes is only announced.
        if (!block.ruledOut) {
            if (!block.unopened)
                searcher.search(block.path, block.raw, block.encoding);
            else if (const auto encoding = searcher.screen(own, block.sample, m_detectOptions))
                searcher.search(block.path, own, *encoding);
        }
        if (own.capacity() > BufferPool::SpareBufferMaxBytes)
            own = QByteArray();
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
    // The spare read buffers serve no one once every stage has left; the
    // window is about to fill its results and needs the memory more.
    m_buffers.clear();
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

