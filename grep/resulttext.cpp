#include "grep/resulttext.h"

#include "platform/filenames.h"
#include "platform/platform.h"

namespace ResultText {

QString fileLine(const QString &path)
{
    // A name that is not UTF-8 is shown decoded; the replace and the
    // preview find the file again from this text.
    return QLatin1String("::") + Platform::displayPath(path);
}

QString filePath(const QString &line)
{
    return Platform::resolvePath(line.mid(2));
}

namespace {

// n in decimal, right-aligned in 5 blanks (wider numbers take more room),
// written at out; returns the end. Built by hand: QString::arg per line cost
// more than the search itself on files with millions of hits.
QChar *putNumber(QChar *out, qint64 n)
{
    char digits[24];
    int len = 0;
    const bool negative = n < 0;
    quint64 v = negative ? quint64(-(n + 1)) + 1 : quint64(n);
    do {
        digits[len++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        digits[len++] = '-';
    for (int i = len; i < 5; ++i)
        *out++ = QLatin1Char(' ');
    while (len > 0)
        *out++ = QLatin1Char(digits[--len]);
    return out;
}

constexpr int HitPrefixMax = 2 + 21 + 1 + 21 + 1;

// Writes the prefix of a hit line at out; returns the end.
QChar *putHitPrefix(QChar *out, int lineno, int column)
{
    *out++ = QLatin1Char(' ');
    *out++ = QLatin1Char(' ');
    out = putNumber(out, lineno);
    *out++ = QLatin1Char(':');
    out = putNumber(out, qint64(column) + 1);
    *out++ = QLatin1Char(':');
    return out;
}

QString hitPrefix(int lineno, int column)
{
    QChar buf[HitPrefixMax];
    return QString(buf, int(putHitPrefix(buf, lineno, column) - buf));
}

} // namespace

QString hitLine(int lineno, int column, const QString &text)
{
    return hitPrefix(lineno, column) + text;
}

QString continuationLine(const QString &text)
{
    return QLatin1String("             :") + text;
}

QString reportLine(int index, int lineno, int column, const QString &text)
{
    return index == 0 ? hitLine(lineno, column, text) : continuationLine(text);
}

void appendReportLine(QString &out, int index, int lineno, int column, const QChar *text, int size)
{
    QChar buf[HitPrefixMax];
    if (index == 0) {
        out.append(buf, int(putHitPrefix(buf, lineno, column) - buf));
    } else {
        out.append(QLatin1String("             :"));
    }
    out.append(text, size);
}

QString reportLine(int index, int lineno, int column, QString &&text)
{
    // Prepending to a string nobody else holds grows it where it is (for a
    // long line the allocator moves pages instead of copying them).
    QString line = std::move(text);
    line.prepend(index == 0 ? hitPrefix(lineno, column) : QStringLiteral("             :"));
    return line;
}

} // namespace ResultText

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

#include <cstring>

namespace ResultText {

QStringList summaryLines(bool aborted, const QStringList &searchlist, const QVector<int> &counts,
                         int hitFiles, int hitLines, int elapsedMs, const QStringList &notes)
{
    QStringList lines;
    if (aborted) {
        lines << QStringLiteral("/////////////////////// 中止しました ///////////////////////////");
    } else {
        lines << QString(49, QLatin1Char('-'));
        for (int i = 0; i < searchlist.size(); ++i)
            lines << QStringLiteral("%1 : %2").arg(searchlist.at(i)).arg(counts.value(i));
        lines << QString(39, QLatin1Char('-'));
    }
    lines << QStringLiteral("該当ファイル数 %1").arg(hitFiles);
    lines << QStringLiteral("該当行数 %1").arg(hitLines);
    lines << QStringLiteral("処理時間: %1 秒").arg(elapsedMs / 1000.0, 0, 'f', 2);
    // Notes go after the fixed lines, and the block still ends with an empty line.
    lines += notes;
    lines << QString();
    return lines;
}

QStringList skipLines(const QVector<int> &skipCounts)
{
    static const char *const texts[SkipReasonCount] = {
        "サイズ上限(bigsize)を超えて検索しなかったファイル数 %1",
        "読めなかったファイル数 %1",
        "読めなかったフォルダ数 %1",
        "通常のファイルでないため検索しなかったもの %1",
        "正規表現が複雑すぎるため検索できなかった行数 %1",
    };
    QStringList lines;
    for (int i = 0; i < SkipReasonCount && i < skipCounts.size(); ++i) {
        if (skipCounts.at(i) > 0)
            lines << QString::fromUtf8(texts[i]).arg(skipCounts.at(i));
    }
    return lines;
}

QString skipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::TooLarge: return QStringLiteral("サイズ上限(bigsize)を超えています");
    case SkipReason::Unreadable: return QStringLiteral("読めません");
    case SkipReason::FolderUnreadable: return QStringLiteral("フォルダを読めません");
    case SkipReason::NotRegular: return QStringLiteral("通常のファイルではありません");
    case SkipReason::TooComplex: return QStringLiteral("この行は正規表現が複雑すぎるため検索できませんでした");
    }
    return QString();
}

QString skippedPathText(const QString &displayPath, SkipReason reason)
{
    return QStringLiteral("  %1: %2").arg(displayPath, skipReasonText(reason));
}

QString moreSkippedText(int count, SkipReason reason)
{
    return QStringLiteral("  ほか %1 件: %2").arg(count).arg(skipReasonText(reason));
}

QString listFolderSkippedText(const QString &entry)
{
    return QStringLiteral("サブディレクトリを検索しないため、リストのフォルダ指定を検索しませんでした: %1").arg(entry);
}

QString unshownLinesText(int lines)
{
    return QStringLiteral("中止したため表示しなかった結果行数 %1").arg(lines);
}

QString resultsFullText(int lines)
{
    return QStringLiteral("結果が多すぎるため、%1 行を表示したところで検索を中止しました").arg(lines);
}

QString invalidPatternText(const QString &line)
{
    return QStringLiteral("正規表現が正しくないので使いませんでした: %1").arg(line);
}

namespace {

// Appends text in the locale's encoding with CR LF line ends to out, in one
// pass over the encoded bytes (the locale's encodings here keep LF a byte of
// its own). cr carries whether the bytes so far end with a CR, so that a
// CR LF split between two runs is not given a second CR.
// Encoded in slices, each small enough for the allocator to reuse its
// memory: one encoding of a large text would take fresh pages every time.
const int LogSliceChars = 64 * 1024;

void appendLogSlice(QByteArray &out, const QChar *text, int size, bool &cr)
{
    const QByteArray encoded = Platform::textLocaleCodec()->fromUnicode(text, size);
    out.reserve(out.size() + encoded.size() + encoded.size() / 16 + 16);
    const char *p = encoded.constData();
    const char *end = p + encoded.size();
    while (p < end) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = lf ? lf : end;
        const bool hasCr = lf && (lf > p ? lf[-1] == '\r' : cr);
        out.append(p, int(stop - p - (hasCr && lf > p ? 1 : 0)));
        if (!lf) {
            cr = stop > p && stop[-1] == '\r';
            break;
        }
        out.append(hasCr && lf == p ? "\n" : "\r\n", hasCr && lf == p ? 1 : 2);
        cr = false;
        p = lf + 1;
    }
}

void appendLogBytes(QByteArray &out, const QString &text, bool &cr)
{
    const QChar *p = text.constData();
    int left = text.size();
    while (left > 0) {
        int n = qMin(left, LogSliceChars);
        // Never between the halves of a surrogate pair.
        if (n < left && p[n - 1].isHighSurrogate())
            --n;
        appendLogSlice(out, p, n, cr);
        p += n;
        left -= n;
    }
}

} // namespace

// A device or pipe cannot be replaced by a rename: it is written in place.
// Elsewhere a temporary file is renamed over the old log, so a failed write
// leaves the previous log whole instead of a cut-off one; a log we may write
// in a folder we may not create files in is still written, in place, as a
// plain open would.
LogWriter::LogWriter(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        Target t;
        t.path = path;
        const QFileInfo info(path);
        if (info.exists() && !info.isFile() && !info.isDir()) {
            t.file.reset(new QFile(path));
            t.ok = t.file->open(QIODevice::WriteOnly | QIODevice::Truncate);
        } else {
            auto *save = new QSaveFile(path);
            save->setDirectWriteFallback(true);
            t.file.reset(save);
            t.ok = save->open(QIODevice::WriteOnly);
        }
        m_targets.push_back(std::move(t));
    }
}

LogWriter::~LogWriter()
{
    for (Target &t : m_targets) {
        if (auto *save = qobject_cast<QSaveFile *>(t.file.get()))
            save->cancelWriting();
    }
}

void LogWriter::append(const QString &text)
{
    m_chars += text.size();
    m_bytes.resize(0);
    appendLogBytes(m_bytes, text, m_cr);
    // A write cut short by a full disk sets no error in Qt 5: the count tells.
    const bool writeBack = (m_written + m_bytes.size()) / WritebackBytes != m_written / WritebackBytes;
    m_written += m_bytes.size();
    for (Target &t : m_targets) {
        if (t.ok)
            t.ok = t.file->write(m_bytes) == m_bytes.size();
        // The final sync of a large log would keep a stopped search waiting
        // for all of it: it goes to the disk as it is written.
        if (t.ok && writeBack && t.file->flush())
            Platform::startWriteback(t.file->handle());
    }
}

QStringList LogWriter::commit()
{
    QStringList failed;
    for (Target &t : m_targets) {
        bool ok = t.ok && t.file->flush();
        if (auto *save = qobject_cast<QSaveFile *>(t.file.get())) {
            // commit() alone would still rename a cut-off file into place.
            if (!ok)
                save->cancelWriting();
            ok = save->commit() && ok;
        } else {
            t.file->close();
            ok = ok && t.file->error() == QFileDevice::NoError;
        }
        if (!ok)
            failed << t.path;
    }
    m_targets.clear();
    return failed;
}

bool writeLog(const QString &path, const QString &text)
{
    if (path.isEmpty())
        return false;
    LogWriter log({path});
    log.append(text);
    return log.commit().isEmpty();
}

QString logWrittenText()
{
    return QStringLiteral("セーブしました");
}

QString logFailedText(const QString &path)
{
    return QStringLiteral("ログを書き込めませんでした: %1").arg(path);
}

QString logPathBeside(const QString &document)
{
    if (document.isEmpty())
        return QString();
    const QFileInfo info(document);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString path = info.path() + QLatin1Char('/') + base + QLatin1String(".log");
    // A document that is itself a .log file would be overwritten by its results.
    if (QFileInfo(path).absoluteFilePath() == info.absoluteFilePath())
        return QString();
    return path;
}

} // namespace ResultText
