// How often the encoding guess is right, on real files.
//
//   bench_detect utf8 FOLDER...      every valid UTF-8 text file below the folders that holds
//                                    a multi-byte character: how many are guessed as UTF-8
//                                    (the wrong ones are listed with -v)
//   bench_detect japanese FOLDER...  every UTF-8 text file below the folders that holds
//                                    Japanese, cut into pieces of 1, 3, 10 and 40 lines and
//                                    the whole file, converted to each Japanese encoding
//                                    with LF and CRLF: the share guessed right per encoding
//
// Files are read whole and guessed from their first 8192 bytes, as the search does.
#include "grep/textencoding.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTextCodec>

#include <cstdio>
#include <map>

using namespace TextEncoding;

namespace {

// Decodes strictly: a malformed sequence, a sequence cut off at the end, or bytes that do not
// encode back unchanged each make the result false. multiByte is set in either case, so callers
// test the result first.
bool validUtf8(const QByteArray &bytes, bool *multiByte)
{
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    *multiByte = false;
    // A character beyond U+FFFF comes as two surrogate units, both above 0x80, so it counts as
    // multi-byte too.
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            *multiByte = true;
            break;
        }
    }
    return state.invalidChars == 0 && state.remainingChars == 0 && text.toUtf8() == bytes;
}

// Counts hiragana and katakana (U+3040 to U+30FF) and asks for ten. Kanji do not count, since
// Chinese text shares them; a short piece made of kanji alone is therefore turned down.
bool looksJapanese(const QString &text)
{
    int kana = 0;
    for (QChar c : text)
        kana += c.unicode() >= 0x3040 && c.unicode() <= 0x30FF;
    return kana >= 10;
}

// Each entry is the path, a NUL byte, then the content. A path cannot hold a NUL, so the first one
// is the border even when the content has more. The contents of all accepted files are in memory
// together.
QList<QByteArray> filesBelow(const QStringList &folders)
{
    QList<QByteArray> out;
    for (const QString &folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Links are passed over so that a file is not counted again under a second name. Files
            // of exactly 5 bytes or exactly 4 MiB still pass.
            if (it.fileInfo().isSymLink() || it.fileInfo().size() > 4 * 1024 * 1024 || it.fileInfo().size() < 5)
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QByteArray bytes = f.readAll();
            // Tests the same first 8192 bytes that the guess gets; a file that turns binary
            // further on stays in the list.
            if (looksBinary(bytes.constData(), qMin(bytes.size(), 8192)))
                continue;
            out << QFile::encodeName(path) + '\0' + bytes;
        }
    }
    return out;
}

// The cut goes by bytes, so the sample of a longer file may end inside a multi-byte character.
Encoding guess(const QByteArray &bytes)
{
    return detectTextEncoding(bytes.constData(), uint32_t(qMin(bytes.size(), 8192))).encoding;
}

int utf8Corpus(const QStringList &folders, bool verbose)
{
    int total = 0;
    int right = 0;
    std::map<int, int> wrongAs;
    for (const QByteArray &entry : filesBelow(folders)) {
        const int cut = entry.indexOf('\0');
        const QByteArray bytes = entry.mid(cut + 1);
        bool multi = false;
        // Plain ASCII has nothing that tells UTF-8 from the other encodings, and a byte-order mark
        // names the encoding by itself; neither would say anything about the guess.
        if (!validUtf8(bytes, &multi) || !multi || bytes.startsWith("\xEF\xBB\xBF"))
            continue;
        ++total;
        // When the first multi-byte character lies beyond 8192 bytes, the guess sees ASCII alone,
        // yet the file still counts in the total.
        const Encoding e = guess(bytes);
        if (e == Encoding::Utf8) {
            ++right;
        } else {
            ++wrongAs[toInt(e)];
            if (verbose)
                std::printf("  %s as %s\n", entry.left(cut).constData(), encodingName(e));
        }
    }
    std::printf("valid UTF-8 files with multi-byte characters: %d, guessed UTF-8: %d, wrong: %d\n",
                total, right, total - right);
    for (const auto &w : wrongAs)
        std::printf("  wrong as %s: %d\n", encodingName(Encoding(w.first)), w.second);
    return 0;
}

// Decodes each file once, cuts the lines into pieces and encodes each piece anew for every target,
// so the right answer is known in advance. Line breaks are reduced to LF first and put back per
// target.
int japaneseCorpus(const QStringList &folders)
{
    struct Target {
        Encoding encoding;
        const char *lineBreak;
    };
    const Target targets[] = {
        {Encoding::ShiftJis, "\n"}, {Encoding::ShiftJis, "\r\n"}, {Encoding::EucJp, "\n"},
        {Encoding::EucJp, "\r\n"},  {Encoding::Iso2022Jp, "\n"},  {Encoding::Iso2022Jp, "\r\n"},
        {Encoding::Utf8, "\n"},     {Encoding::Utf8, "\r\n"},     {Encoding::Utf16Le, "\n"},
        {Encoding::Utf16Be, "\r\n"},
    };
    const int pieceLines[] = {1, 3, 10, 40, 0};
    std::map<QString, std::pair<int, int>> score;   // "encoding lb lines" -> right, total
    int files = 0;
    for (const QByteArray &entry : filesBelow(folders)) {
        const QByteArray bytes = entry.mid(entry.indexOf('\0') + 1);
        bool multi = false;
        if (!validUtf8(bytes, &multi) || !multi)
            continue;
        const QString text = QString::fromUtf8(bytes);
        if (!looksJapanese(text))
            continue;
        ++files;
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString &l : lines)
            l.remove(QLatin1Char('\r'));
        for (int n : pieceLines) {
            // split gives at least one line even for empty text, so step is at least 1 and the
            // loop moves on. Seven lines with n = 3 give pieces from 0, 3 and 6, the last of one
            // line.
            const int step = n == 0 ? lines.size() : n;
            for (int from = 0; from < lines.size(); from += step) {
                const QStringList piece = lines.mid(from, step);
                const QString joined = piece.join(QLatin1Char('\n'));
                // The whole file has passed this test already; a small piece of it may be code or
                // English only.
                if (!looksJapanese(joined) && n != 0)
                    continue;
                for (const Target &t : targets) {
                    QTextCodec *codec = codecFor(t.encoding);
                    QString withBreaks = joined;
                    withBreaks.replace(QLatin1Char('\n'), QLatin1String(t.lineBreak));
                    // A piece with characters the target lacks would be encoded with substitutes.
                    // Skipping it means the totals can differ between encodings.
                    if (!codec->canEncode(withBreaks))
                        continue;
                    // IgnoreHeader keeps the codec from writing a byte-order mark, which would
                    // give UTF-16 away. A fresh state per piece also keeps shift states from
                    // carrying over.
                    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
                    const QByteArray encoded = codec->fromUnicode(withBreaks.constData(), withBreaks.size(), &state);
                    if (encoded.size() <= 4)
                        continue;
                    // The negative widths pad on the right to align the columns. The map sorts
                    // these keys as text, so "10 lines" is printed before "3 lines".
                    const QString key = QStringLiteral("%1 %2 %3")
                                            .arg(QLatin1String(encodingName(t.encoding)), -11)
                                            .arg(QLatin1String(t.lineBreak[0] == '\r' ? "CRLF" : "LF"), -4)
                                            .arg(n == 0 ? QStringLiteral("whole") : QString::number(n) + QStringLiteral(" lines"));
                    auto &s = score[key];
                    ++s.second;
                    s.first += guess(encoded) == t.encoding;
                }
                if (n == 0)
                    break;
            }
        }
    }
    std::printf("Japanese files: %d\n", files);
    for (const auto &s : score)
        std::printf("  %s  %6d / %6d right (%.2f %%)\n", qPrintable(s.first), s.second.first, s.second.second,
                    100.0 * s.second.first / qMax(1, s.second.second));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    initJapaneseCodecs();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Taken out before the mode is read, so -v may stand anywhere; what remains must be the mode
    // and at least one folder.
    const bool verbose = args.removeAll(QStringLiteral("-v")) > 0;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_detect [-v] utf8|japanese FOLDER...\n");
        return 2;
    }
    const QString mode = args.takeFirst();
    if (mode == QLatin1String("utf8"))
        return utf8Corpus(args, verbose);
    if (mode == QLatin1String("japanese"))
        return japaneseCorpus(args);
    std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
    return 2;
}
