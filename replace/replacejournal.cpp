/*
 * Turns the record of a replace run into lines of JSON and back, and keeps it on disk. A journal
 * gets there in two ways: save() replaces a file as a whole from toText(), while Writer adds
 * header, file records and end one at a time as the run goes on. Both use headerText(),
 * recordText() and endText(), so parse() reads either result, handing JSON to parseLines() and the
 * older text form to parseTabbed(). In Writer, m_lock guards the counters and the writes, but not
 * the wait for the disk. finish() has to come after each append() has returned, because it closes
 * the file.
 */
#include "replace/replacejournal.h"

#include "platform/appfolders.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "replace/replacerun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace {

// The first line of the tab-separated journals of earlier releases.
const char kMagic[] = "torbalo-replace-journal 1";
const char kNamePrefix[] = "replace-";
const char kNameSuffix[] = ".journal";

QString timeText(const QDateTime &time)
{
    // With its offset written out, so the time reads the same in any zone.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Accepts just the form digest() gives: SHA-256 is 32 bytes, so 64 hex digits, in lower case as
// toHex() writes them.
bool isHexDigest(const QByteArray &hex)
{
    if (hex.size() != 64)
        return false;
    for (const char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

bool ReplaceJournal::isValidWrite(const FileWrite &f)
{
    return QFileInfo(f.path).isAbsolute() && (f.backup.isEmpty() || QFileInfo(f.backup).isAbsolute())
           && isHexDigest(f.before) && isHexDigest(f.after);
}

QByteArray ReplaceJournal::digest(const QByteArray &content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

ReplaceJournal ReplaceJournal::fromRun(const ReplaceOptions &options, const ReplaceSummary &summary,
                                       const QDateTime &time)
{
    ReplaceJournal journal;
    journal.time = time;
    journal.caseInsensitive = options.caseInsensitive;
    journal.searchlist = options.searchlist;
    journal.replacelist = options.replacelist;
    journal.backupRuleKnown = true;
    journal.numberedBackups = options.write.numberedBackups;
    journal.backupFolder = options.write.backupFolder;
    journal.files = summary.writes;
    return journal;
}

namespace {

const char kFormat[] = "torbalo-replace-journal";
constexpr int kVersion = 2;

// A path that is not UTF-8 goes as people read it, and as its bytes: the
// bytes are what it is read back from.
void putPath(QJsonObject &o, const QString &key, const QString &path)
{
    if (!Platform::hasRawBytes(path)) {
        o.insert(key, path);
        return;
    }
    o.insert(key, Platform::displayPath(path));
    o.insert(key + QLatin1String("Bytes"), QString::fromLatin1(Platform::pathBytes(path).toBase64()));
}

// Fails when the key is missing, which is why putPath() writes an empty path as well. A Bytes
// field, if present, wins over the readable text, and damaged base64 fails the whole field rather
// than yielding some other path.
bool takePath(const QJsonObject &o, const QString &key, QString &path)
{
    const QJsonValue text = o.value(key);
    if (!text.isString())
        return false;
    const QJsonValue bytes = o.value(key + QLatin1String("Bytes"));
    if (bytes.isUndefined()) {
        path = text.toString();
        return true;
    }
    if (!bytes.isString())
        return false;
    const QByteArray::FromBase64Result raw =
        QByteArray::fromBase64Encoding(bytes.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (raw.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return false;
    path = Platform::pathFromBytes(raw.decoded);
    return true;
}

// Compact JSON has no raw line breaks, and one inside a string is written as an escape, so a
// pattern holding a line feed still takes a single line. parse() relies on that when it splits the
// text.
QByteArray line(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

bool takeTime(const QJsonObject &o, QDateTime &time)
{
    const QJsonValue v = o.value(QLatin1String("time"));
    time = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    return v.isString() && time.isValid();
}

bool takeString(const QJsonObject &o, const char *key, QString &value)
{
    const QJsonValue v = o.value(QLatin1String(key));
    value = v.toString();
    return v.isString();
}

} // namespace

QByteArray ReplaceJournal::headerText() const
{
    QJsonObject o;
    o.insert(QStringLiteral("record"), QStringLiteral("header"));
    o.insert(QStringLiteral("format"), QLatin1String(kFormat));
    o.insert(QStringLiteral("version"), kVersion);
    o.insert(QStringLiteral("time"), timeText(time));
    o.insert(QStringLiteral("case"), caseInsensitive ? QStringLiteral("insensitive") : QStringLiteral("sensitive"));
    QJsonArray patterns;
    for (int i = 0; i < searchlist.size(); ++i) {
        // value(i) gives an empty string past the end of replacelist, so with three searches and
        // one replacement the last two are recorded with an empty replacement.
        patterns.append(QJsonObject{{QStringLiteral("search"), searchlist.at(i)},
                                    {QStringLiteral("replace"), replacelist.value(i)}});
    }
    o.insert(QStringLiteral("patterns"), patterns);
    // Left out for a journal of a release that did not record the rule.
    if (backupRuleKnown) {
        QJsonObject backup;
        backup.insert(QStringLiteral("rule"), numberedBackups ? QStringLiteral("numbered") : QStringLiteral("single"));
        putPath(backup, QStringLiteral("folder"), backupFolder);
        o.insert(QStringLiteral("backup"), backup);
    }
    return line(o);
}

QByteArray ReplaceJournal::recordText(const FileWrite &f)
{
    QJsonObject o;
    o.insert(QStringLiteral("record"), QStringLiteral("file"));
    putPath(o, QStringLiteral("path"), f.path);
    putPath(o, QStringLiteral("backup"), f.backup);
    o.insert(QStringLiteral("before"), QString::fromLatin1(f.before));
    o.insert(QStringLiteral("after"), QString::fromLatin1(f.after));
    return line(o);
}

QByteArray ReplaceJournal::endText(int files)
{
    return line(QJsonObject{{QStringLiteral("record"), QStringLiteral("end")}, {QStringLiteral("files"), files}});
}

QByteArray ReplaceJournal::toText() const
{
    QByteArray text = headerText();
    for (const FileWrite &f : files)
        text += recordText(f);
    // The order here is the one parseLines() accepts. An unfinished run can be marked undone too,
    // so that record may follow the file records directly.
    if (finished)
        text += endText(files.size());
    if (undoneAt.isValid()) {
        text += line(QJsonObject{{QStringLiteral("record"), QStringLiteral("undone")},
                                 {QStringLiteral("time"), timeText(undoneAt)}});
    }
    return text;
}

bool ReplaceJournal::parse(const QByteArray &text, ReplaceJournal &journal, QString *error)
{
    journal = ReplaceJournal();
    // split() gives at least one piece, so last() is valid even for empty text. "a\nb\n" becomes
    // a, b and an empty piece, which is dropped; in "a\nb" the piece b counts as cut.
    QVector<QByteArray> lines = text.split('\n').toVector();
    // A last line without its line break was cut off as it was written: in
    // a run that did not end it was never acted on, else the journal is cut.
    // Its bytes may end inside a character, so it is dropped unread.
    const bool cut = !lines.last().isEmpty();
    lines.removeLast();
    int lineNumber = 0;
    bool ok = !lines.isEmpty() && lines.first() == kMagic ? parseTabbed(lines, journal, lineNumber)
                                                          : parseLines(lines, journal, lineNumber);
    if (ok && cut && (journal.finished || journal.undoneAt.isValid())) {
        lineNumber = lines.size() + 1;
        ok = false;
    }
    if (!ok && error)
        *error = QString::number(lineNumber);
    return ok;
}

// Checks the order of the records as well as their content: header, any number of files, then at
// most one end and one undone. lineNumber is raised before a line is examined, so on failure it
// names the line at fault; it stays 0 when there was no whole line. journal may be left partly
// filled on failure.
bool ReplaceJournal::parseLines(const QVector<QByteArray> &lines, ReplaceJournal &journal, int &lineNumber)
{
    bool ended = false;
    bool undone = false;
    for (const QByteArray &raw : lines) {
        ++lineNumber;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(raw, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return false;
        const QJsonObject o = document.object();
        QString record;
        if (!takeString(o, "record", record))
            return false;
        if (lineNumber == 1) {
            // The header is the first line and only there.
            if (record != QLatin1String("header") || o.value(QLatin1String("format")).toString() != QLatin1String(kFormat)
                || o.value(QLatin1String("version")).toInt() != kVersion || !takeTime(o, journal.time))
                return false;
            QString caseRule;
            if (!takeString(o, "case", caseRule))
                return false;
            // Another string than "insensitive" reads as sensitive; only a missing or non-string
            // value is an error.
            journal.caseInsensitive = caseRule == QLatin1String("insensitive");
            const QJsonValue patterns = o.value(QLatin1String("patterns"));
            if (!patterns.isArray())
                return false;
            for (const QJsonValue &p : patterns.toArray()) {
                QString search;
                QString replace;
                if (!takeString(p.toObject(), "search", search) || !takeString(p.toObject(), "replace", replace))
                    return false;
                journal.searchlist << search;
                journal.replacelist << replace;
            }
            const QJsonValue backup = o.value(QLatin1String("backup"));
            if (!backup.isUndefined()) {
                QString rule;
                if (!takeString(backup.toObject(), "rule", rule)
                    || !takePath(backup.toObject(), QStringLiteral("folder"), journal.backupFolder))
                    return false;
                journal.backupRuleKnown = true;
                journal.numberedBackups = rule != QLatin1String("single");
            }
            continue;
        }
        if (undone || (ended && record != QLatin1String("undone")))
            return false;
        if (record == QLatin1String("file")) {
            FileWrite f;
            QString before;
            QString after;
            if (!takePath(o, QStringLiteral("path"), f.path) || !takePath(o, QStringLiteral("backup"), f.backup)
                || !takeString(o, "before", before) || !takeString(o, "after", after))
                return false;
            f.before = before.toLatin1();
            f.after = after.toLatin1();
            if (!isValidWrite(f))
                return false;
            journal.files.append(f);
        } else if (record == QLatin1String("end")) {
            const QJsonValue files = o.value(QLatin1String("files"));
            // Compared as a double, so that a count of 2.5 cannot pass for 2 by being cut to an
            // integer.
            if (!files.isDouble() || files.toDouble() != journal.files.size())
                return false;
            ended = true;
        } else if (record == QLatin1String("undone")) {
            if (!takeTime(o, journal.undoneAt))
                return false;
            undone = true;
        } else {
            return false;
        }
    }
    // Not even the header is whole.
    if (lineNumber < 1)
        return false;
    // Set in either case, because a new ReplaceJournal starts as finished and one without an end
    // record must read as cut short.
    journal.finished = ended;
    return true;
}

// error holds the system's text for Unreadable but a line number for Invalid, so a caller has to
// look at the status before showing it.
ReplaceJournal::LoadStatus ReplaceJournal::load(const QString &path, ReplaceJournal &journal, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return LoadStatus::Unreadable;
    }
    const QByteArray text = f.readAll();
    // readAll() returns what it got before an error, and such a part could parse as an unfinished
    // run, so the error state is checked first.
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return LoadStatus::Unreadable;
    }
    return parse(text, journal, error) ? LoadStatus::Ok : LoadStatus::Invalid;
}

bool ReplaceJournal::save(const QString &path) const
{
    Platform::ReplacementFile file(path);
    if (!file.write(toText(), Platform::fileMetadata(file.target())) || !file.commit())
        return false;
    // So that an undo's mark outlasts a power cut; it is in place already.
    Platform::syncFolder(QFileInfo(file.target()).absolutePath());
    return true;
}

QString ReplaceJournal::defaultFolder()
{
    return Platform::appFolders().state + QLatin1String("log");
}

QString ReplaceJournal::saveNew(const QString &folder) const
{
    if (!QDir().mkpath(folder))
        return QString();
    // Two runs within the same millisecond get numbers that keep their order.
    const QString stem = QLatin1String(kNamePrefix)
                         + time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // The number is padded so that 02 sorts before 10. The time is in UTC: a run at
    // 22:50:00.123+09:00 has 135000-123 in its name. Only the first free number is tried; if
    // save() fails there, or all 99 are taken, the result is empty.
    for (int n = 1; n < 100; ++n) {
        const QString path = QDir(folder).filePath(stem + QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0'))
                                                   + QLatin1String(kNameSuffix));
        if (QFileInfo::exists(path))
            continue;
        return save(path) ? path : QString();
    }
    return QString();
}

// Names sort by time, so the last is the newest. The pattern does not match replace.lock in the
// same folder. A missing folder lists nothing and gives an empty string.
QString ReplaceJournal::latest(const QString &folder)
{
    const QStringList names =
        QDir(folder).entryList({QLatin1String(kNamePrefix) + QLatin1Char('*') + QLatin1String(kNameSuffix)},
                               QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : QDir(folder).filePath(names.last());
}

QString ReplaceJournal::lockPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("replace.lock"));
}

// The header text is fixed here, but no file is made yet: a run that replaces nothing leaves no
// journal.
ReplaceJournal::Writer::Writer(const QString &folder, const ReplaceJournal &header)
    : m_folder(folder)
    , m_time(header.time)
    , m_headerText(header.headerText())
{
}

// Writes no end record, so if files were recorded and finish() was not called, the journal reads
// as cut short.
ReplaceJournal::Writer::~Writer() = default;

// The file is unbuffered, so a short count shows here and not at some later flush. m_good is the
// length up to the last complete record: with 1100 good bytes and 150 of a 400-byte record
// written, the file goes back to 1100.
bool ReplaceJournal::Writer::writeRecord(const QByteArray &text)
{
    // One write per record; a record cut off by a full disk is taken back,
    // so that the journal ends on a whole line.
    if (m_file.write(text) != text.size()) {
        m_failed = true;
        // A journal of no file tells nothing, and would hide the one before.
        if (m_records == 0)
            m_file.remove();
        else
            m_file.resize(m_good);
        return false;
    }
    m_good += text.size();
    return true;
}

// Takes m_lock itself on failure, and the mutex is not recursive, so a caller that holds it would
// deadlock.
bool ReplaceJournal::Writer::flush()
{
    if (Platform::syncData(m_file.handle()))
        return true;
    QMutexLocker locker(&m_lock);
    m_failed = true;
    return false;
}

bool ReplaceJournal::Writer::append(const FileWrite &write)
{
    const QByteArray record = recordText(write);
    {
        QMutexLocker locker(&m_lock);
        if (m_failed)
            return false;
        if (!m_file.isOpen()) {
            if (!QDir().mkpath(m_folder)) {
                m_failed = true;
                return false;
            }
            // Named after the run's time; a name is taken by making the file.
            const QString stem = QLatin1String(kNamePrefix)
                                 + m_time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
            for (int n = 1; n < 100 && !m_file.isOpen(); ++n) {
                m_file.setFileName(QDir(m_folder).filePath(stem + QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0'))
                                                           + QLatin1String(kNameSuffix)));
                if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
                    break;
                // NewOnly fails on an existing name, and then the next number is tried. If no such
                // file exists the cause lies elsewhere, such as a folder without write permission,
                // and other numbers would not help.
                if (!QFileInfo::exists(m_file.fileName()))
                    break;
            }
            if (!m_file.isOpen()) {
                m_failed = true;
                return false;
            }
            // The header is not flushed by itself; the flush after the first record covers both.
            // m_records is still 0, so a failure in either write removes the file.
            if (!writeRecord(m_headerText))
                return false;
        }
        if (!writeRecord(record))
            return false;
        ++m_records;
        if (m_records == 1) {
            // The journal's name must last as long as the changes it records.
            locker.unlock();
            if (!flush())
                return false;
            Platform::syncFolder(m_folder);
            return true;
        }
    }
    // Flushed outside the lock: writers that wait on the disk at once share
    // one flush instead of queueing for one each.
    return flush();
}

bool ReplaceJournal::Writer::finish()
{
    {
        QMutexLocker locker(&m_lock);
        // No open file means that nothing was appended, that the journal could not be made, or
        // that finish() already ran; m_failed tells failure from the others.
        if (!m_file.isOpen())
            return !m_failed;
        if (m_failed || !writeRecord(endText(m_records)))
            return false;
    }
    const bool ok = flush();
    m_file.close();
    return ok;
}

bool ReplaceJournal::Writer::failed() const
{
    QMutexLocker locker(&m_lock);
    return m_failed;
}

// Decided by m_records, because the file name is set before the first record is whole and a failed
// first write removes the file. The name stays available after finish().
QString ReplaceJournal::Writer::path() const
{
    QMutexLocker locker(&m_lock);
    return m_records > 0 ? m_file.fileName() : QString();
}

int ReplaceJournal::Writer::records() const
{
    QMutexLocker locker(&m_lock);
    return m_records;
}
