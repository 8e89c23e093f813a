/*
 * Checks the text operations on plain strings, mostly through tables of rows in which marks inside
 * the text show the caret and anchor. A row is parsed into text and positions, the operation
 * returns an EditResult of changes and a new caret, and applying the changes with the caret drawn
 * back in gives one string to compare. So an edit and its caret are checked together. The line
 * store is instead compared with a real QTextDocument, and the character conversions are also run
 * there and back over whole ranges.
 */
#include "textops/charconvert.h"
#include "textops/groupops.h"
#include "textops/lineops.h"
#include "textops/linestore.h"
#include "textops/textchange.h"

#include <QtTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace TextOps;

namespace {

// Test texts mark the caret with "|" and a selection's anchor with "[".
struct Marked {
    // The text with the marks taken out. Both positions below are offsets in UTF-16 units into
    // this string, not into the marked one.
    QString text;
    // Stays 0 when the text has no "|", so rows that leave it out run with the caret at the start.
    int caret = 0;
    // Equals the caret when there is no "[", which the operations see as no selection.
    int anchor = 0;
};

// Takes the anchor mark out first, so the caret index is found in a text that holds just the caret
// mark. The anchor then needs a correction if it stood behind the caret. A text with "[" needs a
// "|" too, and neither character can be part of a test text itself.
Marked parseMarks(const QString &marked)
{
    Marked m;
    QString t = marked;
    const int a = t.indexOf(QLatin1Char('['));
    if (a >= 0)
        t.remove(a, 1);
    // indexOf gives -1 when there is no mark, and qMax turns that into position 0.
    m.caret = qMax(0, t.indexOf(QLatin1Char('|')));
    t.remove(QLatin1Char('|'));
    // Taking out "|" moves what stood behind it one to the left. In "|ab[" the "[" is at 3 and the
    // caret at 0, so the anchor becomes 2, the end of "ab". In "[ab|" the anchor is at 0, before
    // the caret, and needs no shift.
    m.anchor = a >= 0 ? (a > m.caret ? a - 1 : a) : m.caret;
    m.text = t;
    return m;
}

// Puts the mark back for comparing, so a wrong caret shows up as a plain difference between two
// strings. The caret must already be a position in the given text.
QString withCaret(const QString &text, int caret)
{
    QString t = text;
    t.insert(caret, QLatin1Char('|'));
    return t;
}

// Shows an edit as one marked string. r.caret counts in the text after the changes, so the changes
// have to be applied before the mark goes in.
QString applied(const QString &text, const EditResult &r)
{
    return withCaret(applyChanges(text, r.changes), r.caret);
}

// End of line `line` (0-based), where a group over lines up to it ends.
int endOfLine(const QString &text, int line)
{
    const QVector<int> starts = lineStarts(text);
    return starts.at(line) + lineLength(text, starts, line);
}

// Builds U+3041 to U+3096 and the two iteration marks, 88 characters, in the same order as
// katakanaRange(). The tests compare the two strings whole, so character i here must be the
// partner of character i there.
QString hiraganaRange()
{
    QString s;
    for (ushort u = 0x3041; u <= 0x3096; ++u)
        s += QChar(u);
    return s + QChar(0x309D) + QChar(0x309E);
}

// Each character is 0x60 above its partner in hiraganaRange(), such as U+30A1 for U+3041. The
// prolonged mark U+30FC and the katakana U+30F7 to U+30FA are left out because that range has no
// partners for them.
QString katakanaRange()
{
    QString s;
    for (ushort u = 0x30A1; u <= 0x30F6; ++u)
        s += QChar(u);
    return s + QChar(0x30FD) + QChar(0x30FE);
}

} // namespace

// Qt Test runs a slot once for each row its _data slot adds, and QFETCH reads the columns by name
// and type. A failing QCOMPARE leaves the slot at once, so later checks in a slot may rely on the
// earlier ones having passed.
class TestTextOps : public QObject
{
    Q_OBJECT

private slots:
    // The store stands in for a document until the document takes its
    // text: its lines must be the blocks that text makes, whatever breaks
    // the lines hold, or a click on the view would land on another line.
    void lineStoreMatchesDocumentBlocks_data()
    {
        // Each string in the list is handed over by one appendLines call, and it may hold several
        // lines or none.
        QTest::addColumn<QStringList>("chunks");
        QTest::newRow("plain") << QStringList{QStringLiteral("a\nbb"), QStringLiteral("ccc")};
        QTest::newRow("empty lines") << QStringList{QString(), QStringLiteral("\n"), QString()};
        // CR LF is one break and a lone CR is one as well. The first chunk gives a, b and c, the
        // second two empty lines, the third d and an empty line, 7 lines together.
        QTest::newRow("cr lf and lone cr") << QStringList{QStringLiteral("a\r\nb\rc"), QStringLiteral("\r"),
                                                          QStringLiteral("d\r")};
        // insertText starts a new block at U+2029, U+FDD0 and U+FDD1, but U+2028 stays inside its
        // block. So the lines are x, then y and z as one, then an empty one, w and another empty
        // one.
        QTest::newRow("separators") << QStringList{QStringLiteral("x\u2029y\u2028z"),
                                                   QString(QChar(0xfdd0)) + QStringLiteral("w") + QChar(0xfdd1)};
        QTest::newRow("japanese") << QStringList{QStringLiteral("日本語\n\U0001F600"), QStringLiteral("ｱ")};
    }
    void lineStoreMatchesDocumentBlocks()
    {
        QFETCH(QStringList, chunks);
        TextOps::LineStore store;
        QTextDocument doc;
        QTextCursor cur(&doc);
        for (const QString &chunk : chunks) {
            // A new document already has one empty block, while the store starts with no lines.
            // The break therefore goes in before each chunk but the first, and the question must
            // be asked before appendLines changes the count.
            if (store.lineCount() > 0)
                cur.insertText(QStringLiteral("\n"));
            cur.insertText(chunk);
            store.appendLines(chunk);
        }
        QCOMPARE(store.lineCount(), doc.blockCount());
        // A document counts one separator for each block, the last one included, so an empty
        // document has 1 character. The store has to count its last line the same way.
        QCOMPARE(store.characterCount(), qint64(doc.characterCount()));
        for (int i = 0; i < doc.blockCount(); ++i)
            QCOMPARE(store.line(i), doc.findBlockByNumber(i).text());
        // Any run of lines given to a document again makes the same blocks.
        for (int from = 0; from < store.lineCount(); ++from) {
            // The end of the run is exclusive, so from + 1 is a single line and lineCount() takes
            // in the last line.
            for (int to = from + 1; to <= store.lineCount(); ++to) {
                QTextDocument part;
                // The run goes in with one insertText call, while the chunks above went in one by
                // one. A CR directly before a LF would now merge into one break, so the text has
                // to come back with breaks that still separate each line.
                QTextCursor(&part).insertText(store.text(from, to));
                QCOMPARE(part.blockCount(), to - from);
                for (int i = from; i < to; ++i)
                    QCOMPARE(part.findBlockByNumber(i - from).text(), store.line(i));
            }
        }
    }
    // Columns count from 1 and positions from 0, so column 3 of "abcd" is position 2. A line is
    // short when it ends before the column: "ab" ends exactly at column 3 and is not short, "a"
    // ends at column 2 and is.
    void columnHit_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("isShort");
        QTest::newRow("inside") << QStringLiteral("abcd") << 3 << 2 << false;
        QTest::newRow("end exactly") << QStringLiteral("ab") << 3 << 2 << false;
        QTest::newRow("short") << QStringLiteral("a") << 3 << 1 << true;
        // With tab stops 4 apart the tab fills columns 1 to 4, so x stands at column 5.
        QTest::newRow("after tab") << QStringLiteral("\tx") << 5 << 1 << false;
        // The first character fills columns 1 and 2. Column 2 is in its middle, and the hit goes
        // to its start instead of past it.
        QTest::newRow("wide straddles") << QStringLiteral("あい") << 2 << 0 << false;
        QTest::newRow("half-width kana is narrow") << QStringLiteral("ｱｲｳ") << 3 << 2 << false;
        // A column inside an emoji lands before the pair, never between its halves.
        QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b") << 3 << 1 << false;
    }
    void columnHit()
    {
        QFETCH(QString, line);
        QFETCH(int, column);
        QFETCH(int, pos);
        QFETCH(bool, isShort);
        const ColumnHit hit = TextOps::columnHit(line, column, 4);
        QCOMPARE(hit.pos, pos);
        QCOMPARE(hit.isShort(column), isShort);
    }

    void minimalChangeKeepsPairsWhole()
    {
        TextChange c;
        // Both emoji begin with the same high surrogate, so a comparison by units would find "a"
        // and that unit in common and replace half a pair. The start must step back to the whole
        // pair: offset 10 plus 1 for "a" is 11, with 2 units removed.
        QVERIFY(minimalChange(10, QStringLiteral("a\U0001F600"), QStringLiteral("a\U0001F601"), &c));
        QCOMPARE(c.start, 11);
        QCOMPARE(c.removed, 2);
        QCOMPARE(c.inserted, QStringLiteral("\U0001F601"));
        // Equal texts give false, which tells the caller there is nothing to apply.
        QVERIFY(!minimalChange(0, QStringLiteral("same"), QStringLiteral("same"), &c));
    }

    // The flag decides the case where the position is exactly at an insertion. Positions inside a
    // removal fall to its start: 6 lies in the removed 5 to 8, and 5 plus the 2 inserted units is
    // 7. Position 10 becomes 10 + 2 - 3 = 9.
    void mapPosition_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("moveAtInsert");
        QTest::addColumn<int>("expected");
        // Changes: insert "xy" at 2, remove 3 units at 5.
        QTest::newRow("before") << 1 << true << 1;
        QTest::newRow("at insert, moving") << 2 << true << 4;
        QTest::newRow("at insert, staying") << 2 << false << 2;
        QTest::newRow("between") << 4 << false << 6;
        QTest::newRow("inside removal") << 6 << true << 7;
        QTest::newRow("end of removal") << 8 << true << 7;
        QTest::newRow("after") << 10 << true << 9;
    }
    void mapPosition()
    {
        QFETCH(int, pos);
        QFETCH(bool, moveAtInsert);
        QFETCH(int, expected);
        // Both starts count in the text before the changes. The 5 is not moved by the two units
        // inserted at 2.
        const QVector<TextChange> changes{{2, 0, QStringLiteral("xy")}, {5, 3, QString()}};
        QCOMPARE(TextOps::mapPosition(pos, changes, moveAtInsert), expected);
    }

    void wordRuns_data()
    {
        QTest::addColumn<QString>("text");   // caret marks the start
        QTest::addColumn<QString>("right");  // the run to the right
        QTest::addColumn<QString>("left");   // the run to the left
        QTest::newRow("word and space") << QStringLiteral("abc| def") << QStringLiteral(" ") << QStringLiteral("abc");
        QTest::newRow("spaces") << QStringLiteral("a|   b") << QStringLiteral("   ") << QStringLiteral("a");
        // An underscore ends the word before it but begins a run with the letters after it, so the
        // two directions meet at the caret.
        QTest::newRow("underscore ends") << QStringLiteral("foo|_bar") << QStringLiteral("_bar") << QStringLiteral("foo");
        QTest::newRow("kanji then kana") << QStringLiteral("|漢字かな") << QStringLiteral("漢字") << QString();
        QTest::newRow("prolonged after katakana") << QStringLiteral("|カーブ。") << QStringLiteral("カーブ") << QString();
        // After half-width katakana the hyphen serves as the prolonged mark, so the left run
        // reaches over it to the ｶ. The run that begins at the second hyphen is that hyphen alone.
        QTest::newRow("hyphen after half-width") << QStringLiteral("ｶ-ﾄ|-x") << QStringLiteral("-") << QStringLiteral("ｶ-ﾄ");
        QTest::newRow("symbols") << QStringLiteral("a|+=b") << QStringLiteral("+=") << QStringLiteral("a");
        // Leftwards too the mark belongs to the word before it (the editor's
        // Ctrl+Left took "カ" where the group's word delete took "ーカ").
        QTest::newRow("prolonged after hiragana") << QStringLiteral("あーカ|") << QString() << QStringLiteral("カ");
        QTest::newRow("prolonged in katakana") << QStringLiteral("あカー|") << QString() << QStringLiteral("カー");
        QTest::newRow("pair kept whole") << QStringLiteral("a\U0001F600\U0001F600|") << QString() << QStringLiteral("\U0001F600\U0001F600");
    }
    void wordRuns()
    {
        QFETCH(QString, text);
        QFETCH(QString, right);
        QFETCH(QString, left);
        const Marked m = parseMarks(text);
        // wordRightEnd gives the end of the run and wordLeftStart its beginning, so both are
        // turned into text here. An empty string means the function returned the caret itself.
        QCOMPARE(m.text.mid(m.caret, wordRightEnd(m.text, m.caret) - m.caret), right);
        const int start = wordLeftStart(m.text, m.caret);
        QCOMPARE(m.text.mid(start, m.caret - start), left);
    }

    void group_data()
    {
        QTest::addColumn<QString>("op");
        // The caret's display column, not its offset, is what the other lines of the group are
        // worked on at.
        QTest::addColumn<QString>("input");     // caret at the working column of the first line
        QTest::addColumn<int>("lines");          // lines in the group
        // What this means depends on the operation: the text to insert, append or align on, or for
        // "numbers" the list start, step, digits, suppress zeros.
        QTest::addColumn<QString>("arg");
        // False pads a line that ends before the column, true leaves it as it is. The insert rows
        // below show both for the line "a", which becomes "a  x" or stays.
        QTest::addColumn<bool>("emptyLine");
        QTest::addColumn<QString>("expected");

        QTest::newRow("insert") << "insert" << "a|\nbb\nccc" << 3 << "x" << false << "ax|\nbxb\ncxcc";
        QTest::newRow("insert, short lines kept") << "insert" << "a|\nbb\nccc" << 3 << "x" << true << "ax|\nbxb\ncxcc";
        QTest::newRow("insert pads") << "insert" << "abc|d\na\nabcd" << 3 << "x" << false << "abcx|d\na  x\nabcxd";
        QTest::newRow("insert skips short") << "insert" << "abc|d\na\nabcd" << 3 << "x" << true << "abcx|d\na\nabcxd";
        // The break in the inserted text is dropped, since it would add lines and the group would
        // no longer cover the lines it was set for.
        QTest::newRow("insert drops breaks") << "insert" << "|a\nb" << 2 << "x\ny" << false << "xy|a\nxyb";
        QTest::newRow("insert outside group") << "insert" << "|a\nb\nc" << 2 << "-" << false << "-|a\n-b\nc";
        // The caret is at column 3, which still falls inside the emoji of the second line as
        // widths are counted here, so the x goes in front of the pair.
        QTest::newRow("insert before emoji") << "insert" << "ab|c\n\U0001F600c" << 2 << "x" << false
                                             << "abx|c\nx\U0001F600c";
        QTest::newRow("insert empty") << "insert" << "a|b\ncd" << 2 << "" << false << "a|b\ncd";

        QTest::newRow("numbers") << "numbers" << "|a\nb\nc" << 3 << "1,2,3,0" << false << "001|a\n003b\n005c";
        QTest::newRow("numbers suppressed") << "numbers" << "|a\nb\nc" << 3 << "1,2,3,1" << false
                                            << "  1|a\n  3b\n  5c";
        // The sign counts as one of the three digits, so -5 is filled to "-05".
        QTest::newRow("numbers negative") << "numbers" << "|a\nb\nc" << 3 << "-5,5,3,0" << false
                                          << "-05|a\n000b\n005c";
        QTest::newRow("numbers negative suppressed") << "numbers" << "|a\nb\nc" << 3 << "-5,5,3,1" << false
                                                     << " -5|a\n  0b\n  5c";
        QTest::newRow("numbers not cut") << "numbers" << "|a\nb" << 2 << "998,1,2,0" << false << "998|a\n999b";
        // A step of 0 makes the call do nothing, not even insert the start number.
        QTest::newRow("numbers step 0") << "numbers" << "|a\nb" << 2 << "1,0,2,0" << false << "|a\nb";
        // The line x ends before the column and is skipped although emptyLine is false. It uses up
        // no number either, so the next line gets 2.
        QTest::newRow("numbers skip short") << "numbers" << "ab|c\nx\nabc" << 3 << "1,1,1,0" << false
                                            << "ab1|c\nx\nab2c";

        QTest::newRow("delete next word") << "delnext" << "int |abc def\nint xyz_q" << 2 << "" << false
                                          << "int | def\nint _q";
        QTest::newRow("delete next spaces") << "delnext" << "a|   b\nc   d" << 2 << "" << false << "a|b\ncd";
        QTest::newRow("delete previous word") << "delprev" << "int abc| def\nint xyz_q" << 2 << "" << false
                                              << "int | def\nint _q";
        QTest::newRow("delete word, short line") << "delnext" << "abc|d\nab" << 2 << "" << false << "abc|\nab";
        QTest::newRow("delete to end") << "delend" << "ab|cd\nab" << 2 << "" << false << "ab|\nab";
        // The line a ends before column 3 and keeps its text, although what it has lies left of
        // the column. The caret moves to the start of its line with the deletion.
        QTest::newRow("delete to start") << "delstart" << "ab|cd\nxycd\na" << 3 << "" << false << "|cd\ncd\na";

        // The rightmost "=" sets the column and the other lines get spaces in front of theirs. It
        // stands after 3 columns in bbb=2, so a=1 needs two spaces and cc=3 one.
        QTest::newRow("align") << "align" << "|a=1\nbbb=2\ncc=3" << 3 << "=" << false << "|a  =1\nbbb=2\ncc =3";
        QTest::newRow("align first only") << "align" << "|a=1=x\nb=22=y" << 2 << "=" << false << "|a=1=x\nb=22=y";
        // After the first "=" the second ones stand after 3 and 4 columns, so the first line gets
        // one space more. Without repeating, the same input stays unchanged.
        QTest::newRow("align repeated") << "alignrep" << "|a=1=x\nb=22=y" << 2 << "=" << false
                                        << "|a=1 =x\nb=22=y";
        // Widths are display columns: the tab ends at 4 and the other "=" comes after 6, which
        // leaves two spaces to add.
        QTest::newRow("align after tab") << "align" << "|a\t=\nabcdef=" << 2 << "=" << false << "|a\t  =\nabcdef=";
        // The search starts at the caret's column, so the "=" before it is passed over and the
        // second one of each line is aligned.
        QTest::newRow("align from column") << "align" << "a=|b=1\na=bbb=2" << 2 << "=" << false
                                           << "a=|b  =1\na=bbb=2";
        QTest::newRow("align at caret") << "align" << "a|=1\nbb=2" << 2 << "=" << false << "a |=1\nbb=2";
        // A line without the text is left alone and does not set the column. The target comes from
        // cc=3, so a=1 gets a single space.
        QTest::newRow("align missing") << "align" << "|a=1\nbbb\ncc=3" << 3 << "=" << false << "|a =1\nbbb\ncc=3";
        QTest::newRow("align empty text") << "align" << "|a=1\nbb=2" << 2 << "" << false << "|a=1\nbb=2";

        QTest::newRow("append") << "append" << "a|b\ncd" << 2 << ";" << false << "a|b;\ncd;";
        // The caret stays in front of the appended text even when it was at the very end of the
        // line.
        QTest::newRow("append at caret") << "append" << "ab|\ncd" << 2 << ";" << false << "ab|;\ncd;";
    }
    void group()
    {
        QFETCH(QString, op);
        QFETCH(QString, input);
        QFETCH(int, lines);
        QFETCH(QString, arg);
        QFETCH(bool, emptyLine);
        QFETCH(QString, expected);
        const Marked m = parseMarks(input);
        const QVector<int> starts = lineStarts(m.text);
        GroupRange g;
        g.caret = m.caret;
        // The group starts at the caret's line and counts it, hence the - 1. A row must not ask
        // for more lines than its text has from there on.
        g.groupEnd = endOfLine(m.text, lineOf(starts, m.caret) + lines - 1);
        g.tab = 4;
        g.emptyLine = emptyLine;
        EditResult r;
        if (op == QLatin1String("insert")) {
            r = groupInsertText(m.text, g, arg);
        } else if (op == QLatin1String("numbers")) {
            const QStringList a = arg.split(QLatin1Char(','));
            r = groupInsertNumbers(m.text, g, a.at(0).toLongLong(), a.at(1).toLongLong(), a.at(2).toInt(),
                                   a.at(3) == QLatin1String("1"));
        } else if (op == QLatin1String("delnext") || op == QLatin1String("delprev")) {
            r = groupDeleteWord(m.text, g, op == QLatin1String("delnext"));
        } else if (op == QLatin1String("delend") || op == QLatin1String("delstart")) {
            r = groupDeleteToLineEdge(m.text, g, op == QLatin1String("delend"));
        } else if (op.startsWith(QLatin1String("align"))) {
            r = groupAlignColumn(m.text, g, arg, op == QLatin1String("alignrep"));
        } else if (op == QLatin1String("append")) {
            r = groupAppendAtLineEnd(m.text, g, arg);
        } else {
            QFAIL("unknown operation");
        }
        QCOMPARE(applied(m.text, r), expected);
        // The group end keeps marking the end of the group's last line.
        const QString after = applyChanges(m.text, r.changes);
        // r.groupEnd counts in the changed text, so the line starts are worked out again from it.
        // The check relies on the operations keeping the number of lines in the group.
        QCOMPARE(r.groupEnd, endOfLine(after, lineOf(lineStarts(after), r.caret) + lines - 1));
    }

    void groupVisitsVisibleLinesOnly()
    {
        GroupRange g;
        const QString text = QStringLiteral("a\nb\nc\nd");
        g.caret = 0;
        g.groupEnd = text.size();
        g.visible = {true, false, true, false};
        const EditResult r = groupInsertText(text, g, QStringLiteral(">"));
        QCOMPARE(applyChanges(text, r.changes), QStringLiteral(">a\nb\n>c\nd"));
        // One change per visited line, so hidden lines between are not rewritten.
        QCOMPARE(r.changes.size(), 2);
    }

    // Negative numbers with zero fill came out as "0-5".
    void sequenceNumberSignBeforeZeros_data()
    {
        QTest::addColumn<qlonglong>("n");
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("suppress");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zeros") << qlonglong(-5) << 3 << false << QStringLiteral("-05");
        QTest::newRow("spaces") << qlonglong(-5) << 3 << true << QStringLiteral(" -5");
        // The digits are a least width. A number that needs more room is written out in full.
        QTest::newRow("wider") << qlonglong(-123) << 2 << false << QStringLiteral("-123");
        QTest::newRow("positive") << qlonglong(7) << 2 << false << QStringLiteral("07");
    }
    void sequenceNumberSignBeforeZeros()
    {
        QFETCH(qlonglong, n);
        QFETCH(int, digits);
        QFETCH(bool, suppress);
        QFETCH(QString, expected);
        QCOMPARE(formatSequenceNumber(n, digits, suppress), expected);
    }

    void lineOperation_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The caret goes to the lower copy and keeps its place in the line.
        QTest::newRow("copy middle") << true << "a\nb|b\nc" << "a\nbb\nb|b\nc";
        // The last line has no break to copy along with it, so one has to be put between the two
        // copies.
        QTest::newRow("copy last") << true << "a\nb|" << "a\nb\nb|";
        QTest::newRow("delete middle") << false << "a\nb|b\nc" << "a\n|c";
        // With no line after it, just the text of the last line goes. The break before it stays,
        // and the caret is left on an empty last line.
        QTest::newRow("delete last") << false << "a\nb|b" << "a\n|";
        QTest::newRow("delete empty") << false << "a\n|\nc" << "a\n|c";
        QTest::newRow("delete only") << false << "x|y" << "|";
    }
    void lineOperation()
    {
        QFETCH(bool, copy);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const Marked m = parseMarks(input);
        const EditResult r = copy ? copyLine(m.text, m.caret) : deleteLine(m.text, m.caret);
        QCOMPARE(applied(m.text, r), expected);
    }

    void keyword_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("word") << "foo|bar_baz qux" << "bar";
        QTest::newRow("at space") << "foo| bar" << "";
        // Unlike wordRightEnd, which gives "_bar" here, the keyword is empty at an underscore.
        QTest::newRow("at underscore") << "foo|_bar" << "";
        QTest::newRow("line end") << "foo|\nbar" << "";
        QTest::newRow("kanji") << "|漢字かな" << "漢字";
        QTest::newRow("katakana with mark") << "|カーブ。" << "カーブ";
        // "-" after a symbol is a symbol too.
        QTest::newRow("symbols") << "a|->b" << "->";
        QTest::newRow("emoji") << "|\U0001F600\U0001F601 x" << "\U0001F600\U0001F601";
    }
    void keyword()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const Marked m = parseMarks(input);
        const Keyword k = keywordAt(m.text, m.caret);
        QCOMPARE(k.text, expected);
        // The keyword begins at the caret and does not reach back to the start of the word:
        // "foo|bar_baz" gives "bar". An empty one still has its start there, with the end equal to
        // it.
        QCOMPARE(k.start, m.caret);
        QCOMPARE(k.end - k.start, k.text.size());
    }

    void lineFilter_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<int>("firstPosition");
        QTest::addColumn<QString>("shownText");
        QTest::newRow("two lines") << "ap" << "1001" << 0 << "apple\napricot";
        // firstPosition is the offset of the first shown line in the full text. "apple" and its
        // break take 6 units, so banana starts at 6. With no match it is 0.
        QTest::newRow("later first") << "an" << "0100" << 6 << "banana";
        QTest::newRow("none") << "zzz" << "0000" << 0 << "";
        // "^" matches at the start of banana and cherry, so the pattern is tried on each line by
        // itself.
        QTest::newRow("regexp") << "^[bc]" << "0110" << 6 << "banana\ncherry";
    }
    void lineFilter()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, visible);
        QFETCH(int, firstPosition);
        QFETCH(QString, shownText);
        const QString text = QStringLiteral("apple\nbanana\ncherry\napricot");
        const LineFilter f = filterLines(text, QRegExp(pattern));
        QString flags;
        for (bool v : f.visible)
            flags += v ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(flags, visible);
        QCOMPARE(f.firstShownPosition, firstPosition);
        QCOMPARE(f.shownText(text), shownText);
        // Rows count the shown lines and lines count the full text. Going from a row to its line
        // and back must end at the same row, and a hidden line has a negative row.
        for (int row = 0; row < f.shown.size(); ++row)
            QCOMPARE(f.shownRow(f.originalLine(row)), row);
        for (int line = 0; line < f.visible.size(); ++line)
            QCOMPARE(f.shownRow(line) >= 0, f.visible.at(line));
        // One past the last row gives -1. This also covers a filter that shows nothing, where row
        // 0 is already past the end.
        QCOMPARE(f.originalLine(f.shown.size()), -1);

        const LineFilter all = allLines(text);
        QCOMPARE(all.shownText(text), text);
        QCOMPARE(all.shown.size(), 4);
    }

    void tabsToSpaces_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leading") << "\tx|" << "|    x";
        QTest::newRow("after text") << "ab\tx" << "|ab  x";
        QTest::newRow("after wide") << "あ\tx" << "|あ  x";
        QTest::newRow("full stop") << "abcd\tx" << "|abcd    x";
        // A tab inside quotes is kept but still counts for the columns. The literal ends after 6
        // columns, so the tab behind it becomes two spaces up to 8.
        QTest::newRow("literal kept") << "\"a\tb\"\tx" << "|\"a\tb\"  x";
        QTest::newRow("caret line") << "a\n\tb|\nc" << "a\n|    b\nc";
        // The caret goes to the start of its line even when there is nothing to convert.
        QTest::newRow("none") << "a b|" << "|a b";
    }
    void tabsToSpaces()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const Marked m = parseMarks(input);
        QCOMPARE(applied(m.text, TextOps::tabsToSpaces(m.text, m.caret, 4)), expected);
    }

    void spacesToTabs_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The run goes from column 2 to 8, so the first tab reaches the stop at 4 and the second
        // the one at 8.
        QTest::newRow("six from 2") << "ab      x" << "|ab\t\tx";
        // The tab reaches 4 and the five spaces reach 9, which is where x stood before.
        QTest::newRow("six from 3") << "abc      x" << "|abc\t     x";
        // The run ends exactly at a tab stop, yet three spaces are left as they are.
        QTest::newRow("three stay") << "a   x" << "|a   x";
        QTest::newRow("leading four") << "    x" << "|\tx";
        QTest::newRow("trailing") << "x       " << "|x\t\t";
        QTest::newRow("after tab") << "\t    x" << "|\t\tx";
        QTest::newRow("literal kept") << "\"a    b\"" << "|\"a    b\"";
        QTest::newRow("after literal") << "\"a b\"       x" << "|\"a b\"\t\tx";
        QTest::newRow("single space") << "a b c" << "|a b c";
    }
    void spacesToTabs()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const Marked m = parseMarks(input);
        const EditResult r = TextOps::spacesToTabs(m.text, m.caret, 4);
        QCOMPARE(applied(m.text, r), expected);
        // Every character after a converted run keeps its column.
        const QString after = applyChanges(m.text, r.changes);
        const QString lastChar = m.text.trimmed().right(1);
        // The column check needs a visible last character to measure at. A text of nothing but
        // white space has none.
        if (!lastChar.isEmpty() && !lastChar.at(0).isSpace()) {
            auto columnOf = [](const QString &line) {
                int col = 0;
                for (int i = 0; i < line.size() - 1; ++i)
                    col += line.at(i) == QLatin1Char('\t') ? 4 - col % 4 : 1;
                return col;
            };
            // Cuts both texts right after that last character, so columnOf measures what stands
            // before it. For "ab      x" this is 2 + 6 = 8, and for "ab\t\tx" it is 2 + 2 + 4 = 8.
            const QString a = m.text.left(m.text.lastIndexOf(lastChar) + 1);
            const QString b = after.left(after.lastIndexOf(lastChar) + 1);
            QCOMPARE(columnOf(b), columnOf(a));
        }
    }

    void regexpReplace_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("count");
        QTest::newRow("plain") << "a|bc abc" << "b" << "x" << false << "a|xc axc" << 2;
        QTest::newRow("join lines") << "xa\nya|\nz" << "a\\n" << "" << false << "xyz|" << 2;
        // The text has three breaks but the count is 4, because a trailing \n in the pattern also
        // matches at the end of the last line.
        QTest::newRow("join all") << "a\nb\n\nc|" << "\\n" << "" << false << "abc|" << 4;
        // With a replacement text the breaks stay and just the "a" is replaced. Lines are joined
        // when the replacement is empty, as in the two rows above.
        QTest::newRow("line end kept with text") << "xa\nya" << "a\\n" << "b" << false << "|xb\nyb" << 2;
        QTest::newRow("backslash captures") << "x=y" << "(\\w+)=(\\w+)" << "\\2=\\1" << false << "|y=x" << 1;
        QTest::newRow("dollar captures") << "x=y" << "(\\w+)=(\\w+)" << "$2=$1" << false << "|y=x" << 1;
        // There are two captures, so "$10" cannot mean the tenth and is read as capture 1 followed
        // by a 0.
        QTest::newRow("dollar ten, two captures") << "ab" << "(a)(b)" << "$10" << false << "|a0" << 1;
        QTest::newRow("tab and break") << "a,b" << "," << "\\t\\n" << false << "|a\t\nb" << 1;
        QTest::newRow("case ignored") << "ABC abc" << "abc" << "x" << true << "|x x" << 2;
        QTest::newRow("case kept") << "ABC abc" << "abc" << "x" << false << "|ABC x" << 1;
        QTest::newRow("line starts") << "a\nb" << "^" << "> " << false << "|> a\n> b" << 2;
        // The second "a" comes to stand at the start of a line through the inserted break, but it
        // is not matched again, so the count is 1.
        QTest::newRow("break in replacement") << "aa" << "^a" << "x\\n" << false << "|x\na" << 1;
        QTest::newRow("lookahead") << "ab ac" << "a(?=b)" << "x" << false << "|xb ac" << 1;
        // "." does not match half of the emoji. The pair is passed over and the count is 2.
        QTest::newRow("surrogates whole") << "a\U0001F600b" << "." << "x" << false << "|x\U0001F600x" << 2;
        // A pattern that does not compile leaves the text as it is and reports 0.
        QTest::newRow("invalid") << "a(b" << "(" << "x" << false << "|a(b" << 0;
        QTest::newRow("delete") << "a1b22c" << "\\d+" << "" << false << "|abc" << 2;
        // The pattern matches nothing at positions 0, 1 and 2. The search must move on after an
        // empty match or it would not end.
        QTest::newRow("empty zero-length") << "ab" << "x*" << "-" << false << "|-a-b-" << 3;
    }
    void regexpReplace()
    {
        QFETCH(QString, input);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, ignoreCase);
        QFETCH(QString, expected);
        QFETCH(int, count);
        const Marked m = parseMarks(input);
        const EditResult r = TextOps::regexpReplace(m.text, m.caret, before, after, ignoreCase);
        QCOMPARE(applied(m.text, r), expected);
        QCOMPARE(r.count, count);
    }

    // "$10" was read as capture 1 followed by "0".
    void dollarTenIsCaptureTen()
    {
        const QString text = QStringLiteral("abcdefghijk");
        // Captures 10, 11 and 1 hold j, k and a, so the eleven letters become "jka".
        const EditResult r = TextOps::regexpReplace(text, 0, QStringLiteral("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)"),
                                                    QStringLiteral("$10$11$1"), false);
        QCOMPARE(applyChanges(text, r.changes), QStringLiteral("jka"));
    }

    void convert_data()
    {
        // The number of a Conversion value, cast back in the test. The rows depend on the order of
        // that enum: putting a new value in the middle would run them with other conversions.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // With no selection the word from the caret to the right is converted, and what lies left
        // of the caret stays.
        QTest::newRow("upper word at caret") << 0 << "a|bc def" << "a|BC def";
        QTest::newRow("upper at line end") << 0 << "abc|\ndef" << "abc|\ndef";
        QTest::newRow("upper both widths") << 0 << "[aＡｂB|" << "AＡＢB|";
        QTest::newRow("lower both widths") << 1 << "[aＡｂB|" << "aａｂb|";
        QTest::newRow("lines kept") << 0 << "[ab\ncd|" << "AB\nCD|";
        // The selection may run backwards, with the caret before the anchor. The caret then stays
        // at the front.
        QTest::newRow("caret first") << 0 << "|ab[" << "|AB";
        QTest::newRow("to half letters only") << 2 << "[Ａｂ１！　|" << "Ab１！　|";
        QTest::newRow("to full letters only") << 3 << "[Ab1! |" << "Ａｂ1! |";
        QTest::newRow("hiragana") << 4 << "[ァィゥェォッー|" << "ぁぃぅぇぉっー|";
        QTest::newRow("hiragana small ya") << 4 << "[キャット|" << "きゃっと|";
        QTest::newRow("hiragana others") << 4 << "[ヲヮヴヵヶヰヱ|" << "をゎゔゕゖゐゑ|";
        QTest::newRow("katakana") << 5 << "[をゎゔゕゖゃゅょ|" << "ヲヮヴヵヶャュョ|";
        QTest::newRow("katakana word") << 5 << "|きゃっと。" << "|キャット。";
        QTest::newRow("half letters") << 6 << "[アンッァォロワヨ|" << "ｱﾝｯｧｫﾛﾜﾖ|";
        // Each voiced letter turns into two units while the caret keeps its offset 5, so it ends
        // up inside the longer text and not behind it.
        QTest::newRow("half voiced rows") << 6 << "[ヴゾドボポ|" << "ｳﾞｿﾞﾄ|ﾞﾎﾞﾎﾟ";
        QTest::newRow("half voiced grows") << 6 << "[ガパ|" << "ｶﾞ|ﾊﾟ";
        QTest::newRow("half small and wo") << 6 << "[ヲャュョヴ|" << "ｦｬｭｮｳ|ﾞ";
        QTest::newRow("half keeps no partner") << 6 << "[ヮヵヶあ|" << "ヮヵヶあ|";
        // The first mark follows ｶ and becomes a hyphen. The second then follows that hyphen,
        // which is no katakana, and stays as it is.
        QTest::newRow("half mark after katakana") << 6 << "[カーー|" << "ｶ-ー|";
        QTest::newRow("half mark after hiragana") << 6 << "[あーー|" << "あー-|";
        QTest::newRow("half mark first") << 6 << "[ーカー|" << "ーｶ-|";
        QTest::newRow("half mark after small") << 6 << "[ャー|" << "ｬ-|";
        // The caret was at 4, but the joined text has just 2 units, so it is held at the end.
        QTest::newRow("full joins voiced") << 7 << "[ｶﾞﾊﾟ|" << "ガパ|";
        QTest::newRow("full hyphens") << 7 << "[ｶ-ｶﾞ-ﾊﾟ-a-ｰ|" << "カーガーパーa-ー|";
        QTest::newRow("full hyphen first") << 7 << "[-ｱ-|" << "-アー|";
        QTest::newRow("full small and wo") << 7 << "[ｦｬｭｮｳﾞ|" << "ヲャュョヴ|";
        // ア has no voiced form to join with, so both marks stay half-width.
        QTest::newRow("full lone mark") << 7 << "[ｱﾞﾞ|" << "アﾞﾞ|";
        // The text shrinks by one unit, and the old offset 2 would now lie between the halves of
        // the emoji. The caret goes back to 1, before the pair.
        QTest::newRow("caret off pair") << 7 << "[ｶﾞ|\U0001F600" << "ガ|\U0001F600";
    }
    void convert()
    {
        QFETCH(int, mode);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const Marked m = parseMarks(input);
        const EditResult r = convertSelection(m.text, m.anchor, m.caret, Conversion(mode));
        QCOMPARE(applied(m.text, r), expected);
        // The selection is gone after a conversion: the anchor is put on the caret.
        QCOMPARE(r.anchor, r.caret);
    }

    // The small ャュョ, ヮ, ヲ, ヴ and ヵヶ stayed katakana: "キャット" became "きャっと".
    void kanaRoundTrip()
    {
        const QString hira = hiraganaRange();
        const QString kata = convertCharacters(hira, Conversion::Katakana);
        QCOMPARE(kata, katakanaRange());
        QCOMPARE(convertCharacters(kata, Conversion::Hiragana), hira);
        QCOMPARE(convertCharacters(katakanaRange(), Conversion::Hiragana), hira);
    }

    void widthRoundTrip()
    {
        // Joins the katakana that have a half-width form. Letters such as ヮ, which stay as they
        // are, would fail the range check below.
        const QString full = katakanaWithHalfWidth().join(QString());
        const QString half = convertCharacters(full, Conversion::KataHan);
        for (const QChar ch : half)
            QVERIFY2(ch.unicode() >= 0xFF61 && ch.unicode() <= 0xFF9F, qPrintable(QString(ch)));
        QCOMPARE(convertCharacters(half, Conversion::KataZen), full);
        QCOMPARE(convertCharacters(full, Conversion::KataZen), full);

        // Every katakana with its prolonged mark comes back too.
        QString marked;
        for (const QString &k : katakanaWithHalfWidth())
            marked += k + QChar(0x30FC);
        // The mark goes through a hyphen on the way. It comes back because a hyphen after
        // half-width katakana is read as the prolonged mark again.
        QCOMPARE(convertCharacters(convertCharacters(marked, Conversion::KataHan), Conversion::KataZen), marked);

        // Every half-width letter reaches its full-width form.
        QString singles;
        // The range runs from ｦ to ﾝ and stops before the voiced marks, which would join with the
        // letter before them.
        for (ushort u = 0xFF66; u <= 0xFF9D; ++u) {
            // The half-width prolonged mark is left out since it does not come back as itself: it
            // becomes ー, which turns into a hyphen or stays.
            if (u != 0xFF70)
                singles += QChar(u);
        }
        const QString back = convertCharacters(singles, Conversion::KataZen);
        for (const QChar ch : back)
            QVERIFY2(ch.unicode() >= 0x30A1 && ch.unicode() <= 0x30FA, qPrintable(QString(ch)));
        QCOMPARE(convertCharacters(back, Conversion::KataHan), singles);
    }

    void letterRoundTrip()
    {
        QString ascii;
        for (char c = 'A'; c <= 'Z'; ++c)
            ascii += QLatin1Char(c);
        // Both cases go in, 52 letters, upper case first.
        ascii += ascii.toLower();
        const QString full = convertCharacters(ascii, Conversion::HanToZen);
        QCOMPARE(full.size(), ascii.size());
        for (int i = 0; i < full.size(); ++i)
            QCOMPARE(full.at(i).unicode(), ushort(ascii.at(i).unicode() + 0xFEE0));
        QCOMPARE(convertCharacters(full, Conversion::ZenToHan), ascii);
        QCOMPARE(convertCharacters(ascii, Conversion::Upper), ascii.toUpper());
        QCOMPARE(convertCharacters(full, Conversion::Lower), convertCharacters(ascii.toLower(), Conversion::HanToZen));
        // Outside the tables nothing changes: digits, symbols, other scripts.
        const QString other = QStringLiteral("0123!?　äßΩ\U0001F600");
        // Goes through the same modes 0 to 7 as the rows of convert_data(). A new conversion needs
        // a higher limit here.
        for (int mode = 0; mode < 8; ++mode)
            QCOMPARE(convertCharacters(other, Conversion(mode)), other);
    }
};

// Runs with a QCoreApplication, so no display is needed. A test that uses widgets would need
// another main.
QTEST_GUILESS_MAIN(TestTextOps)
#include "tst_textops.moc"
