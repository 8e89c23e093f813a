#include "replace/replacerun.h"

#include "grep/linematcher.h"
#include "grep/resulttext.h"
#include "grep/textencoding.h"
#include "platform/platform.h"
#include "replace/linebytes.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QSet>

#include <deque>
#include <memory>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

bool ReplaceRun::isFileLine(const QString &line)
{
    return line.size() > 4 && line.at(0) == QLatin1Char(':');
}

bool ReplaceRun::isHitLine(const QString &line)
{
    // "\s*[0-9]+:\s*[0-9]+" at the start; the classes do not overlap, so
    // one pass decides as the expression would.
    if (line.size() < 7)
        return false;
    int i = 0;
    const int n = line.size();
    auto blanks = [&] {
        while (i < n && line.at(i).isSpace())
            ++i;
    };
    auto digits = [&] {
        const int from = i;
        while (i < n && isAsciiDigit(line.at(i)))
            ++i;
        return i > from;
    };
    blanks();
    if (!digits() || i >= n || line.at(i) != QLatin1Char(':'))
        return false;
    ++i;
    blanks();
    return digits();
}

ResultHit ReplaceRun::parseHitLine(const QString &line)
{
    ResultHit hit;
    const int first = line.indexOf(QLatin1Char(':'));
    const int second = first < 0 ? -1 : line.indexOf(QLatin1Char(':'), first + 1);
    hit.line = line.leftRef(first).trimmed().toInt();
    hit.column = (second < 0 ? line.midRef(first + 1) : line.midRef(first + 1, second - first - 1)).trimmed().toInt();
    if (second >= 0) {
        hit.text = line.mid(second + 1);
        hit.hasText = true;
    }
    return hit;
}

QVector<ResultFile> ReplaceRun::parseResults(const QString &text)
{
    QVector<ResultFile> files;
    QString current;
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    for (QStringRef ref : lines) {
        // A saved log ends its lines with CR LF; no line of a result holds a CR.
        if (ref.endsWith(QLatin1Char('\r')))
            ref.chop(1);
        const QString line = ref.toString();
        if (isFileLine(line)) {
            current = ResultText::filePath(line);
            continue;
        }
        if (!isHitLine(line) || current.isEmpty())
            continue;
        // Hits of one file stay together until a hit of another file comes.
        if (files.isEmpty() || files.last().path != current)
            files.append(ResultFile{current, {}});
        files.last().hits.append(parseHitLine(line));
    }
    return files;
}

ReplaceRun::ReplaceRun(const ReplaceOptions &options)
    : m_options(options)
{
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const QString &pattern : options.searchlist)
        m_patterns.append(QRegExp(pattern, cs, QRegExp::RegExp));
    // Most of a write is waiting for the disk (the new file and the journal
    // record are each flushed); many at once share those waits. On two
    // cores sixteen did best, more gained nothing.
    m_writers.setMaxThreadCount(kWriters);
}

ReplaceRun::~ReplaceRun()
{
    m_writers.waitForDone();
}

int ReplaceRun::applyPatterns(QString &text, bool *insertsNonAscii) const
{
    int matched = 0;
    bool nonAscii = false;
    QString work = text;
    for (int i = 0; i < m_patterns.size(); ++i) {
        const QString replacement = m_options.replacelist.value(i);
        const int result = LineMatcher::replaceWithin(work, m_patterns.at(i), replacement);
        if (result < 0)
            return -1;
        if (result == 0)
            continue;
        nonAscii = nonAscii || !isAscii(replacement);
        ++matched;
    }
    text = work;
    if (insertsNonAscii && nonAscii)
        *insertsNonAscii = true;
    return matched;
}

bool ReplaceRun::changedSinceSearch(const QString &path, const Platform::FileIdentity &file) const
{
    if (!m_options.notModifiedAfter.isValid())
        return false;
    const auto own = m_written.constFind(path);
    if (own != m_written.constEnd() && own->identity == file)
        return false;   // as this run left it
    // In the search's precision (milliseconds), without a time zone to
    // look up for every file.
    return file.modifiedNs / 1000000 > m_options.notModifiedAfter.toMSecsSinceEpoch();
}

// A write and the digest of what it wrote, taken on the writer's thread.
struct ReplaceRun::WriteDone {
    DocumentFile::WriteResult result;
    QByteArray after;
};

// What became of one file of the results. Files are read and prepared one
// after the other, but written by a few threads at once: each write waits
// for its data to reach the disk before it renames anything, and those
// waits overlap. Outcomes are taken in the order of the results, so the
// summary reads the same as if every file had been written in turn.
struct ReplaceRun::Outcome {
    QString path;
    QString realPath;   // links followed
    QVector<ReplaceSummary::Entry> passedLines;
    bool skipped = false;
    ReplaceSummary::Entry skip;
    bool writing = false;
    std::future<WriteDone> written;
    int places = 0;
    QHash<int, QString> originalLines;   // each rewritten line as the search read it
    QByteArray before;   // digest of the content read, for the journal
    qint64 size = 0;     // of the new content, while it is being written
};

namespace {

bool holdsControlCharacter(const QString &path)
{
    for (QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// How long a run waits between two looks at another run's lock.
constexpr int kLockPollMs = 100;

} // namespace

ReplaceSummary ReplaceRun::run(const QVector<ResultFile> &files, ReplaceProgress *progress)
{
    ReplaceSummary summary;
    summary.filesToWrite = files.size();
    if (progress)
        progress->started(files.size());

    // One run at a time per journal folder: a run that read a file while
    // another rewrote it would write back content the other replaced.
    std::unique_ptr<Platform::FileLock> lock;
    if (!m_options.journalFolder.isEmpty()) {
        QDir().mkpath(m_options.journalFolder);
        lock.reset(new Platform::FileLock(ReplaceJournal::lockPath(m_options.journalFolder)));
        bool told = false;
        while (!lock->tryLock()) {
            if (lock->failed()) {
                // No lock file, no journal either: nothing may be written.
                summary.journalFailed = true;
                summary.journalFolder = m_options.journalFolder;
                return summary;
            }
            if (!told && progress)
                progress->waitingForOtherRun();
            told = true;
            if (progress && progress->stopRequested()) {
                summary.stopped = true;
                return summary;
            }
            QThread::msleep(kLockPollMs);
        }
        const ReplaceJournal header = ReplaceJournal::fromRun(
            m_options, ReplaceSummary(),
            m_options.startedAt.isValid() ? m_options.startedAt : QDateTime::currentDateTime());
        m_journal = std::make_shared<ReplaceJournal::Writer>(m_options.journalFolder, header);
    }

    // What a killed run left in the folders this one works in goes first.
    if (m_journal) {
        QSet<QString> folders;
        for (const ResultFile &file : files) {
            if (holdsControlCharacter(file.path))
                continue;
            const QString folder = QFileInfo(file.path).absolutePath();
            if (folders.contains(folder))
                continue;
            folders.insert(folder);
            DocumentFile::removeStaleTemporaries(folder);
            if (!m_options.write.backupFolder.isEmpty())
                DocumentFile::removeStaleTemporaries(DocumentFile::backupFolder(file.path, m_options.write));
        }
    }

    std::deque<Outcome> outcomes;
    qint64 pendingBytes = 0;   // new content held by the writes in flight
    // Files with a write in flight, by their real path: a file named again,
    // or through a link, is read only once its earlier write is done.
    QSet<QString> beingWritten;
    auto takeFirst = [&] {
        Outcome &o = outcomes.front();
        finish(o, summary);
        beingWritten.remove(o.realPath);
        outcomes.pop_front();
    };
    for (int i = 0; i < files.size(); ++i) {
        if (progress && progress->stopRequested()) {
            summary.stopped = true;
            break;
        }
        // A record that could not be written stops the run before the next file.
        if (m_journal && m_journal->failed())
            break;
        const QString &path = files.at(i).path;
        QString realPath;
        if (!holdsControlCharacter(path)) {
            realPath = QFileInfo(path).canonicalFilePath();
            if (realPath.isEmpty())
                realPath = path;
        }
        if (beingWritten.contains(realPath)) {
            while (!outcomes.empty())
                takeFirst();
        }
        if (progress)
            progress->fileStarted(i, path);
        outcomes.push_back(prepare(files.at(i), realPath));
        outcomes.back().realPath = realPath;
        if (outcomes.back().writing)
            beingWritten.insert(realPath);
        pendingBytes += outcomes.back().size;
        while (!outcomes.empty()
               && (!outcomes.front().writing || int(outcomes.size()) > kMaxPendingWrites
                   || pendingBytes > kMaxPendingBytes)) {
            pendingBytes -= outcomes.front().size;
            takeFirst();
        }
        summary.filesDone = i + 1;
    }
    while (!outcomes.empty())
        takeFirst();
    if (m_journal) {
        if (m_journal->failed()) {
            summary.journalFailed = true;
        } else if (!m_journal->finish()) {
            summary.endNotRecorded = true;
        }
        summary.journal = m_journal->path();
        summary.journalFolder = m_options.journalFolder;
        if (summary.journalFailed) {
            // Files looked at but not written for it are counted as not done.
            summary.filesDone = qMin(summary.filesDone, summary.filesWritten + summary.skippedFiles.size());
        }
    }
    return summary;
}

void ReplaceRun::finish(Outcome &outcome, ReplaceSummary &summary)
{
    summary.passedLines += outcome.passedLines;
    if (outcome.skipped) {
        summary.skippedFiles.append(outcome.skip);
        return;
    }
    if (!outcome.writing)
        return;
    const WriteDone done = outcome.written.get();
    const DocumentFile::WriteResult &written = done.result;
    auto skip = [&](ReplaceProblem problem, const QString &detail = QString()) {
        summary.skippedFiles.append(ReplaceSummary::Entry{outcome.path, problem, 0, detail});
    };
    switch (written.status) {
    case DocumentFile::WriteStatus::Ok:
        break;
    case DocumentFile::WriteStatus::NotAFile:
        return skip(ReplaceProblem::NotAFile);
    case DocumentFile::WriteStatus::BackupFailed:
        return skip(ReplaceProblem::BackupFailed, written.backup);
    case DocumentFile::WriteStatus::WriteFailed:
    case DocumentFile::WriteStatus::ReplaceFailed:
        return skip(ReplaceProblem::WriteFailed);
    case DocumentFile::WriteStatus::Changed:
        return skip(ReplaceProblem::Modified);
    case DocumentFile::WriteStatus::NotRecorded:
        return skip(ReplaceProblem::NotRecorded);
    }
    ++summary.filesWritten;
    summary.placesReplaced += outcome.places;
    summary.written << outcome.path;
    if (!written.backup.isEmpty())
        summary.backups << written.backup;
    if (written.linksSplit)
        summary.linksSplit << outcome.path;
    m_backedUp.insert(outcome.realPath);
    summary.writes.append(ReplaceJournal::FileWrite{QFileInfo(written.target).absoluteFilePath(), written.backup,
                                                    outcome.before, done.after});

    // Keyed by the name the results use: the same file under another name
    // (a link) is changed since the search as far as that name can tell.
    Written &record = m_written[outcome.path];
    for (auto it = outcome.originalLines.constBegin(); it != outcome.originalLines.constEnd(); ++it) {
        if (!record.originalLines.contains(it.key()))
            record.originalLines.insert(it.key(), it.value());
    }
    record.identity = Platform::fileIdentity(outcome.path);
}

ReplaceRun::Outcome ReplaceRun::prepare(const ResultFile &file, const QString &realPath)
{
    Outcome outcome;
    outcome.path = file.path;
    const QString &path = file.path;
    auto skip = [&](ReplaceProblem problem, int line = 0, const QString &detail = QString()) {
        outcome.skipped = true;
        outcome.skip = ReplaceSummary::Entry{path, problem, line, detail};
        return std::move(outcome);
    };
    // Such a name was shown escaped; taken as it reads it could be another file.
    if (holdsControlCharacter(path))
        return skip(ReplaceProblem::ControlInName);

    // Which file is read: it is written only while it is still that one.
    const Platform::FileIdentity identity = Platform::fileIdentity(path);
    if (!identity.valid)
        return skip(Platform::entryKind(path) == Platform::EntryKind::Missing ? ReplaceProblem::Missing
                                                                              : ReplaceProblem::NotAFile);
    if (!identity.regular)
        return skip(ReplaceProblem::NotAFile);
    if (changedSinceSearch(path, identity))
        return skip(ReplaceProblem::Modified);
    // A file its owner made read-only is left alone, although it could be
    // replaced by a new one.
    if (!identity.ownerWritable)
        return skip(ReplaceProblem::ReadOnly);
    QByteArray bytes;
    switch (Platform::readWholeFile(path, m_options.read.sizeLimit, bytes)) {
    case Platform::WholeFileStatus::Ok:
        break;
    case Platform::WholeFileStatus::Missing:
        return skip(ReplaceProblem::Missing);
    case Platform::WholeFileStatus::Unreadable:
        return skip(ReplaceProblem::Unreadable);
    case Platform::WholeFileStatus::NotAFile:
        return skip(ReplaceProblem::NotAFile);
    case Platform::WholeFileStatus::TooLarge:
        return skip(ReplaceProblem::TooLarge);
    }

    // Guessed from the same sample, by the same rules, as the search and the
    // document loader did.
    const QByteArray sample = QByteArray::fromRawData(bytes.constData(), qMin(bytes.size(), qMax(0, m_options.read.detect.sampleSize)));
    if (TextEncoding::looksBinary(sample.constData(), sample.size()))
        return skip(ReplaceProblem::Binary);
    const TextEncoding::Detection detected =
        TextEncoding::detectTextEncoding(sample.constData(), uint32_t(sample.size()), m_options.read.detect);
    DocumentProperties properties;
    properties.encoding = detected.encoding;
    properties.lineBreak = detected.lineBreak;
    properties.bom = detected.bom;
    DocumentFile::settleGuess(bytes, properties);
    const QString encodingName = QLatin1String(TextEncoding::encodingName(properties.encoding));

    LineBytes lines(bytes, properties);
    const auto earlier = m_written.constFind(path);
    QHash<int, QString> originals;   // the file's text of each line visited
    QMap<int, QString> current;      // each visited line as the patterns left it
    bool insertsNonAscii = false;
    for (const ResultHit &hit : file.hits) {
        auto pass = [&](ReplaceProblem problem) {
            outcome.passedLines.append(ReplaceSummary::Entry{path, problem, hit.line, QString()});
        };
        if (!lines.hasLine(hit.line)) {
            pass(ReplaceProblem::NoSuchLine);
            continue;
        }
        const bool firstVisit = !originals.contains(hit.line);
        bool faithful = true;
        if (firstVisit)
            originals.insert(hit.line, lines.lineText(hit.line, &faithful));
        // The line the results show is what the search read, also where an
        // earlier visit of this run has rewritten it since.
        const QString shown = (earlier != m_written.constEnd() && earlier->originalLines.contains(hit.line))
                                  ? earlier->originalLines.value(hit.line)
                                  : originals.value(hit.line);
        if (!hit.hasText || hit.text != shown) {
            if (firstVisit)
                originals.remove(hit.line);
            pass(ReplaceProblem::TextDiffers);
            continue;
        }
        if (firstVisit) {
            // Its bytes would not come back: a wrong guess or invalid
            // sequences. Nothing of the file is written.
            if (!faithful)
                return skip(ReplaceProblem::NotFaithful, hit.line, encodingName);
            current.insert(hit.line, originals.value(hit.line));
        }
        // A second hit line for the same line works on what the first left.
        const int places = applyPatterns(current[hit.line], &insertsNonAscii);
        if (places < 0) {
            pass(ReplaceProblem::TooComplex);
            continue;
        }
        outcome.places += places;
    }

    for (auto it = current.constBegin(); it != current.constEnd(); ++it) {
        if (it.value() == originals.value(it.key()))
            continue;
        if (LineBytes::holdsLineBreak(it.value()))
            return skip(ReplaceProblem::LineBreakInserted, it.key());
        lines.setLineText(it.key(), it.value());
        outcome.originalLines.insert(it.key(), originals.value(it.key()));
    }
    // What a rewritten line keeps of itself encodes back to its own bytes
    // (checked above), and ASCII is the same bytes in every eight-bit
    // encoding here: a wrong guess shows only in other characters a
    // replacement brings in. Those are encoded only into a file the encoding
    // reads whole without a fault and writes back byte for byte, so that
    // EUC-JP bytes never go into a Shift-JIS file taken for EUC-JP. (Odd
    // bytes elsewhere in a file otherwise stay as they are, untouched.)
    if (insertsNonAscii && lines.isChanged()) {
        bool wholeFaithful = true;
        DocumentFile::decode(bytes, properties, &wholeFaithful);
        if (!wholeFaithful)
            return skip(ReplaceProblem::FileNotFaithful, 0, encodingName);
    }
    // Nothing changed: no write, no backup.
    if (!lines.isChanged())
        return outcome;
    const LineBytes::Result assembled = lines.assemble();
    if (assembled.unrepresentableLine > 0)
        return skip(ReplaceProblem::Unrepresentable, assembled.unrepresentableLine, encodingName);

    auto promise = std::make_shared<std::promise<WriteDone>>();
    outcome.written = promise->get_future();
    outcome.writing = true;
    DocumentFile::WriteOptions options = m_options.write;
    options.expected = identity;
    // A file written again in this run keeps its first backup, the content
    // before the run; a second would hold only the first rewrite.
    if (m_backedUp.contains(realPath)) {
        options.backup = false;
    } else if (!options.numberedBackups) {
        const QString base = DocumentFile::backupBase(realPath, options);
        const QString owner = m_backupOwners.value(base);
        if (owner.isEmpty())
            m_backupOwners.insert(base, realPath);
        else if (owner != realPath)
            options.numberedBackups = true;
    }
    const QByteArray newBytes = assembled.bytes;
    outcome.size = newBytes.size();
    // Taken here: the old content is not kept until its write is done.
    outcome.before = ReplaceJournal::digest(bytes);
    const QByteArray before = outcome.before;
    const QByteArray after = ReplaceJournal::digest(newBytes);
    if (m_journal) {
        // The record is on disk before the file is replaced.
        std::shared_ptr<ReplaceJournal::Writer> journal = m_journal;
        options.beforeReplace = [journal, before, after](const DocumentFile::WriteResult &planned) {
            return journal->append(ReplaceJournal::FileWrite{QFileInfo(planned.target).absoluteFilePath(),
                                                             planned.backup, before, after});
        };
    }
    m_writers.start([promise, path, newBytes, options, after] {
        WriteDone done;
        done.result = DocumentFile::write(path, newBytes, options);
        if (done.result.status == DocumentFile::WriteStatus::Ok)
            done.after = after;
        promise->set_value(std::move(done));
    });
    return outcome;
}
