#include "document/documentfile.h"

#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/temporaryfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>
#include <QTextCodec>
#include <QTextDocument>

#include <cstdio>
#include <cstring>


using TextEncoding::Encoding;
using TextEncoding::LineBreak;

namespace {

// Which line breaks a text holds, as the editor will split it.
struct LineBreakScan {
    bool cr = false;
    bool lf = false;
    bool crlf = false;
    bool other = false;   // U+2029 and the frame marks also start a new block

    int kinds() const { return int(cr) + int(lf) + int(crlf); }
};

LineBreakScan scanLineBreaks(const QString &text)
{
    LineBreakScan scan;
    const ushort *p = text.utf16();
    const ushort *end = p + text.size();
    for (; p < end; ++p) {
        const ushort c = *p;
        if (c > 0x0D && c < 0x2029)
            continue;
        if (c == 0x0D) {
            if (p + 1 < end && p[1] == 0x0A) {
                scan.crlf = true;
                ++p;
            } else {
                scan.cr = true;
            }
        } else if (c == 0x0A) {
            scan.lf = true;
        } else if (c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) {
            scan.other = true;
        }
    }
    return scan;
}

bool isUtf32(Encoding encoding)
{
    return encoding == Encoding::Utf32Be || encoding == Encoding::Utf32Le;
}

// The toolkit's UTF-32 encoder sizes its output by UTF-16 units and leaves
// four stray bytes at the end for each character beyond U+FFFF; both
// directions are done here instead.
QByteArray encodeUtf32(const QString &text, bool bigEndian)
{
    // Unpaired surrogates become U+FFFD, which the round trip then reports.
    const QVector<uint> units = text.toUcs4();
    QByteArray out(units.size() * 4, Qt::Uninitialized);
    uchar *p = reinterpret_cast<uchar *>(out.data());
    for (const uint u : units) {
        const uchar b[4] = {uchar(u >> 24), uchar(u >> 16), uchar(u >> 8), uchar(u)};
        for (int k = 0; k < 4; ++k)
            *p++ = b[bigEndian ? k : 3 - k];
    }
    return out;
}

QString decodeUtf32(const char *data, int size, bool bigEndian, bool *complete)
{
    const uchar *p = reinterpret_cast<const uchar *>(data);
    QString out(size / 2 + 1, Qt::Uninitialized);
    QChar *o = out.data();
    bool valid = true;
    int i = 0;
    for (; i + 4 <= size; i += 4) {
        const uint u = bigEndian ? (uint(p[i]) << 24 | uint(p[i + 1]) << 16 | uint(p[i + 2]) << 8 | p[i + 3])
                                 : (uint(p[i + 3]) << 24 | uint(p[i + 2]) << 16 | uint(p[i + 1]) << 8 | p[i]);
        if (u > 0x10FFFF || (u >= 0xD800 && u < 0xE000)) {
            *o++ = QChar::ReplacementCharacter;
            valid = false;
        } else if (QChar::requiresSurrogates(u)) {
            *o++ = QChar(QChar::highSurrogate(u));
            *o++ = QChar(QChar::lowSurrogate(u));
        } else {
            *o++ = QChar(ushort(u));
        }
    }
    if (i < size) {   // cut off by the end
        *o++ = QChar::ReplacementCharacter;
        valid = false;
    }
    out.truncate(int(o - out.constData()));
    if (complete)
        *complete = valid;
    return out;
}

QByteArray encodeRaw(Encoding encoding, const QString &text)
{
    if (isUtf32(encoding))
        return encodeUtf32(text, encoding == Encoding::Utf32Be);
    // IgnoreHeader: the Unicode codecs would otherwise add a mark of their own.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QByteArray bytes = TextEncoding::codecFor(encoding)->fromUnicode(text.constData(), text.size(), &state);
    if (encoding == Encoding::Iso2022Jp) {
        // The converter is never flushed, so text that ends in kanji lacks
        // the escape back to ASCII that every such file ends with.
        const int escape = bytes.lastIndexOf('\x1B');
        if (escape >= 0 && bytes.mid(escape, 3) != "\x1B(B")
            bytes += "\x1B(B";
    }
    return bytes;
}

QString decodeRaw(Encoding encoding, const char *data, int size, bool *complete)
{
    if (isUtf32(encoding))
        return decodeUtf32(data, size, encoding == Encoding::Utf32Be, complete);
    QTextCodec *codec = TextEncoding::codecFor(encoding);
    // IgnoreHeader: the Unicode codecs would otherwise drop a mark, or take it
    // to switch byte order.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codec->toUnicode(data, size, &state);
    // Bytes of a sequence cut off by the end stay in the state; show them.
    if (state.remainingChars > 0)
        text += QString(state.remainingChars, QChar::ReplacementCharacter);
    if (complete)
        *complete = state.remainingChars == 0 && state.invalidChars == 0;
    return text;
}

// Temporary files a killed process left in a folder go the first time this
// process writes there; once is enough, a listing per write would not be.
void removeStaleTemporariesOnce(const QString &folder)
{
    static QMutex lock;
    static QSet<QString> done;   // guarded by lock
    {
        QMutexLocker locker(&lock);
        if (done.contains(folder))
            return;
        done.insert(folder);
    }
    TemporaryFiles::removeStale(folder);
}

using WriteStatus = DocumentFile::WriteStatus;

// A copy of the file at target, for a file system without links: made where
// nothing has the name, and only of the content expected.
WriteStatus copyAside(const QString &target, const QString &name, const Platform::FileMetadata &metadata,
                      const Platform::FileIdentity &expected, bool &taken)
{
    taken = false;
    QByteArray bytes;
    if (Platform::readWholeFile(target, 0x7FFF0000, bytes) != Platform::WholeFileStatus::Ok)
        return WriteStatus::BackupFailed;
    if (expected.valid && Platform::fileIdentity(target) != expected)
        return WriteStatus::Changed;
    switch (Platform::writeNewFile(name, bytes, metadata, true)) {
    case Platform::NewFileStatus::Ok:
        return WriteStatus::Ok;
    case Platform::NewFileStatus::Taken:
        taken = true;
        break;
    case Platform::NewFileStatus::Failed:
        break;
    }
    return WriteStatus::BackupFailed;
}

// A second name for target: a link where the file system allows, else a copy.
WriteStatus keepAside(const QString &target, const QString &name, const Platform::FileMetadata &metadata,
                      const Platform::FileIdentity &expected, bool &taken)
{
    taken = false;
    switch (Platform::linkFile(target, name)) {
    case Platform::LinkStatus::Ok:
        // The link holds what the name held at that moment: is it what was read?
        if (expected.valid && Platform::fileIdentity(name) != expected) {
            Platform::removeName(name);
            return WriteStatus::Changed;
        }
        return WriteStatus::Ok;
    case Platform::LinkStatus::Exists:
        taken = true;
        return WriteStatus::BackupFailed;
    case Platform::LinkStatus::Unsupported:
        return copyAside(target, name, metadata, expected, taken);
    case Platform::LinkStatus::Failed:
        break;
    }
    return WriteStatus::BackupFailed;
}

// The first name of base + ".1", ".2", ... that nothing has now.
QString firstFreeNumber(const QString &base)
{
    for (int n = 1;; ++n) {
        const QString name = base + QLatin1Char('.') + QString::number(n);
        const QFileInfo taken(name);
        if (!taken.exists() && !taken.isSymLink())
            return name;
    }
}

// The first free name of base + ".1", ".2", ...: taken by making it, so
// that two processes never get the same one.
WriteStatus numberedBackup(const QString &target, const QString &base, const Platform::FileMetadata &metadata,
                           const Platform::FileIdentity &expected, QString &backup)
{
    for (int n = 1; n < 1000000; ++n) {
        backup = base + QLatin1Char('.') + QString::number(n);
        bool taken = false;
        const WriteStatus status = keepAside(target, backup, metadata, expected, taken);
        if (!taken)
            return status;
    }
    return WriteStatus::BackupFailed;
}

// A backup beside base under a temporary name, for the one backup name
// base: renamed over an older backup in one step once the write goes on.
WriteStatus sideBackup(const QString &target, const QString &base, const Platform::FileMetadata &metadata,
                       const Platform::FileIdentity &expected, QString &side)
{
    const QFileInfo info(base);
    for (int attempt = 0; attempt < 64; ++attempt) {
        side = info.absolutePath() + QLatin1Char('/')
               + TemporaryFiles::nameFor(info.fileName(), QRandomGenerator::global()->generate());
        bool taken = false;
        const WriteStatus status = keepAside(target, side, metadata, expected, taken);
        if (!taken)
            return status;
    }
    return WriteStatus::BackupFailed;
}

DocumentFile::ReadResult readScanned(const QString &path, const DocumentProperties &properties,
                                     const DocumentFile::ReadOptions &options, LineBreakScan &scan,
                                     bool *startsWithMark = nullptr, bool guessed = false);

} // namespace

DocumentFile::ReadResult DocumentFile::load(const QString &path, const ReadOptions &options)
{
    const std::optional<TextEncoding::Detection> found =
        TextEncoding::detectDocumentEncoding(path, options.detect, options.defaults);
    if (!found) {
        ReadResult refused;
        refused.status = ReadStatus::Binary;
        return refused;
    }
    DocumentProperties properties;
    properties.encoding = found->encoding;
    properties.lineBreak = found->lineBreak;
    properties.bom = found->bom;
    LineBreakScan scan;
    ReadResult result = readScanned(path, properties, options, scan, nullptr, true);
    if (result.status == ReadStatus::Ok && scan.kinds() == 1 && !scan.other)
        result.properties.lineBreak = scan.cr ? LineBreak::CR : scan.lf ? LineBreak::LF : LineBreak::CRLF;
    return result;
}

DocumentFile::ReadResult DocumentFile::read(const QString &path, const DocumentProperties &properties,
                                            const ReadOptions &options)
{
    LineBreakScan scan;
    return readScanned(path, properties, options, scan);
}

DocumentFile::ReadResult DocumentFile::reread(const QString &path, const DocumentProperties &properties,
                                              const ReadOptions &options)
{
    // The flag of the wrong guess says nothing about this encoding's mark.
    DocumentProperties withMark = properties;
    withMark.bom = true;
    LineBreakScan scan;
    bool marked = false;
    ReadResult result = readScanned(path, withMark, options, scan, &marked);
    result.properties.bom = properties.bom || marked;
    return result;
}

int DocumentFile::firstUnrepresentableLine(const QString &text, Encoding encoding)
{
    DocumentProperties properties;
    properties.encoding = encoding;
    properties.lineBreak = LineBreak::LF;
    const int line = encode(text, properties).firstUnrepresentableLine;
    if (line > 0 || isUtf32(encoding))
        return line;
    // The codec's own verdict as well: a character it drops silently
    // might still come back through the round trip above.
    QTextCodec *codec = TextEncoding::codecFor(encoding);
    if (codec->canEncode(text))
        return 0;
    for (int start = 0, number = 1;; ++number) {
        const int end = text.indexOf(QLatin1Char('\n'), start);
        const QString lineText = text.mid(start, end < 0 ? -1 : end - start);
        if (!codec->canEncode(lineText))
            return number;
        if (end < 0)
            return 1;
        start = end + 1;
    }
}

namespace {

DocumentFile::ReadResult readScanned(const QString &path, const DocumentProperties &properties,
                                     const DocumentFile::ReadOptions &options, LineBreakScan &scan,
                                     bool *startsWithMark, bool guessed)
{
    using ReadStatus = DocumentFile::ReadStatus;
    DocumentFile::ReadResult result;
    result.properties = properties;
    const QFileInfo info(path);
    if (info.isFile() && info.size() > options.sizeLimit) {
        result.status = ReadStatus::TooLarge;
        return result;
    }
    QByteArray bytes;
    switch (Platform::readWholeFile(path, options.sizeLimit, bytes)) {
    case Platform::WholeFileStatus::Ok:
        result.status = ReadStatus::Ok;
        break;
    case Platform::WholeFileStatus::Missing:
        result.status = ReadStatus::Missing;
        break;
    case Platform::WholeFileStatus::Unreadable:
    case Platform::WholeFileStatus::NotAFile:
        result.status = ReadStatus::Unreadable;
        break;
    case Platform::WholeFileStatus::TooLarge:
        result.status = ReadStatus::TooLarge;
        break;
    }
    if (result.status != ReadStatus::Ok)
        return result;
    result.readOnly = Platform::fileAttributes(path).readOnly();
    if (guessed)
        DocumentFile::settleGuess(bytes, result.properties);
    if (startsWithMark) {
        const QByteArray mark = DocumentFile::byteOrderMark(properties.encoding);
        *startsWithMark = !mark.isEmpty() && bytes.startsWith(mark);
    }
    result.text = DocumentFile::decode(bytes, result.properties, &result.faithful);
    scan = scanLineBreaks(result.text);
    result.mixedLineBreaks = scan.kinds() > 1 || scan.other;
    return result;
}

} // namespace

void DocumentFile::settleGuess(const QByteArray &bytes, DocumentProperties &properties)
{
    const Encoding e = properties.encoding;
    const bool eightBit = e == Encoding::Default || e == Encoding::ShiftJis || e == Encoding::EucJp
                          || e == Encoding::Iso2022Jp;
    if (eightBit && !properties.bom && TextEncoding::isMultiByteUtf8(bytes.constData(), bytes.size()))
        properties.encoding = Encoding::Utf8;
}

QByteArray DocumentFile::byteOrderMark(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return QByteArrayLiteral("\xEF\xBB\xBF");
    case Encoding::Utf16Be: return QByteArrayLiteral("\xFE\xFF");
    case Encoding::Utf16Le: return QByteArrayLiteral("\xFF\xFE");
    case Encoding::Utf32Be: return QByteArray("\x00\x00\xFE\xFF", 4);
    case Encoding::Utf32Le: return QByteArray("\xFF\xFE\x00\x00", 4);
    default: return QByteArray();
    }
}

QString DocumentFile::decode(const QByteArray &bytes, const DocumentProperties &properties, bool *faithful)
{
    const QByteArray mark = properties.bom ? byteOrderMark(properties.encoding) : QByteArray();
    const int skip = (!mark.isEmpty() && bytes.startsWith(mark)) ? mark.size() : 0;
    const char *data = bytes.constData() + skip;
    const int size = bytes.size() - skip;
    bool complete = true;
    const QString text = decodeRaw(properties.encoding, data, size, &complete);
    if (faithful) {
        // Counting invalid input is not enough: some codecs count nothing,
        // and some sequences are valid but written back differently.
        bool same = complete;
        if (same) {
            const QByteArray again = encodeRaw(properties.encoding, text);
            same = again.size() == size && std::memcmp(again.constData(), data, size_t(size)) == 0;
        }
        *faithful = same;
    }
    return text;
}

DocumentFile::Encoded DocumentFile::encode(const QString &text, const DocumentProperties &properties)
{
    Encoded encoded;
    QString body = text;
    if (properties.lineBreak != LineBreak::LF)
        body.replace(QLatin1Char('\n'), QLatin1String(TextEncoding::lineBreakText(properties.lineBreak)));
    const QByteArray mark = properties.bom ? byteOrderMark(properties.encoding) : QByteArray();
    encoded.bytes = mark + encodeRaw(properties.encoding, body);

    // What the encoding cannot hold comes back as something else.
    const QString again = decodeRaw(properties.encoding, encoded.bytes.constData() + mark.size(),
                                    encoded.bytes.size() - mark.size(), nullptr);
    if (again != body) {
        const int common = qMin(again.size(), body.size());
        int at = 0;
        while (at < common && again.at(at) == body.at(at))
            ++at;
        const QChar breakChar = properties.lineBreak == LineBreak::CR ? QLatin1Char('\r') : QLatin1Char('\n');
        encoded.firstUnrepresentableLine = body.leftRef(at).count(breakChar) + 1;
    }
    return encoded;
}

QString DocumentFile::documentText(const QTextDocument &document)
{
    // The raw text is the blocks' own text separated by U+2029, which a
    // block can never hold itself: typing or inserting one splits the block.
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString DocumentFile::backupFolder(const QString &path, const WriteOptions &options)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (options.backupFolder.isEmpty())
        return folder;
    return QDir::cleanPath(folder + QLatin1Char('/') + options.backupFolder);
}

void DocumentFile::removeStaleTemporaries(const QString &folder)
{
    removeStaleTemporariesOnce(folder);
}

QString DocumentFile::backupBase(const QString &path, const WriteOptions &options)
{
    QString base = backupFolder(path, options);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // ".bak" and a generation number of up to six digits must fit.
    return base + Platform::fitName(QFileInfo(path).fileName(), 11) + QLatin1String(".bak");
}

bool DocumentFile::isBackupName(const QString &backup, const QString &path, const QString &folder,
                                bool anyFolder)
{
    WriteOptions rule;
    rule.backupFolder = folder;
    const QString base = backupBase(path, rule);
    const QFileInfo backupInfo(backup);
    const QFileInfo baseInfo(base);
    if (!anyFolder && QDir::cleanPath(backupInfo.absolutePath()) != QDir::cleanPath(baseInfo.absolutePath()))
        return false;
    const QString name = backupInfo.fileName();
    const QString baseName = baseInfo.fileName();
    if (name == baseName)
        return true;
    if (!name.startsWith(baseName + QLatin1Char('.')) || name.size() == baseName.size() + 1)
        return false;
    for (int i = baseName.size() + 1; i < name.size(); ++i) {
        if (name.at(i) < QLatin1Char('0') || name.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

DocumentFile::WriteResult DocumentFile::write(const QString &path, const QByteArray &bytes,
                                              const WriteOptions &options)
{
    WriteResult result;
    if (path.isEmpty())
        return result;
    Platform::ReplacementFile replacement(path);
    result.target = replacement.target();
    const QFileInfo info(result.target);
    const bool existed = info.exists();
    if (existed && !info.isFile()) {
        // A folder would otherwise be renamed to a backup name.
        result.status = WriteStatus::NotAFile;
        return result;
    }
    auto changed = [&] {
        return options.expected.valid && Platform::fileIdentity(result.target) != options.expected;
    };
    const QString folder = info.absolutePath();
    const Platform::FileMetadata metadata = existed ? Platform::fileMetadata(result.target) : Platform::FileMetadata();
    if (options.expected.valid && metadata.identity != options.expected) {
        result.status = WriteStatus::Changed;
        return result;
    }
    removeStaleTemporariesOnce(folder);

    const bool backupDue = options.backup && existed && info.size() > 0;
    QString base;
    if (backupDue) {
        const QString backupDir = backupFolder(result.target, options);
        if (backupDir != folder)
            QDir().mkpath(backupDir);
        base = backupBase(result.target, options);
        result.backup = base;
        // The folders are written in: find out before anything is written.
        const QFileInfo backupInfo(backupDir);
        if ((backupDir != folder && (!backupInfo.isDir() || !backupInfo.isWritable()))
            || !QFileInfo(folder).isWritable()) {
            // The message names the backup the write would have made.
            if (options.numberedBackups)
                result.backup = firstFreeNumber(base);
            result.status = WriteStatus::BackupFailed;
            return result;
        }
        if (backupDir != folder)
            removeStaleTemporariesOnce(backupDir);
    }

    if (backupDue) {
        // With a record to write the name is chosen first (the first free
        // one) and then made; without, made by trying each number in turn.
        result.backup = options.numberedBackups ? firstFreeNumber(base) : base;
    }
    // The record comes before anything is made: a kill after it leaves a
    // record of a file that may not be written (an undo finds it as it
    // was), and whatever the write made beside it in a folder the record
    // names; never a backup or temporary file that no record leads to.
    if (options.beforeReplace && !options.beforeReplace(result)) {
        result.status = WriteStatus::NotRecorded;
        return result;
    }

    // The new file takes the old one's owner, permissions and attributes
    // (a script stays executable, a read-only file read-only) before it is
    // visible. Until it takes the name, every return below removes it.
    if (!replacement.write(bytes, metadata))
        return result;   // WriteFailed
    if (changed()) {
        result.status = WriteStatus::Changed;
        return result;
    }
    QString aside;   // the backup as made, before it takes its name
    if (backupDue) {
        WriteStatus status;
        if (!options.numberedBackups) {
            status = sideBackup(result.target, base, metadata, options.expected, aside);
        } else if (options.beforeReplace) {
            // The recorded name or none: someone took it in between.
            bool taken = false;
            status = keepAside(result.target, result.backup, metadata, options.expected, taken);
            aside = result.backup;
        } else {
            status = numberedBackup(result.target, base, metadata, options.expected, result.backup);
            aside = result.backup;
        }
        if (status != WriteStatus::Ok) {
            result.status = status;
            return result;
        }
    }
    auto giveUp = [&](WriteStatus status) {
        // A name made for this write holds nothing the file does not hold.
        if (!aside.isEmpty())
            Platform::removeName(aside);
        result.status = status;
        return result;
    };
    // The older backup of that name goes only now, replaced in one step.
    if (aside != result.backup) {
        if (!Platform::replaceFile(aside, result.backup))
            return giveUp(WriteStatus::BackupFailed);
        aside.clear();
    }
    // When the single backup has replaced the older one, it stays.
    if (!replacement.commit())
        return giveUp(WriteStatus::ReplaceFailed);
    result.linksSplit = existed && metadata.links > 1;
    result.status = WriteStatus::Ok;
    return result;
}
