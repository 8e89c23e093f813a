// The loader and the searcher stages of TextGrepCore.

#include "grep/textgrepcore.h"

#include "grep/blocksearcher.h"
#include "grep/enginesync.h"
#include "grep/hitreporter.h"
#include "grep/textencoding.h"
#include "grep/tsanannotate.h"
#include "platform/platform.h"

#include <QDebug>
#include <QMetaMethod>

using namespace EngineSync;

// A searcher's side of the reports. The files it takes are announced
// (progressSrchCount, progressFileReport) in runs rather than one by one, as
// each announcement wakes a receiver; a run goes out before the first hit of
// a file, after SearchProgressBatch files, before a large file and when the
// searcher waits. Everything is emitted under the emit lock, and a file with
// hits keeps the lock from its first hit to its end, so the receivers get a
// file's announcement, hits and lines together whichever searcher found them.
class TextGrepCore::Searcher : public HitSink
{
public:
    explicit Searcher(TextGrepCore &core) : m_core(core), m_blocks(core.m_request, *this) {}
    ~Searcher() override { endFile(); }

    BlockSearcher &blocks() { return m_blocks; }
    bool holdsProgress() const { return !m_unreported.isEmpty(); }

    void took(const QString &path, bool now = false)
    {
        m_unreported.append(path);
        if (now || m_unreported.size() >= SearchProgressBatch)
            flushProgress();
    }
    void flushProgress()
    {
        if (m_unreported.isEmpty())
            return;
        lockEmit();
        emitProgress();
        endFile();
    }
    void endFile()
    {
        if (!m_holding)
            return;
        m_holding = false;
        tsanRelease(&m_core.m_emitLock);
        m_core.m_emitLock.unlock();
    }

    bool searchAborted() const override { return m_core.aborted(); }
    void fileHit(const QString &path) override
    {
        lockEmit();
        emitProgress();   // this file's announcement comes before its hits
        emit m_core.foundAtFile(path);
        // Asked once per file: the question takes a lock.
        static const QMetaMethod foundAt = QMetaMethod::fromSignal(&TextGrepCore::foundAt);
        m_emitFoundAt = m_core.isSignalConnected(foundAt);
    }
    void lineReported(ReportKind kind, const QString &path, int lineno, int column,
                      const QString &text) override
    {
        if (m_core.m_lineReceiver)
            m_core.m_lineReceiver->lineFound(int(kind), path, lineno, column, text);
        if (m_emitFoundAt)
            emit m_core.foundAt(int(kind), path, lineno, column, text);
    }
    void lineTooComplex(const QString &path, int lineno) override
    {
        emit m_core.fileSkipped(QStringLiteral("%1:%2").arg(path).arg(lineno), int(SkipReason::TooComplex));
    }

private:
    void lockEmit()
    {
        if (m_holding)
            return;
        m_core.m_emitLock.lock();
        tsanAcquire(&m_core.m_emitLock);
        m_holding = true;
    }
    void emitProgress()
    {
        for (const QString &path : qAsConst(m_unreported)) {
            emit m_core.progressSrchCount();
            emit m_core.progressFileReport(path);
        }
        m_unreported.clear();
    }

    TextGrepCore &m_core;
    BlockSearcher m_blocks;
    QStringList m_unreported;
    bool m_holding = false;   // this searcher holds m_emitLock
    bool m_emitFoundAt = false;   // foundAt has receivers (see fileHit())
};

void TextGrepCore::doLoadFile()
{
    tsanAcquire(this);
    QByteArray buffer;   // reused from file to file
    // Only asked whether a file's bytes can hold a hit (see loadFile()).
    Searcher screen(*this);
    QString path;
    for (;;) {
        if (aborted())
            break;
        // About to wait for the walkers: the searchers get what is loaded first.
        auto got = m_files.pop(path, 0);
        if (got == BoundedQueue<QString>::Pop::TimedOut) {
            postData();
            got = m_files.pop(path);
        }
        if (got != BoundedQueue<QString>::Pop::Item)
            break;
        loadFile(path, buffer, screen.blocks());
        pace();
    }
    postData();
    m_data.close();
    workerLeft();
    qCDebug(lcGrepEngine) << "-----load file End----";
    tsanRelease(this);
}

// Opens and reads a file of at most WholeReadBytes and asks whether its
// bytes can hold a hit at all: Bytes (buffer holds the file, block its
// sample and encoding), RuledOut, or Left when the file is not searched
// (named by fileSkipped unless it is binary). A larger file is Pieces: it
// is searched piece by piece (see searchPieces()).
TextGrepCore::Screened TextGrepCore::readAndScreen(Platform::ReadOnlyFile &file, const QString &path,
                                                   QByteArray &buffer, const BlockSearcher &screen,
                                                   DataBlock &block)
{
    // Only regular files: opening a FIFO or a device would block or never end.
    const FileLoader::Result sized = FileLoader::checkSize(file, m_request.options);
    if (sized != FileLoader::Result::Ok) {
        reportUnloaded(path, sized, file.notRegular());
        return Screened::Left;
    }
    if (file.size() > FileLoader::WholeReadBytes)
        return Screened::Pieces;
    const FileLoader::Result read = FileLoader::read(file, buffer, block.sample, m_request.options);
    if (read != FileLoader::Result::Ok) {
        reportUnloaded(path, read, false);
        return Screened::Left;
    }
    const auto encoding = screen.screen(buffer, block.sample, m_detectOptions);
    if (!encoding)
        return Screened::RuledOut;
    block.encoding = *encoding;
    return Screened::Bytes;
}

// The loader screens a file's bytes while they are still in the processor's
// cache; most files cannot hold a hit and only their path goes on. Searchers
// short of work read files themselves (see takeUnopened()), so reading is
// shared whichever stage is slower. Large files always go to a searcher,
// which reads them in pieces.
void TextGrepCore::loadFile(const QString &path, QByteArray &buffer, const BlockSearcher &screen)
{
    DataBlock block;
    block.path = path;
    const qint64 pathCost = 2 * path.size() + 64;
    Platform::ReadOnlyFile file(path);
    switch (readAndScreen(file, path, buffer, screen, block)) {
    case Screened::Left:
        return;
    case Screened::Pieces:
        block.unopened = true;
        queueBlock(std::move(block), FileLoader::PieceBytes + pathCost, true);
        return;
    case Screened::RuledOut:
        block.ruledOut = true;
        queueBlock(std::move(block), pathCost);
        return;
    case Screened::Bytes:
        break;
    }
    block.raw = std::move(buffer);
    // The memory held, not the bytes read, counts against the queue's limit.
    const qint64 cost = qint64(block.raw.capacity()) + pathCost;
    queueBlock(std::move(block), cost);
    m_buffers.take(buffer);
}

// Blocks go to the searchers in runs of DataBatch: each release of the queue
// that wakes a waiting searcher is a system call and a switch of threads.
// A run goes at once when a searcher is to read the file itself (the
// searchers are short of work), and before the loader waits for files.
void TextGrepCore::queueBlock(DataBlock &&block, qint64 cost, bool now)
{
    m_unposted.emplace_back(std::move(block), cost);
    if (now || int(m_unposted.size()) >= DataBatch)
        postData();
}

void TextGrepCore::postData()
{
    m_data.pushBatch(m_unposted);
}

void TextGrepCore::doSearch()
{
    tsanAcquire(this);
    bool last;
    {
        Searcher searcher(*this);
        QByteArray own;   // files it opens itself are read into it, again and again
        DataBlock block;
        while (!aborted()) {
            // With nothing loaded, the next file is read here (see takeUnopened()).
            auto got = m_data.pop(block, 0);
            if (got == BoundedQueue<DataBlock>::Pop::TimedOut && takeUnopened(block))
                got = BoundedQueue<DataBlock>::Pop::Item;
            else if (got == BoundedQueue<DataBlock>::Pop::TimedOut)
                got = m_data.pop(block, searcher.holdsProgress() ? ProgressHoldMs : -1);
            // Progress held back goes out when a wait lasts.
            if (got == BoundedQueue<DataBlock>::Pop::TimedOut) {
                searcher.flushProgress();
                continue;
            }
            if (got != BoundedQueue<DataBlock>::Pop::Item)
                break;
            searchBlock(searcher, block, own);
            searcher.endFile();
            m_buffers.give(block.raw);
            block = DataBlock();
            if (own.capacity() > BufferPool::SpareBufferMaxBytes)
                own = QByteArray();
            pace();
        }
        searcher.flushProgress();
        Locker locker(&m_countsLock);
        const QVector<int> &counts = searcher.blocks().hitCounts();
        for (int i = 0; i < counts.size() && i < m_hitCounts.size(); ++i)
            m_hitCounts[i] += counts.at(i);
        last = --m_searchersBusy == 0;
    }
    if (!last) {
        tsanRelease(this);
        return;
    }
    {
        Locker locker(&m_monitorWakeLock);
        m_searchLoopDone = true;
    }
    wakeMonitor();

    qCDebug(lcGrepEngine) << "-----doSearch End---- loop start ----";
    runMonitor(true);
    qCDebug(lcGrepEngine) << "-----search End----";
    // The spare read buffers serve no one once every stage has left; the
    // window is about to fill its results and needs the memory more.
    m_buffers.clear();
    QVector<int> counts;
    {
        Locker locker(&m_countsLock);
        counts = m_hitCounts;
    }
    emit finished(aborted(), counts);
    tsanRelease(this);
}

// With nothing loaded, a searcher reads the next file itself rather than
// wait for the loader: a hand-over per file would wake a thread per file,
// and the two would take turns on one core while the other stays idle.
bool TextGrepCore::takeUnopened(DataBlock &block)
{
    QString path;
    if (m_files.pop(path, 0) != BoundedQueue<QString>::Pop::Item)
        return false;
    block = DataBlock();
    block.path = std::move(path);
    block.unopened = true;
    return true;
}

void TextGrepCore::searchBlock(Searcher &searcher, DataBlock &block, QByteArray &own)
{
    BlockSearcher &blocks = searcher.blocks();
    if (!block.unopened) {
        searcher.took(block.path);
        if (!block.ruledOut)
            blocks.search(block.path, block.raw, block.encoding);
        return;
    }
    // Not opened by the loader: the same checks as the loader's. A file that
    // cannot be read, is too large or binary is dropped unannounced.
    Platform::ReadOnlyFile file(block.path);
    switch (readAndScreen(file, block.path, own, blocks, block)) {
    case Screened::Left:
        return;
    case Screened::RuledOut:
        searcher.took(block.path);
        return;
    case Screened::Bytes:
        searcher.took(block.path);
        blocks.search(block.path, own, block.encoding);
        return;
    case Screened::Pieces:
        searchPieces(searcher, file, block.path, own);
        return;
    }
}

// A large file is read and searched piece by piece: memory stays at about a
// piece whatever its size, and a piece in which no literal occurs is only
// counted. A file whose encoding keeps a state from line to line, or a
// search that reports the lines after a hit, reads it whole instead.
void TextGrepCore::searchPieces(Searcher &searcher, Platform::ReadOnlyFile &file, const QString &path,
                                QByteArray &buffer)
{
    BlockSearcher &blocks = searcher.blocks();
    FileLoader::PieceReader reader(file, buffer);
    const char *begin = nullptr;
    const char *end = nullptr;
    if (!reader.readStart(begin, end)) {
        reportUnloaded(path, FileLoader::Result::Unreadable, false);
        return;
    }
    const int sample = int(qMin(qint64(end - begin), qint64(m_request.options.sampleBytes)));
    if (TextEncoding::looksBinary(begin, sample))
        return;
    const TextEncoding::Encoding encoding =
        TextEncoding::detectTextEncoding(begin, uint32_t(sample), m_detectOptions).encoding;
    searcher.took(path, true);   // the file takes a while
    int unit = 1;
    bool bigEndian = false;
    if (!blocks.searchesInPieces(encoding, unit, bigEndian)) {
        int whole = 0;
        FileLoader::Result read = file.rewind() ? FileLoader::read(file, buffer, whole, m_request.options)
                                                : FileLoader::Result::Unreadable;
        if (read != FileLoader::Result::Ok) {
            reportUnloaded(path, read, false);
            return;
        }
        if (const auto screened = blocks.screen(buffer, whole, m_detectOptions))
            blocks.search(path, buffer, *screened);
        return;
    }
    reader.setUnit(unit, bigEndian);
    BlockSearcher::FileSearch search(blocks, path, encoding);
    while (!search.ended() && !aborted() && reader.next(begin, end)) {
        if (!blocks.passPiece(search, begin, end))
            blocks.searchPiece(search, begin, end, reader.atFileStart());
    }
    if (reader.failed())
        reportUnloaded(path, FileLoader::Result::Unreadable, false);
}
