#include "document/documentfile.h"

#include "platform/filenames.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// The file a write goes to: a link is followed, so the link stays a link.
QString resolveLinks(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// A name holds at most 255 bytes. name cut (between two characters) so that
// reserve more bytes still fit: a temporary or backup name made from a long
// name would otherwise be refused, and the file with it.
QString fitName(const QString &name, int reserve)
{
    constexpr int NameMax = 255;
    if (Platform::pathBytes(name).size() + reserve <= NameMax)
        return name;
    QString cut;
    int bytes = 0;
    for (int i = 0; i < name.size(); ++i) {
        const int n = (name.at(i).isHighSurrogate() && i + 1 < name.size()) ? 2 : 1;
        const int size = Platform::pathBytes(name.mid(i, n)).size();
        if (bytes + size + reserve > NameMax)
            break;
        cut += name.midRef(i, n);
        bytes += size;
        i += n - 1;
    }
    return cut;
}

// A new, empty file beside name in folder, created with the permissions new
// files get (the user's umask), which a fixed temporary-file mode would lose.
bool createTemporary(const QString &folder, const QString &name, QFile &temp)
{
    // "." + name + ".tmp" + six hex digits.
    const QString base = folder + QLatin1String("/.") + fitName(name, 11) + QLatin1String(".tmp");
    for (int attempt = 0; attempt < 64; ++attempt) {
        const quint32 tag = QRandomGenerator::global()->generate() & 0xFFFFFF;
        temp.setFileName(base + QString::number(tag, 16));
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (!QFileInfo::exists(temp.fileName()))
            return false;   // not a name clash: the folder refuses
    }
    return false;
}

// Atomic replacement: rename(2) overwrites, QFile::rename refuses.
bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool existsOrLink(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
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

QString DocumentFile::backupName(const QString &path, const WriteOptions &options)
{
    QString base = backupFolder(path, options);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // ".bak" and a generation number of up to six digits must fit.
    base += fitName(QFileInfo(path).fileName(), 11) + QLatin1String(".bak");
    if (!options.numberedBackups)
        return base;
    for (int n = 1;; ++n) {
        const QString name = base + QLatin1Char('.') + QString::number(n);
        if (!existsOrLink(name))
            return name;
    }
}

DocumentFile::WriteResult DocumentFile::write(const QString &path, const QByteArray &bytes,
                                              const WriteOptions &options)
{
    WriteResult result;
    if (path.isEmpty())
        return result;
    result.target = resolveLinks(path);
    const QFileInfo info(result.target);
    const bool existed = info.exists();
    if (existed && !info.isFile()) {
        // A folder would otherwise be renamed to a backup name.
        result.status = WriteStatus::NotAFile;
        return result;
    }
    const QString folder = info.absolutePath();
    const Platform::FileAttributes attributes = Platform::fileAttributes(result.target);

    const bool backupDue = options.backup && existed && info.size() > 0;
    if (backupDue) {
        const QString backupDir = backupFolder(result.target, options);
        QDir().mkpath(backupDir);
        result.backup = backupName(result.target, options);
        // Both renames need both folders writable; find out before writing.
        if (!QFileInfo(backupDir).isDir() || !QFileInfo(backupDir).isWritable()
            || !QFileInfo(folder).isWritable()) {
            result.status = WriteStatus::BackupFailed;
            return result;
        }
    }

    QFile temp;
    if (!createTemporary(folder, info.fileName(), temp))
        return result;   // WriteFailed
    bool ok = temp.write(bytes) == bytes.size() && Platform::syncToDisk(temp);
    temp.close();
    ok = ok && temp.error() == QFileDevice::NoError;
    // The new file takes the old one's permissions (a script stays
    // executable, a read-only file read-only) before it is visible.
    if (ok && existed)
        ok = Platform::setFileAttributes(temp.fileName(), attributes);
    if (!ok) {
        temp.remove();
        return result;   // WriteFailed
    }

    if (backupDue) {
        if (!options.numberedBackups && existsOrLink(result.backup)) {
            Platform::clearReadOnly(result.backup);
            QFile::remove(result.backup);
        }
        if (!QFile::rename(result.target, result.backup)) {
            temp.remove();
            result.status = WriteStatus::BackupFailed;
            return result;
        }
    }
    if (!replaceFile(temp.fileName(), result.target)) {
        if (backupDue)
            QFile::rename(result.backup, result.target);
        temp.remove();
        result.status = WriteStatus::ReplaceFailed;
        return result;
    }
    result.status = WriteStatus::Ok;
    return result;
}
