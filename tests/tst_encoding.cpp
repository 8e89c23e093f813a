/*
 * Checks the TextEncoding functions against hand-made byte strings, stored fixture files and files
 * written to a temporary folder. Most tests are table-driven: a slot ending in _data fills rows,
 * and the slot of the same name fetches one row per run and compares. Expected encodings and line
 * breaks are mostly plain integers, the stored numbers that storedNumbers() pins, so renumbering
 * an enum breaks many rows at once. initTestCase() has to run first, because even the data slots
 * use the Japanese codecs to build their samples. The file helpers and the document tests at the
 * end share m_dir, so a file left by one row is still there for the next.
 */
#include "grep/textencoding.h"

#include "debuglines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>

using namespace TextEncoding;

namespace {

// An unreadable fixture comes back as an empty array, not as a failure, so callers check the size
// before they trust a comparison.
QByteArray readFixture(const QString &name)
{
    QFile f(QStringLiteral(TESTDATA_DIR "/encodings/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// IgnoreHeader keeps the codec from putting a byte order mark in front of UTF-16 or UTF-32 output.
// The state is new for each call, so nothing carries over from one text to the next.
QByteArray encodeNoBom(QTextCodec *codec, const QString &text)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->fromUnicode(text.constData(), text.size(), &state);
}

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Writes the code units themselves, without a byte order mark and without looking at surrogates.
// U+65E5 becomes E5 65 in little-endian order and 65 E5 in big-endian order.
QByteArray utf16(const QString &s, bool bigEndian)
{
    QByteArray out;
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

// QVERIFY and QCOMPARE return only from this function: a failure is recorded for the running test,
// but the caller goes on. The file is closed when f goes out of scope, so the bytes can be read
// back as soon as the call returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, except that initTestCase() comes
// before all of them wherever it stands. A slot and its _data partner are matched by name alone,
// so both have to be renamed together.
class TestEncoding : public QObject
{
    Q_OBJECT

private slots:
    // UTF-8 written into a reused buffer is what QString::toUtf8() gives,
    // for every kind of UTF-16 unit, a surrogate without its partner included.
    void appendUtf8MatchesToUtf8()
    {
        // The fixed seed gives the same texts on each run, so a failing round can be repeated.
        QRandomGenerator rng(17);
        // Inclusive first and last unit of each kind. Row 0 is printable ASCII plus 0x7f, and the
        // two surrogate halves have rows of their own so that either can turn up alone.
        const ushort kinds[][2] = {{0x20, 0x7f}, {0x80, 0x7ff}, {0x800, 0xd7ff}, {0xd800, 0xdbff},
                                   {0xdc00, 0xdfff}, {0xe000, 0xffff}, {0, 0x1f}};
        QByteArray out;
        QByteArray expected;
        for (int round = 0; round < 2000; ++round) {
            QString text;
            // Long ASCII runs too, for the sixteen-unit steps, with pairs
            // that cross a step's end.
            const int n = int(rng.bounded(round % 2 ? 12 : 70));
            // Rounds divisible by four are even, so these texts also get the longer limit of 70
            // units. In them seven units out of eight are taken from row 0 directly, and the
            // eighth is drawn from all seven rows.
            const bool mostlyAscii = round % 4 == 0;
            for (int i = 0; i < n; ++i) {
                const auto &k = kinds[mostlyAscii && rng.bounded(8) ? 0 : rng.bounded(7)];
                // bounded() excludes its upper limit, hence the + 1: for row 0 it yields 0 to
                // 0x5f, which gives 0x20 to 0x7f.
                text += QChar(ushort(k[0] + rng.bounded(k[1] - k[0] + 1)));
                // Half of the high surrogates get a low one at once; the others stay alone unless
                // the next unit drawn happens to be a low surrogate. The extra unit is not counted
                // in n.
                if (k[0] == 0xd800 && rng.bounded(2))
                    text += QChar(ushort(0xdc00 + rng.bounded(0x400)));   // mostly paired
            }
            if (round % 3 == 0)
                out.resize(0);   // the buffer used again
            // Both buffers have to restart together. Otherwise they collect the texts of up to
            // three rounds, which shows that appending leaves the earlier content alone.
            if (out.isEmpty())
                expected.clear();
            TextEncoding::appendUtf8(out, text.constData(), text.size());
            expected += text.toUtf8();
            QCOMPARE(out, expected);
        }
    }

    // A line is widened only when every byte is ASCII, whatever its length
    // beside the 16-byte steps, into a buffer used before (longer or shared).
    void widenAscii_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Lengths just below, at and just above one and two 16-byte steps, plus 100, which is six
        // steps and four bytes over.
        for (int n : {0, 1, 15, 16, 17, 31, 32, 33, 100}) {
            // The literal is split after \x7f because a hex escape would otherwise swallow the
            // digits that follow. It is 39 bytes long, so three copies (117) are enough for the
            // longest row.
            const QByteArray a = QByteArray("abcdefghijklmnopqrstuvwxyz\t\x01\x7f" "0123456789").repeated(3).left(n);
            QTest::addRow("ascii-%d", n) << a;
            // One high byte at the start, in the middle or at the end, so that it falls into a
            // full step or into the remainder. With n = 33 the last position is 32, the single
            // byte after two steps.
            for (int at : {0, n / 2, n - 1}) {
                if (n == 0)
                    continue;
                QByteArray b = a;
                // Gives 0x80 at position 0 and 0xE3 at position 99; for any position the value
                // stays within 0x80 to 0xFE, so it is never ASCII.
                b[at] = char(0x80 + at % 0x7f);
                QTest::addRow("high-%d-at-%d", n, at) << b;
            }
        }
    }
    void widenAscii()
    {
        QFETCH(QByteArray, bytes);
        bool ascii = true;
        for (char c : bytes)
            ascii = ascii && uchar(c) < 0x80;
        QString out = QStringLiteral("previous content, longer than most rows here");
        // Shares its data with out. Writing into out has to detach it first, or the comparison at
        // the end would see this copy change as well.
        const QString shared = out;
        QCOMPARE(TextEncoding::widenAscii(bytes.constData(), bytes.constData() + bytes.size(), out), ascii);
        // The content of out is checked only for ASCII input; after a false result the test
        // expects nothing of it.
        if (ascii)
            QCOMPARE(out, QString::fromLatin1(bytes));
        QCOMPARE(shared, QStringLiteral("previous content, longer than most rows here"));
    }
    void decodesAsciiAsIs()
    {
        using E = TextEncoding::Encoding;
        QVERIFY(TextEncoding::decodesAsciiAsIs(E::Utf8));
        QVERIFY(TextEncoding::decodesAsciiAsIs(E::ShiftJis));
        QVERIFY(TextEncoding::decodesAsciiAsIs(E::EucJp));
        // ISO-2022-JP writes its kanji with bytes below 0x80 between escape sequences, and UTF-16
        // uses two bytes per unit, so in neither can an ASCII byte be taken as the character
        // itself.
        QVERIFY(!TextEncoding::decodesAsciiAsIs(E::Iso2022Jp));
        QVERIFY(!TextEncoding::decodesAsciiAsIs(E::Utf16Le));
    }

    void initTestCase();

    void detect_data();
    void detect();
    void detectSizeIsAnOption();
    void wideWithoutBom_data();
    void wideWithoutBom();
    void japaneseTextKeepsItsEncoding_data();
    void japaneseTextKeepsItsEncoding();
    void westernUtf8IsUtf8_data();
    void westernUtf8IsUtf8();
    void unlistedCodePoint_data();
    void unlistedCodePoint();

    void fixtures_data();
    void fixtures();
    void cp932WholeTable();
    void cp932Bytes_data();
    void cp932Bytes();
    void cp932ChunkedDecode();
    void codecLookup();
    void storedNumbers();
    void unicodeMapVariable_data();
    void unicodeMapVariable();

    void documentNoSizeLimit();
    void documentZeroBytes_data();
    void documentZeroBytes();
    void documentUnreadable_data();
    void documentUnreadable();
    void documentFrontEnd_data();
    void documentFrontEnd();

private:
    // Shared by all document tests and removed with its content when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestEncoding::initTestCase()
{
    // A failure in this slot makes Qt Test skip all the other tests, which is wanted here: without
    // the folder or the codecs their results would mean nothing.
    QVERIFY(m_dir.isValid());
    initJapaneseCodecs();
}

void TestEncoding::detect_data()
{
    // The encoding column counts 1 Shift-JIS, 2 EUC-JP, 3 ISO-2022-JP, 4 UTF-8, 5 and 6 UTF-16
    // big- and little-endian, 7 and 8 UTF-32 in the same order. Line breaks are 0 CR, 1 LF, 2
    // CRLF, and 2 is also the answer for a sample without a break.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("lineBreak");
    QTest::addColumn<bool>("bom");

    QTextCodec *sjis = codecForIndex(1);
    QTextCodec *euc = codecForIndex(2);
    const QString japanese = QStringLiteral("日本語のテキストです。全角文字");

    // Four bytes or fewer are answered with Shift-JIS and CRLF whatever they hold, even a UTF-8
    // mark or a lone LF. From five bytes on the content counts.
    QTest::newRow("4-bytes") << QByteArray("ab\nc") << 1 << 2 << false;
    QTest::newRow("4-bytes-bom") << QByteArray("\xEF\xBB\xBF" "a") << 1 << 2 << false;
    QTest::newRow("5-bytes") << QByteArray("a\nb\nc") << 4 << 1 << false;

    // The explicit length matters in the rows with zero bytes, since QByteArray would otherwise
    // stop at the first one. Here the stray FF FE after the text must not outweigh the mark at the
    // start.
    QTest::newRow("bom-utf8") << QByteArray("\xEF\xBB\xBF" "abc\r\n\xFF\xFE\x00\x00", 11) << 4 << 2 << true;
    // The UTF-32LE mark begins with the two bytes of the UTF-16LE mark, so the longer one has to
    // win when FF FE is followed by two zero bytes.
    QTest::newRow("bom-utf32le") << QByteArray("\xFF\xFE\x00\x00" "a\x00\x00\x00", 8) << 8 << 2 << true;
    QTest::newRow("bom-utf32be") << QByteArray("\x00\x00\xFE\xFF\x00\x00\x00" "a", 8) << 7 << 2 << true;
    QTest::newRow("bom-utf16be") << QByteArray("\xFE\xFF\x00" "a\x00\n", 6) << 5 << 1 << true;
    QTest::newRow("bom-utf16le") << QByteArray("\xFF\xFE" "a\x00\n\x00", 6) << 6 << 1 << true;

    // Pure ASCII fits several encodings, and the line break settles it: LF gives UTF-8, CRLF or no
    // break gives Shift-JIS.
    QTest::newRow("ascii-lf") << QByteArray("line one\nline two\n") << 4 << 1 << false;
    QTest::newRow("ascii-crlf") << QByteArray("line one\r\nline two\r\n") << 1 << 2 << false;
    QTest::newRow("ascii-no-break") << QByteArray("no line break here") << 1 << 2 << false;
    // An escape byte means ISO-2022-JP only while all other bytes are below 0x80; the next row
    // adds high bytes and is UTF-8.
    QTest::newRow("ascii-esc") << QByteArray("\x1B$B$3$s$K$A$O\x1B(B\r\n") << 3 << 2 << false;
    QTest::newRow("esc-with-high") << QByteArray("\x1B\xE6\x97\xA5 text\n") << 4 << 1 << false;

    QTest::newRow("utf16le-nobom") << utf16(QStringLiteral("abc 日本語\n"), false) << 6 << 1 << false;
    QTest::newRow("utf16be-nobom") << utf16(QStringLiteral("abc 日本語\n"), true) << 5 << 1 << false;
    // The single space, U+0020, supplies the only zero byte. Without it, as in utf16le-no-ascii,
    // nothing points to a wide encoding and the sample ends as Shift-JIS.
    QTest::newRow("utf16le-one-space") << utf16(QStringLiteral("日本語 テキスト"), false) << 6 << 2 << false;
    QTest::newRow("utf16be-one-space") << utf16(QStringLiteral("日本語 テキスト"), true) << 5 << 2 << false;
    QTest::newRow("utf16le-no-ascii") << utf16(QStringLiteral("日本語テキスト"), false) << 1 << 2 << false;
    // Only the zero byte lets the wide trials run; a lone surrogate scores a penalty.
    QTest::newRow("utf16le-surrogates") << QByteArray("\x00\xD8\x00\xD8\x00\xD8", 6) << 6 << 2 << false;

    // Short, CRLF, none of 0x80/0xFD-0xFF: Shift-JIS without testing further.
    QTest::newRow("short-crlf-euc") << euc->fromUnicode(japanese + "\r\n") << 1 << 2 << false;
    // Valid UTF-8 with a multi-byte character is UTF-8 before any of the
    // older rules: those read "\xC2\xA9" as EUC-JP, short CRLF text as Shift-JIS.
    QTest::newRow("short-crlf-utf8") << QStringLiteral("日本語テキスト\r\n").toUtf8() << 4 << 2 << false;
    QTest::newRow("utf8-halfwidth-kana-lf") << QStringLiteral("abcXYZ 123 ｱ\n").toUtf8() << 4 << 1 << false;
    QTest::newRow("utf8-halfwidth-kana") << QStringLiteral("abcXYZ 123 ｱ").toUtf8() << 4 << 2 << false;
    QTest::newRow("utf8-copyright-lf") << QStringLiteral("Copyright © 2009 Raphaël Hertzog\n").toUtf8() << 4 << 1 << false;
    QTest::newRow("utf8-copyright-crlf") << QStringLiteral("Copyright © 2009\r\n").toUtf8() << 4 << 2 << false;
    QTest::newRow("utf8-one-kanji") << QStringLiteral("漢\r\n").toUtf8() << 4 << 2 << false;
    QTest::newRow("utf8-typography") << QStringLiteral("it’s 3×4 — “quoted”\n").toUtf8() << 4 << 1 << false;
    // "ﾃｽ" in Shift-JIS is also the UTF-8 of "ý": a sample valid in both is UTF-8.
    QTest::newRow("valid-in-both") << QByteArray("abc \xC3\xBD\r\n") << 4 << 2 << false;
    QTest::newRow("sjis-one-kanji") << sjis->fromUnicode(QStringLiteral("漢字\r\n")) << 1 << 2 << false;
    QTest::newRow("euc-one-kanji-lf") << euc->fromUnicode(QStringLiteral("漢字\n")) << 2 << 1 << false;
    // Made with the Shift-JIS codec but expected as 2. Half-width kana are single bytes there, B1
    // B2 B3, and the row pins the answer the detector gives for them.
    QTest::newRow("sjis-halfwidth-kana-lf") << sjis->fromUnicode(QStringLiteral("ｱｲｳ abc\n")) << 2 << 1 << false;
    // Strict: an overlong form is no UTF-8 for that rule ("\xC1\xBF" is an EUC-JP kanji).
    QTest::newRow("euc-overlong-shape") << QByteArray("abc \xC1\xBF\n") << 2 << 1 << false;
    // A sequence cut off where the sample ends, in a sample as long as the
    // sample size: the file goes on.
    QTest::newRow("utf8-cut-by-sample") << (QByteArray("\xC2\xA9") + QByteArray(8188, 'a') + "\xE6\x97") << 4 << 2 << false;
    // A whole short file ending in a lead byte is not UTF-8 cut off.
    QTest::newRow("lead-byte-at-end") << QByteArray("abc def\n\xE6") << 2 << 1 << false;
    QTest::newRow("short-crlf-sjis") << sjis->fromUnicode(japanese + "\r\n") << 1 << 2 << false;
    // 0x80 and 0xFD each switch off the short CRLF rule, so this row and the next go through the
    // byte tests. The first still ends as Shift-JIS, the second, with the pair A4 A2, as EUC-JP.
    QTest::newRow("short-crlf-0x80") << QByteArray("abc\x80\x82\xA0\r\n") << 1 << 2 << false;
    QTest::newRow("short-crlf-0xfd-tested") << QByteArray("abc\xA4\xA2\xFD\r\n") << 2 << 2 << false;

    // One line takes 47 bytes in UTF-8 and 32 in the other two encodings, so the three samples
    // reach 2820 and 2560 bytes. At that size the short CRLF rule no longer applies: the same
    // EUC-JP line is 1 on its own and 2 when repeated.
    const QByteArray longUtf8 = repeated((japanese + "\r\n").toUtf8(), 60);
    QVERIFY(longUtf8.size() > 2048);
    QTest::newRow("long-crlf-utf8") << longUtf8 << 4 << 2 << false;
    QTest::newRow("long-crlf-euc") << repeated(euc->fromUnicode(japanese + "\r\n"), 80) << 2 << 2 << false;
    QTest::newRow("long-crlf-sjis") << repeated(sjis->fromUnicode(japanese + "\r\n"), 80) << 1 << 2 << false;
    QTest::newRow("lf-euc") << euc->fromUnicode(japanese + "\n") << 2 << 1 << false;
    QTest::newRow("lf-utf8") << (japanese + "\n").toUtf8() << 4 << 1 << false;
    // Regression: Shift-JIS with LF was reported as UTF-8 although the UTF-8 check had failed.
    QTest::newRow("lf-sjis") << sjis->fromUnicode(japanese + "\n" + japanese + "\n") << 1 << 1 << false;
    // The last character lacks its third byte, yet a complete one stands before it, and the sample
    // still counts as UTF-8. In lead-byte-at-end there is no complete one, and the answer differs.
    QTest::newRow("utf8-cut-at-end") << QByteArray("abc\n\xE6\x97\xA5\xE6\x97") << 4 << 1 << false;
    QTest::newRow("utf8-overlong") << QByteArray("abc\n\xC0\x80\xE0\x80\x80\n") << 4 << 1 << false;

    // The code-point table leaves out emoji: UTF-32 without BOM holding one
    // is not recognised and falls through to the eight-bit tests.
    QTest::newRow("utf32le-emoji") << QByteArray("a\0\0\0\0\xF6\x01\0\n\0\0\0", 12) << 2 << 1 << false;
    // Three units: "a", U+65E5 and a line feed, in little-endian order. Apart from the byte order,
    // the row below is the same text.
    QTest::newRow("utf32le-nobom") << QByteArray("a\0\0\0\xE5\x65\0\0\n\0\0\0", 12) << 8 << 1 << false;
    QTest::newRow("utf32be-nobom") << QByteArray("\0\0\0a\0\0\x65\xE5\0\0\0\n", 12) << 7 << 1 << false;

    // Regression: a single zero byte in ASCII text made it UTF-16LE, so the
    // file's search hits vanished.
    QTest::newRow("stray-zero-ascii") << QByteArray("foo\0nul\nfoo two\n", 16) << 4 << 1 << false;
    // The zero stands at offset 2, in the row above at offset 3. An ASCII character has its zero
    // byte at even offsets in UTF-16BE and at odd ones in UTF-16LE, so both orders are covered.
    QTest::newRow("stray-zero-ascii-even") << QByteArray("fo\0onul\r\nfoo two\r\n", 18) << 1 << 2 << false;
    QTest::newRow("stray-zero-utf8") << (QStringLiteral("日本語のtext\n").toUtf8().repeated(20) + QByteArray("a\0bcd\n", 6)) << 4 << 1 << false;
    QTest::newRow("stray-zero-sjis") << (sjis->fromUnicode(japanese + "abc\r\n").repeated(20) + QByteArray("a\0bcd\r\n", 7)) << 1 << 2 << false;

    // One kind of break has to outnumber the other by more than two to one in these rows: 10 CR
    // against 5 LF is still CRLF, 11 against 5 is CR, and the last row shows the same for LF.
    QTest::newRow("lb-10cr-5lf") << (repeated("a\r", 10) + repeated("b\n", 5)) << 1 << 2 << false;
    QTest::newRow("lb-11cr-5lf") << (repeated("a\r", 11) + repeated("b\n", 5)) << 1 << 0 << false;
    QTest::newRow("lb-5cr-11lf") << (repeated("a\r", 5) + repeated("b\n", 11)) << 4 << 1 << false;
}

void TestEncoding::detect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(int, lineBreak);
    QFETCH(bool, bom);

    const Detection found = detectTextEncoding(bytes.constData(), uint32_t(bytes.size()));
    QCOMPARE(toInt(found.encoding), encoding);
    QCOMPARE(toInt(found.lineBreak), lineBreak);
    QCOMPARE(found.bom, bom);

    // The form with stored numbers, as the search engine calls it.
    int lb = -7;
    // Both output variables start with values the row cannot expect, so a call that leaves them
    // unwritten fails.
    bool foundBom = !bom;
    QCOMPARE(detectTextEncoding(bytes.constData(), uint32_t(bytes.size()), lb, foundBom), encoding);
    QCOMPARE(lb, lineBreak);
    QCOMPARE(foundBom, bom);
}

// The size below which a CRLF sample with high bytes is taken as Shift-JIS
// untested comes from the caller, not from a global setting.
void TestEncoding::detectSizeIsAnOption()
{
    const QByteArray euc = codecFor(Encoding::EucJp)->fromUnicode(QStringLiteral("日本語のテキスト\r\n"));
    DetectOptions options;
    QCOMPARE(detectTextEncoding(euc.constData(), uint32_t(euc.size()), options).encoding, Encoding::ShiftJis);
    // The sample has 18 bytes, eight two-byte characters and CRLF. A limit of 17 puts it just
    // outside the short rule, so its bytes are tested and EUC-JP is found.
    options.detectSize = euc.size() - 1;
    QCOMPARE(detectTextEncoding(euc.constData(), uint32_t(euc.size()), options).encoding, Encoding::EucJp);
}

// UTF-16 without BOM is known by its zero bytes. Japanese text has few of
// them, and on both sides: line breaks on one, the ideographic space that
// starts a paragraph on the other.
void TestEncoding::wideWithoutBom_data()
{
    QTest::addColumn<QString>("text");

    // Each paragraph has one line feed, whose high byte is zero, against the ideographic space
    // U+3000 and the character U+4E00, whose low bytes are zero. Counting zero bytes on each side
    // would therefore favour the wrong byte order.
    const QString novel = QStringLiteral(
        "　吾輩はここで始めて人間というものを見た。しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。"
        "この書生というのは時々我々を捕えて煮て食うという話である。しかしその当時は何という考もなかったから別段恐しいとも思わなかった。\n");
    QTest::newRow("japanese-indented-lf") << novel.repeated(12);
    // replace() and remove() change the string in place, so they work on a copy of novel.
    QTest::newRow("japanese-indented-crlf") << QString(novel).replace("\n", "\r\n").repeated(12);
    QTest::newRow("japanese-one-line") << novel;
    QTest::newRow("japanese-long-lines") << QString(novel).remove('\n').repeated(6) + "\n" + novel.repeated(3);
    QTest::newRow("ascii") << QStringLiteral("int main()\n{\n    return 0;\n}\n").repeated(30);
    QTest::newRow("mixed") << QStringLiteral("検索 search 置換 replace\r\n").repeated(40);
    QTest::newRow("short-ascii") << QStringLiteral("ok\n");
}

void TestEncoding::wideWithoutBom()
{
    QFETCH(QString, text);
    // 8192 is even, so cutting here never splits a code unit.
    const QByteArray le = utf16(text, false).left(8192);
    const QByteArray be = utf16(text, true).left(8192);
    QCOMPARE(detectTextEncoding(le.constData(), uint32_t(le.size())).encoding, Encoding::Utf16Le);
    QCOMPARE(detectTextEncoding(be.constData(), uint32_t(be.size())).encoding, Encoding::Utf16Be);
}

// Pieces of real Japanese text (the program's manual) of one, three and ten
// lines and whole: UTF-8 is always UTF-8, and no Shift-JIS or EUC-JP piece
// is ever taken for UTF-8.
void TestEncoding::japaneseTextKeepsItsEncoding_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("lineBreak");
    for (Encoding e : {Encoding::ShiftJis, Encoding::EucJp, Encoding::Utf8}) {
        for (const char *lb : {"\n", "\r\n"}) {
            QTest::addRow("%s %s", encodingName(e), lb[0] == '\r' ? "CRLF" : "LF")
                << toInt(e) << QString::fromLatin1(lb);
        }
    }
}

void TestEncoding::japaneseTextKeepsItsEncoding()
{
    QFETCH(int, encoding);
    QFETCH(QString, lineBreak);
    QFile manual(QStringLiteral(TESTDATA_DIR "/../../resources/doc/torbalo.html"));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves an empty last element if the file ends with one; such a
    // piece holds only the break and is dropped below as ASCII.
    const QStringList lines = QString::fromUtf8(manual.readAll()).split(QLatin1Char('\n'));
    QTextCodec *codec = codecForIndex(encoding);
    int pieces = 0;
    for (int size : {1, 3, 10, int(lines.size())}) {
        for (int from = 0; from < lines.size(); from += size) {
            const QString text = lines.mid(from, size).join(lineBreak) + lineBreak;
            // Skips text the codec cannot hold, and pure ASCII, which says nothing about the
            // encoding. UTF-8 is as long as the UTF-16 text only if every character is ASCII,
            // since any other takes at least two bytes per unit.
            if (!codec->canEncode(text) || text.toUtf8().size() == text.size())
                continue;
            const QByteArray bytes = encodeNoBom(codec, text);
            // Samples this short get a fixed answer without being examined.
            if (bytes.size() <= 4)
                continue;
            ++pieces;
            // The cut may fall inside a multi-byte character, which must not cost a long UTF-8
            // piece its result. Shift-JIS and EUC-JP pieces only have to stay clear of UTF-8;
            // being taken for each other is accepted here.
            const Encoding found = detectTextEncoding(bytes.constData(), uint32_t(qMin(bytes.size(), 8192))).encoding;
            if (encoding == toInt(Encoding::Utf8))
                QVERIFY2(found == Encoding::Utf8, qPrintable(text));
            else
                QVERIFY2(found != Encoding::Utf8, qPrintable(text));
        }
    }
    // Guards against a test that passes because every piece was skipped.
    QVERIFY(pieces > 20);
}

// Lines as they stand in ordinary files of a Linux system (copyright
// notices, documentation, source comments): UTF-8 without a single Japanese
// character, once read as EUC-JP because none of their bytes lies in 0x80-0xA0.
void TestEncoding::westernUtf8IsUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("copyright") << QStringLiteral("Copyright © 2007-2012 Raphaël Hertzog <hertzog@debian.org>\n");
    QTest::newRow("perl pod") << QStringLiteral("=head1 AUTHOR\n\nWritten by Frédéric Brière and Jörg Sommer.\n");
    QTest::newRow("python docstring") << QStringLiteral("    \"\"\"Return the size — in bytes — of ‘name’.\"\"\"\n");
    QTest::newRow("matrix") << QStringLiteral("A 3×3 matrix, ±1 × 10⁻³ and 45° … done\r\n");
    QTest::newRow("names") << QStringLiteral("Thanks to Zoë, Ángel, Øyvind, Łukasz and Ştefan.\n").repeated(40);
    // 1700 bytes of ASCII come before the only multi-byte character, so a detector that decides on
    // the beginning alone would fail here.
    QTest::newRow("one at the end") << QStringLiteral("plain ascii line\n").repeated(100) + QStringLiteral("© end\n");
}

void TestEncoding::westernUtf8IsUtf8()
{
    QFETCH(QString, text);
    const QByteArray bytes = text.toUtf8();
    QCOMPARE(detectTextEncoding(bytes.constData(), uint32_t(bytes.size())).encoding, Encoding::Utf8);
}

void TestEncoding::unlistedCodePoint_data()
{
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<bool>("unlisted");

    // Mostly pairs on both sides of a range border: 083F and 0840, 1027E and 1027F, E01EF and
    // E01F0, 10FFFF and 110000. Surrogates such as D800 count as listed. The u suffix is needed
    // because the value's type has to match the uint column.
    QTest::newRow("zero") << 0x0u << false;
    QTest::newRow("083F") << 0x083Fu << false;
    QTest::newRow("0840") << 0x0840u << true;
    QTest::newRow("08FF") << 0x08FFu << true;
    QTest::newRow("0900") << 0x0900u << false;
    QTest::newRow("1AB0") << 0x1AB0u << true;
    QTest::newRow("D800") << 0xD800u << false;
    QTest::newRow("AAE0") << 0xAAE0u << true;
    QTest::newRow("1027E") << 0x1027Eu << true;
    QTest::newRow("1027F") << 0x1027Fu << false;
    QTest::newRow("E01EF") << 0xE01EFu << false;
    QTest::newRow("E01F0") << 0xE01F0u << true;
    QTest::newRow("10FFFF") << 0x10FFFFu << false;
    QTest::newRow("110000") << 0x110000u << true;
    QTest::newRow("FFFFFFFF") << 0xFFFFFFFFu << true;
}

void TestEncoding::unlistedCodePoint()
{
    QFETCH(uint, codePoint);
    QFETCH(bool, unlisted);
    QCOMPARE(isUnlistedCodePoint(codePoint), unlisted);
}

void TestEncoding::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("lineBreak");
    QTest::addColumn<QString>("text");

    // Holds circled numbers, Roman numerals, 髙 and half-width kana, which cp932 has beyond plain
    // JIS X 0208, and a backslash and a tilde, which must stay ASCII.
    const QString sjis = QStringLiteral(
        "日本語のテキスト ①②⑳㈱㈲ 髙﨑 ～∥－￢ ⅰⅱⅠ≒∵ ｶﾀｶﾅ ASCII \\ ~\r\n二行目 end\r\n");
    // The four wide fixtures share this text and carry no mark, as fixtures() checks, so they have
    // to be recognised by their bytes.
    const QString wide = QStringLiteral("Wide text 日本語 ①㈱髙～\r\nline two\r\n");
    QTest::newRow("shift-jis") << "sjis-crlf.txt" << 1 << 2 << sjis;
    QTest::newRow("euc-jp") << "eucjp-lf.txt" << 2 << 1
                            << QStringLiteral("日本語のテキスト ｶﾀｶﾅ 第二行\n二行目 end\n");
    QTest::newRow("iso-2022-jp") << "iso2022jp-crlf.txt" << 3 << 2
                                 << QStringLiteral("日本語のテキスト\r\n二行目 end\r\n");
    QTest::newRow("utf-8") << "utf8-lf.txt" << 4 << 1
                           << QStringLiteral("日本語のテキスト ①㈱髙～ ｶﾀｶﾅ 😀\n二行目 end\n");
    QTest::newRow("utf-16be") << "utf16be-crlf.txt" << 5 << 2 << wide;
    QTest::newRow("utf-16le") << "utf16le-crlf.txt" << 6 << 2 << wide;
    QTest::newRow("utf-32be") << "utf32be-crlf.txt" << 7 << 2 << wide;
    QTest::newRow("utf-32le") << "utf32le-crlf.txt" << 8 << 2 << wide;
}

// Each fixture is detected, decoded and written back byte for byte, both
// through the codec and through a text stream as documents are.
void TestEncoding::fixtures()
{
    QFETCH(QString, file);
    QFETCH(int, encoding);
    QFETCH(int, lineBreak);
    QFETCH(QString, text);

    const QByteArray bytes = readFixture(file);
    QVERIFY(!bytes.isEmpty());
    int lb = -1;
    // Starts as true, so the check below also fails if the call never sets it.
    bool bom = true;
    QCOMPARE(detectTextEncoding(bytes.constData(), uint32_t(bytes.size()), lb, bom), encoding);
    QCOMPARE(lb, lineBreak);
    QVERIFY(!bom);

    QTextCodec *codec = codecForIndex(encoding);
    QVERIFY(codec);
    QTextCodec::ConverterState state;
    QCOMPARE(codec->toUnicode(bytes.constData(), bytes.size(), &state), text);
    QCOMPARE(state.invalidChars, 0);
    QCOMPARE(encodeNoBom(codec, text), bytes);

    QByteArray streamed;
    {
        // The stream buffers its output; the inner block destroys it, and so flushes it, before
        // streamed is compared.
        QTextStream out(&streamed);
        out.setCodec(codec);
        out.setGenerateByteOrderMark(false);
        out << text;
    }
    QCOMPARE(streamed, bytes);
    QTextStream in(bytes);
    in.setCodec(codec);
    QCOMPARE(in.readAll(), text);
}

// Every code of the cp932 table, decoded by an independent table.
void TestEncoding::cp932WholeTable()
{
    const QByteArray bytes = readFixture(QStringLiteral("cp932-table.bin"));
    const QByteArray utf8 = readFixture(QStringLiteral("cp932-table.utf8"));
    const QString expected = QString::fromUtf8(utf8.constData(), utf8.size());
    // Catches a missing fixture, which would be read as empty. If only the expected text is
    // missing, the size comparison below fails.
    QVERIFY(bytes.size() > 19000);
    QTextCodec *codec = codecForIndex(1);
    QTextCodec::ConverterState decodeState;
    const QString decoded = codec->toUnicode(bytes.constData(), bytes.size(), &decodeState);
    QCOMPARE(decodeState.invalidChars, 0);
    // Has to come before the loop, which reads both strings with the same index. The loop itself
    // replaces a plain comparison in order to name the first wrong character by its code point.
    QCOMPARE(decoded.size(), expected.size());
    for (int i = 0; i < decoded.size(); ++i) {
        if (decoded.at(i) != expected.at(i))
            QFAIL(qPrintable(QStringLiteral("char %1: U+%2, expected U+%3").arg(i)
                                 .arg(decoded.at(i).unicode(), 4, 16, QChar('0'))
                                 .arg(expected.at(i).unicode(), 4, 16, QChar('0'))));
    }
    // The encoded bytes are not compared with the table, because duplicated codes are written in
    // another form: ED40 comes back as FA5C. Decoding them once more has to give the same text.
    QTextCodec::ConverterState encodeState(QTextCodec::IgnoreHeader);
    const QByteArray encoded = codec->fromUnicode(decoded.constData(), decoded.size(), &encodeState);
    QCOMPARE(encodeState.invalidChars, 0);
    QCOMPARE(codec->toUnicode(encoded), expected);
}

void TestEncoding::cp932Bytes_data()
{
    // The column written is what encoding text gives; it differs from bytes where a character has
    // several codes or where a byte could not be decoded.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");

    // Bytes come back unchanged, where Windows would keep them.
    QTest::newRow("controls") << QByteArray::fromHex("1a1c7f") << QStringLiteral("\x1A\x1C\x7F")
                              << QByteArray::fromHex("1a1c7f");
    // cp932 assigns no character to these five bytes. 0x80 becomes U+0080 and the others
    // private-use characters from U+F8F0 on, each with its own value, so that they can be written
    // back.
    QTest::newRow("undefined-singles") << QByteArray::fromHex("80a0fdfeff")
                                       << QStringLiteral("\u0080\uF8F0\uF8F1\uF8F2\uF8F3")
                                       << QByteArray::fromHex("80a0fdfeff");
    QTest::newRow("backslash-tilde") << QByteArray("\\~") << QStringLiteral("\\~") << QByteArray("\\~");
    QTest::newRow("fullwidth-tilde") << QByteArray::fromHex("8160") << QStringLiteral("～")
                                     << QByteArray::fromHex("8160");
    QTest::newRow("nec-row13") << QByteArray::fromHex("8740878a8754") << QStringLiteral("①㈱Ⅰ")
                               << QByteArray::fromHex("8740878a8754");
    QTest::newRow("ibm-ext") << QByteArray::fromHex("fbfcfa40fa5c") << QStringLiteral("髙ⅰ纊")
                             << QByteArray::fromHex("fbfcfa40fa5c");
    // First and last code of the user-defined area. Ten lead bytes with 188 trail bytes each make
    // 1880 characters, so the last is U+E000 + 0x757 = U+E757.
    QTest::newRow("user-defined") << QByteArray::fromHex("f040f9fc") << QStringLiteral("\uE000\uE757")
                                  << QByteArray::fromHex("f040f9fc");
    QTest::newRow("halfwidth-kana") << QByteArray::fromHex("a1dfb6") << QStringLiteral("｡ﾟｶ")
                                    << QByteArray::fromHex("a1dfb6");
    // Duplicated codes read back as the code Windows writes for them.
    QTest::newRow("nec-selected") << QByteArray::fromHex("ed40eeefeee0") << QStringLiteral("纊ⅰ髙")
                                  << QByteArray::fromHex("fa5cfa40fbfc");
    QTest::newRow("duplicates") << QByteArray::fromHex("8790fa54fa5b") << QStringLiteral("≒￢∵")
                                << QByteArray::fromHex("81e081ca81e6");
    // 0x20 cannot be a trail byte, so only the lead is replaced and the space survives. In the
    // next row 0x40 is a valid trail, so the pair is consumed whole and gives one replacement
    // character, with no "@" after it.
    QTest::newRow("lone-lead") << QByteArray::fromHex("8120") << QStringLiteral("\uFFFD ")
                               << QByteArray("? ");
    QTest::newRow("unmapped-pair") << QByteArray::fromHex("8540") << QStringLiteral("\uFFFD")
                                   << QByteArray("?");
    QTest::newRow("lead-at-end") << QByteArray::fromHex("4181") << QStringLiteral("A\uFFFD")
                                 << QByteArray("A?");
}

void TestEncoding::cp932Bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);

    QTextCodec *codec = codecForIndex(1);
    QCOMPARE(codec->toUnicode(bytes), text);
    QCOMPARE(encodeNoBom(codec, text), written);
}

// A text stream hands the codec arbitrary chunks; a lead byte at the end of
// one chunk must pair with the trail byte starting the next.
void TestEncoding::cp932ChunkedDecode()
{
    const QByteArray bytes = readFixture(QStringLiteral("sjis-crlf.txt"));
    QTextCodec *codec = codecForIndex(1);
    const QString whole = codec->toUnicode(bytes);
    QTextDecoder *decoder = codec->makeDecoder();
    QString pieces;
    // One byte per call splits every two-byte character, so the decoder has to keep the lead byte
    // from call to call. makeDecoder() hands ownership to the caller, hence the delete below.
    for (char b : bytes)
        pieces += decoder->toUnicode(&b, 1);
    delete decoder;
    QCOMPARE(pieces, whole);

    // The emoji is two UTF-16 units but one character, and must give a single question mark.
    QCOMPARE(encodeNoBom(codec, QStringLiteral("A😀B")), QByteArray("A?B"));
}

void TestEncoding::codecLookup()
{
    // Zero and numbers outside the table on either side fall back to the locale's codec, so a bad
    // stored number still yields a codec.
    QCOMPARE(codecForIndex(0), QTextCodec::codecForLocale());
    QCOMPARE(codecForIndex(-2), QTextCodec::codecForLocale());
    QCOMPARE(codecForIndex(EncodingCount), QTextCodec::codecForLocale());
    for (int i = 1; i < EncodingCount; ++i) {
        QVERIFY2(codecForIndex(i), EncodingNames[i]);
        // Repeated lookups return the same object, which lets callers compare codecs by pointer,
        // as the tests here do.
        QCOMPARE(codecForIndex(i), codecForIndex(i));
    }
    // Looking the name up gives the same codec, so no caller can miss it.
    for (const char *name : {"Shift-JIS", "Shift_JIS", "cp932", "Windows-31J", "SJIS"})
        QVERIFY2(QTextCodec::codecForName(name) == codecForIndex(1), name);
    QCOMPARE(codecForIndex(1)->name(), QByteArray("Shift-JIS"));

    QCOMPARE(QString(EncodingNames[3]), QStringLiteral("ISO 2022-JP"));
    QCOMPARE(QString(LineBreakNames[2]), QStringLiteral("CRLF"));
    QCOMPARE(QString(LineBreakTexts[0]), QStringLiteral("\r"));
    QCOMPARE(QString(LineBreakTexts[2]), QStringLiteral("\r\n"));
}

// The numbers are stored in settings and documents; names follow them.
void TestEncoding::storedNumbers()
{
    QCOMPARE(toInt(Encoding::Default), 0);
    QCOMPARE(toInt(Encoding::ShiftJis), 1);
    QCOMPARE(toInt(Encoding::Iso2022Jp), 3);
    QCOMPARE(toInt(Encoding::Utf8), 4);
    QCOMPARE(toInt(Encoding::Utf32Le), 8);
    QCOMPARE(toInt(LineBreak::CR), 0);
    QCOMPARE(toInt(LineBreak::CRLF), 2);
    // Numbers outside the range turn into Default for encodings and CRLF for line breaks.
    QCOMPARE(encodingFromInt(6), Encoding::Utf16Le);
    QCOMPARE(encodingFromInt(9), Encoding::Default);
    QCOMPARE(encodingFromInt(-1), Encoding::Default);
    QCOMPARE(lineBreakFromInt(1), LineBreak::LF);
    QCOMPARE(lineBreakFromInt(3), LineBreak::CRLF);
    QCOMPARE(QString(encodingName(Encoding::EucJp)), QStringLiteral("EUC-JP"));
    QCOMPARE(QString(lineBreakName(LineBreak::LF)), QStringLiteral("LF"));
    QCOMPARE(QString(lineBreakText(LineBreak::CRLF)), QStringLiteral("\r\n"));
    QCOMPARE(codecFor(Encoding::ShiftJis), codecForIndex(1));
}

void TestEncoding::unicodeMapVariable_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // cp932 is appended after a comma and only if it is not in the list yet, so running the
    // initialisation again does not make the value grow.
    QTest::newRow("unset") << false << QByteArray() << QByteArray("cp932");
    QTest::newRow("empty") << true << QByteArray() << QByteArray("cp932");
    QTest::newRow("other") << true << QByteArray("eucJP-ms") << QByteArray("eucJP-ms,cp932");
    QTest::newRow("already") << true << QByteArray("cp932") << QByteArray("cp932");
    QTest::newRow("inside") << true << QByteArray("JIS,cp932,x") << QByteArray("JIS,cp932,x");
}

void TestEncoding::unicodeMapVariable()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    // The variable belongs to the whole process, so its value is saved here and put back before
    // the comparison, which returns from the slot when it fails. qgetenv() gives an empty array
    // for an unset variable too, and an empty value leads to the same result, as the first two
    // rows show.
    const QByteArray saved = qgetenv("UNICODEMAP_JP");
    if (set)
        qputenv("UNICODEMAP_JP", before);
    else
        qunsetenv("UNICODEMAP_JP");
    initJapaneseCodecs();
    const QByteArray result = qgetenv("UNICODEMAP_JP");
    qputenv("UNICODEMAP_JP", saved);
    QCOMPARE(result, after);
}

// Documents have no size limit (the search skips large files itself).
void TestEncoding::documentNoSizeLimit()
{
    const QString path = m_dir.filePath(QStringLiteral("large.txt"));
    // 161320 lines of 13 bytes make 2097160 bytes, just over 2 MiB.
    QByteArray text = repeated("line of text\n", 2 * 1048576 / 13 + 1);
    writeFile(path, text);
    const std::optional<Detection> found = detectDocumentEncoding(path);
    // An empty optional stands for a binary document, so this also rules out that the size led to
    // such an answer.
    QVERIFY(found);
    QCOMPARE(found->encoding, Encoding::Utf8);
    QCOMPARE(found->lineBreak, LineBreak::LF);
}

void TestEncoding::documentZeroBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("sampleSize");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<int>("encoding");

    // Three zero bytes in a row still pass as text, a fourth makes the document binary. For binary
    // rows the encoding column is not looked at.
    QTest::newRow("three-zeros") << QByteArray("ab\0\0\0cd\n", 8) << 8192 << false << 4;
    QTest::newRow("four-zeros") << QByteArray("ab\0\0\0\0cd\n", 9) << 8192 << true << 0;
    QTest::newRow("only-four-zeros") << QByteArray(4, '\0') << 8192 << true << 0;
    QTest::newRow("three-bytes") << QByteArray(3, '\0') << 8192 << false << 1;
    QTest::newRow("empty") << QByteArray() << 8192 << false << 1;
    // The zeros begin right after the sample and go unseen; small-sample shows that the border
    // follows the option and is not fixed at 8192.
    QTest::newRow("zeros-after-sample") << (QByteArray(8192, 'a') + QByteArray(8, '\0')) << 8192 << false << 1;
    QTest::newRow("small-sample") << (QByteArray(100, 'a') + QByteArray(8, '\0')) << 100 << false << 1;
}

void TestEncoding::documentZeroBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, sampleSize);
    QFETCH(bool, binary);
    QFETCH(int, encoding);

    const QString path = m_dir.filePath(QStringLiteral("zeros.bin"));
    writeFile(path, bytes);
    DetectOptions options;
    options.sampleSize = sampleSize;
    const std::optional<Detection> found = detectDocumentEncoding(path, options);
    // No result means binary, so the two have to agree before found may be dereferenced.
    QCOMPARE(!found, binary);
    if (found)
        QCOMPARE(toInt(found->encoding), encoding);
}

void TestEncoding::documentUnreadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing.txt";
    QTest::newRow("folder") << "folder";
    // Opening a named pipe for reading would block for good.
    QTest::newRow("fifo") << "pipe";
}

void TestEncoding::documentUnreadable()
{
    QFETCH(QString, name);
    // Runs again for every row in the same folder: mkpath() accepts an existing folder, while
    // mkfifo() fails if the pipe is already there, hence the check below.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    const QString fifo = m_dir.filePath(QStringLiteral("pipe"));
    if (!QFileInfo::exists(fifo))
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Each value differs from what an empty file would get (Shift-JIS, CRLF, no mark), so a match
    // shows that the defaults were returned and nothing was detected.
    DocumentDefaults defaults;
    defaults.encoding = Encoding::Utf16Be;
    defaults.lineBreak = LineBreak::CR;
    defaults.bom = true;
    const std::optional<Detection> found = detectDocumentEncoding(m_dir.filePath(name), DetectOptions(), defaults);
    QVERIFY(found);
    QCOMPARE(found->encoding, Encoding::Utf16Be);
    QCOMPARE(found->lineBreak, LineBreak::CR);
    QCOMPARE(found->bom, true);
}

// Every document opened wrote its debug line to standard error, asked or not.
void TestEncoding::documentFrontEnd_data()
{
    QTest::addColumn<bool>("rule");
    QTest::addColumn<QStringList>("debugLines");
    QTest::newRow("no rule") << false << QStringList();
    QTest::newRow("torbalo.*.debug") << true << QStringList{QStringLiteral("AutoDetection 4 BOM= true")};
}

void TestEncoding::documentFrontEnd()
{
    QFETCH(bool, rule);
    QFETCH(QStringList, debugLines);
    const QString path = m_dir.filePath(QStringLiteral("doc.txt"));
    // Eight bytes, so the sample is long enough for its mark to be honoured.
    writeFile(path, QByteArray("\xEF\xBB\xBF" "text\n"));
    std::optional<Detection> found;
    {
        // The rule and the capture apply only inside this block. The lines have to be compared
        // before it ends, while found is declared outside so that the result can be checked
        // afterwards.
        const ProgramDebugRule debug(rule);
        const DebugLines written;
        found = detectDocumentEncoding(path);
        QCOMPARE(DebugLines::lines(), debugLines);
    }
    QVERIFY(found);
    QCOMPARE(found->encoding, Encoding::Utf8);
    QCOMPARE(found->lineBreak, LineBreak::LF);
    QCOMPARE(found->bom, true);
}

// Needs only a QCoreApplication, so the tests run without a display. The include below it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestEncoding)
#include "tst_encoding.moc"
