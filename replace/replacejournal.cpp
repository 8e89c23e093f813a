#include "replace/replacejournal.h"

#include "platform/appfolders.h"
#include "platform/platform.h"
#include "replace/replacerun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTextCodec>

namespace {

const char kMagic[] = "torbalo-replace-journal 1";
const char kNamePrefix[] = "replace-";
const char kNameSuffix[] = ".journal";

QString timeText(const QDateTime &time)
{
    // With its offset written out, so the time reads the same in any zone.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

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

QString ReplaceJournal::escape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\')) {
            out += QLatin1String("\\\\");
        } else if (c == QLatin1Char('\t')) {
            out += QLatin1String("\\t");
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QLatin1String("\\r");
        } else if (c.isHighSurrogate() && i + 1 < field.size() && field.at(i + 1).isLowSurrogate()) {
            out += c;
            out += field.at(++i);
        } else if (u < 0x20 || u == 0x7F || c.isSurrogate()) {
            // A lone surrogate has no UTF-8 form; written as is it would
            // come back as something else.
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

bool ReplaceJournal::unescape(const QString &field, QString &out)
{
    out.clear();
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= field.size())
            return false;
        switch (field.at(i).unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'u': {
            bool ok = false;
            const ushort u = field.midRef(i + 1, 4).toUShort(&ok, 16);
            if (!ok || i + 4 >= field.size())
                return false;
            out += QChar(u);
            i += 4;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

namespace {

QString fieldsLine(const QStringList &fields)
{
    QStringList escaped;
    for (const QString &f : fields)
        escaped << ReplaceJournal::escape(f);
    return escaped.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

} // namespace

QByteArray ReplaceJournal::headerText() const
{
    QString text = QLatin1String(kMagic) + QLatin1Char('\n');
    text += fieldsLine({QStringLiteral("time"), timeText(time)});
    text += fieldsLine({QStringLiteral("case"), caseInsensitive ? QStringLiteral("insensitive") : QStringLiteral("sensitive")});
    for (int i = 0; i < searchlist.size(); ++i)
        text += fieldsLine({QStringLiteral("pattern"), searchlist.at(i), replacelist.value(i)});
    if (backupRuleKnown) {
        text += fieldsLine({QStringLiteral("backup"), numberedBackups ? QStringLiteral("numbered") : QStringLiteral("single"),
                            backupFolder});
    }
    return text.toUtf8();
}

QByteArray ReplaceJournal::recordText(const FileWrite &f)
{
    return fieldsLine({QStringLiteral("file"), f.path, f.backup, QString::fromLatin1(f.before),
                       QString::fromLatin1(f.after)})
        .toUtf8();
}

QByteArray ReplaceJournal::toText() const
{
    QByteArray text = headerText();
    for (const FileWrite &f : files)
        text += recordText(f);
    if (finished)
        text += fieldsLine({QStringLiteral("end"), QString::number(files.size())}).toUtf8();
    if (undoneAt.isValid())
        text += fieldsLine({QStringLiteral("undone"), timeText(undoneAt)}).toUtf8();
    return text;
}

bool ReplaceJournal::parse(const QByteArray &text, ReplaceJournal &journal, QString *error)
{
    journal = ReplaceJournal();
    int lineNumber = 0;
    // The error is the number of the line at fault.
    auto fail = [&] {
        if (error)
            *error = QString::number(lineNumber);
        return false;
    };
    QTextCodec::ConverterState state;
    const QString all = QTextCodec::codecForName("UTF-8")->toUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return fail();
    QVector<QStringRef> lines = all.splitRef(QLatin1Char('\n'));
    // A last line without its line break was cut off as it was written: in
    // a run that did not end it was never acted on, else the journal is cut.
    const bool cut = !lines.last().isEmpty();
    lines.removeLast();
    bool ended = false;
    bool undone = false;
    for (const QStringRef &raw : qAsConst(lines)) {
        ++lineNumber;
        if (lineNumber == 1) {
            if (raw != QLatin1String(kMagic))
                return fail();
            continue;
        }
        QStringList fields;
        for (const QStringRef &f : raw.split(QLatin1Char('\t'))) {
            QString value;
            if (!unescape(f.toString(), value))
                return fail();
            fields << value;
        }
        const QString &key = fields.at(0);
        if (undone || (ended && key != QLatin1String("undone")))
            return fail();
        if (key == QLatin1String("time") && fields.size() == 2) {
            journal.time = QDateTime::fromString(fields.at(1), Qt::ISODateWithMs);
            if (!journal.time.isValid())
                return fail();
        } else if (key == QLatin1String("case") && fields.size() == 2) {
            journal.caseInsensitive = fields.at(1) == QLatin1String("insensitive");
        } else if (key == QLatin1String("pattern") && fields.size() == 3) {
            journal.searchlist << fields.at(1);
            journal.replacelist << fields.at(2);
        } else if (key == QLatin1String("backup") && fields.size() == 3 && journal.files.isEmpty()) {
            journal.backupRuleKnown = true;
            journal.numberedBackups = fields.at(1) != QLatin1String("single");
            journal.backupFolder = fields.at(2);
        } else if (key == QLatin1String("file") && fields.size() == 5) {
            FileWrite f{fields.at(1), fields.at(2), fields.at(3).toLatin1(), fields.at(4).toLatin1()};
            if (!QFileInfo(f.path).isAbsolute() || (!f.backup.isEmpty() && !QFileInfo(f.backup).isAbsolute()))
                return fail();
            if (!isHexDigest(f.before) || !isHexDigest(f.after))
                return fail();
            journal.files.append(f);
        } else if (key == QLatin1String("end") && fields.size() == 2) {
            bool ok = false;
            if (fields.at(1).toInt(&ok) != journal.files.size() || !ok)
                return fail();
            ended = true;
        } else if (key == QLatin1String("undone") && fields.size() == 2) {
            journal.undoneAt = QDateTime::fromString(fields.at(1), Qt::ISODateWithMs);
            if (!journal.undoneAt.isValid())
                return fail();
            undone = true;
        } else {
            return fail();
        }
    }
    if (cut && (ended || undone)) {
        lineNumber = lines.size() + 1;
        return fail();
    }
    // The header is written whole before any record.
    if (lineNumber < 3 || !journal.time.isValid())
        return fail();
    journal.finished = ended;
    return true;
}

ReplaceJournal::LoadStatus ReplaceJournal::load(const QString &path, ReplaceJournal &journal, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return LoadStatus::Unreadable;
    }
    const QByteArray text = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return LoadStatus::Unreadable;
    }
    return parse(text, journal, error) ? LoadStatus::Ok : LoadStatus::Invalid;
}

bool ReplaceJournal::save(const QString &path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = toText();
    return f.write(text) == text.size() && f.commit();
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
    for (int n = 1; n < 100; ++n) {
        const QString path = QDir(folder).filePath(stem + QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0'))
                                                   + QLatin1String(kNameSuffix));
        if (QFileInfo::exists(path))
            continue;
        return save(path) ? path : QString();
    }
    return QString();
}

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

ReplaceJournal::Writer::Writer(const QString &folder, const ReplaceJournal &header)
    : m_folder(folder)
    , m_time(header.time)
    , m_headerText(header.headerText())
{
}

ReplaceJournal::Writer::~Writer() = default;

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
                if (!QFileInfo::exists(m_file.fileName()))
                    break;
            }
            if (!m_file.isOpen()) {
                m_failed = true;
                return false;
            }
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
        if (!m_file.isOpen())
            return !m_failed;
        if (m_failed || !writeRecord(fieldsLine({QStringLiteral("end"), QString::number(m_records)}).toUtf8()))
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
