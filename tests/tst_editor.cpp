/*
 * Exercises CodeEdit widgets through their public calls and compares the caret, text, signals and
 * host calls that result. Functions ending in _data fill a table, and Qt Test runs the function of
 * the same name once per row. The editors read their options from the AppSettings singleton, so
 * the tests share that state: init() puts four of its fields back before each row, and a test that
 * changes other fields leaves them changed for those after it. Where the window around an editor
 * matters, a RecordingHost takes its place; elsewhere the editor is built with a null host.
 */
#include "editor/codeedit.h"
#include "editor/editorhost.h"
#include "find/textfinder.h"
#include "grep/linematcher.h"
#include "highlight/highlighter.h"
#include "settings/appsettings.h"

#include <QAction>
#include <QClipboard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

// Lets a QMouseEvent pointer travel inside a QVariant, which is how QSignalSpy keeps signal
// arguments. initTestCase() registers the same type at run time.
Q_DECLARE_METATYPE(QMouseEvent *)

// Records what the editors hand to the window around them.
class RecordingHost : public EditorHost
{
public:
    // Hands out a reference, so editors built on the same host read and change one list.
    QStringList &boxClipboardRows() override { return rows; }
    void showStatusMessage(const QString &text, int timeout) override
    {
        // Joins both arguments into one string, so a single comparison checks text and timeout:
        // five selected characters give "選択範囲=   5 文字|5000".
        messages << QStringLiteral("%1|%2").arg(text).arg(timeout);
    }
    void beginBusy() override { calls << QStringLiteral("begin"); }
    // Keeps an aborted run apart from a finished one, while the order of the entries shows that
    // begin came first.
    void endBusy(bool aborted) override { calls << (aborted ? QStringLiteral("abort") : QStringLiteral("end")); }

    QStringList rows;
    QStringList messages;
    QStringList calls;
};

// Qt Test finds the private slots through the meta object and runs them in the order of
// declaration, except for initTestCase() and init(), which it calls by name: once before
// everything, and before each row.
class TestEditor : public QObject
{
    Q_OBJECT

private:
    // Deleted together with the test object, so the directory given to AppSettings::load() exists
    // for the whole run and is gone afterwards.
    QTemporaryDir settingsDir;

    // pos counts UTF-16 units from the start of the document, not of the line. textCursor()
    // returns a copy, so the move takes effect only through setTextCursor(); any selection is
    // dropped.
    static void placeCaret(CodeEdit &e, int pos)
    {
        QTextCursor c = e.textCursor();
        c.setPosition(pos);
        e.setTextCursor(c);
    }

private slots:
    // The editor counted a tab from column 1 as if tab stops sat at columns
    // 4, 8, ...: a result's column (counted by the search, as drawn) then put
    // the caret one character off after a leading tab.
    void columnsAgreeWithSearchAndScreen_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("leading tab") << QStringLiteral("\tfoo");
        QTest::newRow("two tabs") << QStringLiteral("\t\tfoo");
        QTest::newRow("tab after three") << QStringLiteral("abc\tfoo");
        QTest::newRow("tab after four") << QStringLiteral("abcd\tfoo");
        QTest::newRow("mixed") << QStringLiteral("a\tbc\t\td");
    }

    void columnsAgreeWithSearchAndScreen()
    {
        QFETCH(QString, line);
        const int tab = AppSettings::instance().tabcolm;
        // Runs up to and including line.size(), the caret position behind the last character. The
        // search counts columns from 0 and the editor from 1, hence the + 1.
        for (int pos = 0; pos <= line.size(); ++pos)
            QCOMPARE(CodeEdit::displayColumn(line, 0, pos, tab), LineMatcher::displayColumn(line, pos, tab) + 1);

        // Where leading tabs end on screen is column 1 + tab cells per tab.
        CodeEdit e(nullptr);
        // Must come before tabStopDistance() is read below, because the cell width is worked out
        // from the styled tab stop.
        e.applyEditorStyle();
        e.setPlainText(line);
        int tabs = 0;
        // Only leading tabs are measured on screen. For "abc\tfoo" the count stays 0, both cursors
        // coincide and the check compares 0 with 0.
        while (tabs < line.size() && line.at(tabs) == QLatin1Char('\t'))
            ++tabs;
        QTextCursor start(e.document()), after(e.document());
        after.setPosition(tabs);
        // One tab stop is tab cells wide, so this is the width of a single cell. With two leading
        // tabs and tab 4 the column is 9, and the text must start 8 cells to the right. Half a
        // cell of tolerance absorbs rounding but not an error of a whole column.
        const qreal cell = e.tabStopDistance() / tab;
        QVERIFY(qAbs(e.cursorRect(after).x() - e.cursorRect(start).x()
                     - (CodeEdit::displayColumn(line, 0, tabs, tab) - 1) * cell) < cell / 2);
    }

    void initTestCase()
    {
        // Has to run before any editor is built, as the editors take their options from this
        // singleton.
        AppSettings::instance().load(settingsDir.path() + QLatin1Char('/'));
        qRegisterMetaType<QMouseEvent *>();
    }
    void init()
    {
        // Tests overwrite these fields freely, since the next row starts from these values again.
        // The column numbers expected in the tables depend on a tab width of 4.
        AppSettings &s = AppSettings::instance();
        s.tabcolm = 4;
        s.chk_column = true;
        s.find_case = true;
        s.find_word = false;
    }

    // The expected column is the 1-based cell where the character at pos starts. In "ab\tx" the
    // tab starts in cell 3 and runs to the next stop, so x is at 5; in "abcd\tx" it starts in cell
    // 5 and x is at 9.
    void displayColumn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("column");
        QTest::newRow("start") << QStringLiteral("abc") << 0 << 1;
        QTest::newRow("tab at 1") << QStringLiteral("\tx") << 1 << 5;
        QTest::newRow("tab at 3") << QStringLiteral("ab\tx") << 3 << 5;
        QTest::newRow("tab at 4") << QStringLiteral("abc\tx") << 4 << 5;
        QTest::newRow("tab at 5") << QStringLiteral("abcd\tx") << 5 << 9;
        QTest::newRow("two tabs") << QStringLiteral("\t\tx") << 2 << 9;
        QTest::newRow("hiragana") << QStringLiteral("あa") << 1 << 3;
        // The kanji fills cells 1 and 2, so the tab starts in cell 3 and still ends before 5.
        QTest::newRow("kanji then tab") << QStringLiteral("漢\tx") << 2 << 5;
        QTest::newRow("halfwidth kana") << QStringLiteral("ｱa") << 1 << 2;
        // U+FF9F takes one cell while U+FF5E in the next row takes two, so the full-width forms
        // block cannot be treated as one width.
        QTest::newRow("halfwidth end") << QStringLiteral("\uFF9Fa") << 1 << 2;
        QTest::newRow("fullwidth tilde") << QStringLiteral("\uFF5Ea") << 1 << 3;
        // A Latin-1 letter outside ASCII counts as two cells as well.
        QTest::newRow("latin1 wide") << QStringLiteral("éa") << 1 << 3;
        // pos counts code units, so 2 is behind the whole pair. The pair takes four cells, two for
        // each half, which puts the a at column 5.
        QTest::newRow("surrogates") << QStringLiteral("\U0001F600a") << 2 << 5;
    }
    void displayColumn()
    {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(int, column);
        QCOMPARE(CodeEdit::displayColumn(text, 0, pos, 4), column);
    }

    void setCursorLines()
    {
        CodeEdit e(nullptr);
        e.setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
        placeCaret(e, 5);
        e.setCursor(0, 0);
        QCOMPARE(e.textCursor().position(), 5);
        e.setCursor(3, 0);
        QCOMPARE(e.textCursor().blockNumber(), 2);
        QCOMPARE(e.textCursor().positionInBlock(), 0);
        // Beyond the last line: document start.
        e.setCursor(99, 0);
        QCOMPARE(e.textCursor().position(), 0);
    }

    // The inverse of displayColumn(): a column that falls inside a character puts the caret in
    // front of it. In "あいう" the second character covers cells 3 and 4, so column 4 gives position
    // 1 and column 5 gives position 2.
    void setCursorColumn_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("posInBlock");
        QTest::newRow("plain") << QStringLiteral("abcdef") << 4 << 3;
        // A column behind the text stops at the end of the line; nothing is padded.
        QTest::newRow("past end") << QStringLiteral("abc") << 10 << 3;
        QTest::newRow("inside wide") << QStringLiteral("あいう") << 4 << 1;
        QTest::newRow("after wide") << QStringLiteral("あいう") << 5 << 2;
        QTest::newRow("inside tab") << QStringLiteral("\tx") << 3 << 0;
        QTest::newRow("last cell of tab") << QStringLiteral("\tx") << 4 << 0;
        QTest::newRow("after tab") << QStringLiteral("\tx") << 5 << 1;
        // The caret once landed past or inside a pair: the walk counted code
        // units while the cursor stepped over whole characters.
        QTest::newRow("inside pair") << QStringLiteral("a\U0001F600b") << 4 << 1;
        // The a is in cell 1, the pair in cells 2 to 5 and the b in cell 6. Position 3 is one unit
        // for the a plus two for the pair.
        QTest::newRow("after pair") << QStringLiteral("a\U0001F600b") << 6 << 3;
        QTest::newRow("past pair end") << QStringLiteral("a\U0001F600b") << 7 << 4;
    }
    void setCursorColumn()
    {
        QFETCH(QString, line);
        QFETCH(int, column);
        QFETCH(int, posInBlock);
        AppSettings::instance().chk_column = false;
        CodeEdit e(nullptr);
        // The line under test is the second one, so a position counted from the document start
        // would not pass for one counted in the block.
        e.setPlainText(QStringLiteral("first\n") + line);
        e.setCursor(2, column);
        QCOMPARE(e.textCursor().blockNumber(), 1);
        QCOMPARE(e.textCursor().positionInBlock(), posInBlock);
    }

    // The last argument forbids editing: with true a column behind the line's end is refused and
    // the text stays as it is, with false the line is filled up with blanks.
    void moveToColumnPads()
    {
        CodeEdit e(nullptr);
        e.setPlainText(QStringLiteral("ab"));
        QTextCursor c(e.document());
        QVERIFY(!e.moveToColumn(c, 6, true));
        QCOMPARE(e.toPlainText(), QStringLiteral("ab"));
        QVERIFY(e.moveToColumn(c, 6, false));
        // "ab" ends at column 3, so three blanks are needed to reach column 6, which is position 5
        // in the line.
        QCOMPARE(e.toPlainText(), QStringLiteral("ab   "));
        QCOMPARE(c.positionInBlock(), 5);
        // A pair is one character: the walk never stops between its halves.
        e.setPlainText(QStringLiteral("a\U0001F600"));
        QTextCursor p(e.document());
        QVERIFY(e.moveToColumn(p, 4, true));
        QCOMPARE(p.positionInBlock(), 1);
        QVERIFY(e.moveToColumn(p, 8, false));
        // The a and the pair take five cells and end at column 6; two blanks lead to column 8. In
        // code units that is 1 + 2 + 2 = 5.
        QCOMPARE(e.toPlainText(), QStringLiteral("a\U0001F600  "));
        QCOMPARE(p.positionInBlock(), 5);
    }

    // caret is the position in front of the bracket and partner that of its match, or -1 if there
    // is none. The search runs forward from an opening bracket and backward from a closing one.
    void bracketMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("partner");
        QTest::newRow("forward") << QStringLiteral("(a[b]c)") << 0 << 6;
        QTest::newRow("backward") << QStringLiteral("(a[b]c)") << 4 << 2;
        QTest::newRow("nested") << QStringLiteral("((x)(y))") << 0 << 7;
        QTest::newRow("unmatched") << QStringLiteral("(ab") << 0 << -1;
        QTest::newRow("not a bracket") << QStringLiteral("abc") << 1 << -1;
        QTest::newRow("japanese") << QStringLiteral("「あ『い』う」") << 0 << 6;
        QTest::newRow("across lines") << QStringLiteral("{\n  x;\n}") << 0 << 7;
        // The text is (x "q\")" y). The escaped quote at 6 does not end the literal, so the
        // bracket at 7 still belongs to it and the partner is the one at 11.
        QTest::newRow("literal forward") << QStringLiteral("(x \"q\\\")\" y)") << 0 << 11;
        QTest::newRow("literal backward") << QStringLiteral("(x \"q\\\")\" y)") << 11 << 0;
        // Here the backslash at 4 is itself escaped, so the quote at 5 does close the literal and
        // the bracket at 6 counts.
        QTest::newRow("escaped backslash") << QStringLiteral("(\"a\\\\\")") << 0 << 6;
        // A quote without a closing one hides nothing behind it.
        QTest::newRow("unclosed literal") << QStringLiteral("(\"a)") << 0 << 3;
    }
    void bracketMatch()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, partner);
        CodeEdit e(nullptr);
        e.setPlainText(text);
        placeCaret(e, caret);
        // With false the partner is only reported and the caret has to stay; with true the caret
        // moves to it, or stays if there is none.
        QCOMPARE(e.matchBracket(false), partner);
        QCOMPARE(e.textCursor().position(), caret);
        e.matchBracket(true);
        QCOMPARE(e.textCursor().position(), partner >= 0 ? partner : caret);
    }

    void bracketInProtectedRangeIsSkipped()
    {
        CodeEdit e(nullptr);
        e.setPlainText(QStringLiteral("(a ')' b)"));
        // setUserData() gives the object to the text block, which deletes it. The pointer stays
        // usable for the change further down because the block lives as long as the editor's text.
        auto *data = new BlockData;
        data->rangeStart = 3;   // strictly inside: 4 only
        data->rangeEnd = 5;
        e.document()->firstBlock().setUserData(data);
        placeCaret(e, 0);
        // The bracket at 4 lies between 3 and 5 and is passed over, so the partner is the last one
        // at 8.
        QCOMPARE(e.matchBracket(false), 8);
        // A bracket on the range's edge is not inside it.
        data->rangeStart = 4;
        QCOMPARE(e.matchBracket(false), 4);
    }

    // The marks follow the caret: the first selection is the bracket at the caret, the second its
    // partner at 3. In front of the x there is no bracket and both disappear.
    void bracketExtraSelections()
    {
        CodeEdit e(nullptr);
        e.setPlainText(QStringLiteral("x(a)"));
        placeCaret(e, 1);
        const auto extras = e.extraSelections();
        QCOMPARE(extras.size(), 2);
        QCOMPARE(extras.at(1).cursor.selectionStart(), 3);
        QCOMPARE(extras.at(0).format.foreground().color(), QColor(190, 0, 3));
        placeCaret(e, 0);
        QVERIFY(e.extraSelections().isEmpty());
    }

    void findRegExp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("word");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("regexp");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("pos");
        QTest::newRow("bar is literal") << QStringLiteral("a|b") << false << false << false << QStringLiteral("xa|b") << 1;
        QTest::newRow("bar no alternation") << QStringLiteral("a|b") << false << false << false << QStringLiteral("b") << -1;
        QTest::newRow("regexp kept") << QStringLiteral("a.c") << false << false << true << QStringLiteral("abc") << 0;
        // The line filter and the keyword mark took a text as a pattern
        // where the find step took it literally.
        QTest::newRow("dot literal") << QStringLiteral("A.C") << false << false << false << QStringLiteral("ABC A.C") << 4;
        QTest::newRow("bracket literal") << QStringLiteral("f(x") << false << false << false << QStringLiteral("a f(x)") << 2;
        QTest::newRow("alternation") << QStringLiteral("a|b") << false << false << true << QStringLiteral("xb") << 1;
        // The search text is a c followed by a backslash and an n. Even in a literal search these
        // two stand for the end of the line, so the c at 0 is passed over and the one at 3 is
        // found.
        QTest::newRow("line end") << QStringLiteral("c\\n") << false << false << false << QStringLiteral("cx c") << 3;
        // The cat inside concat starts at 3 but has a letter before it, so only the separate word
        // at 7 counts.
        QTest::newRow("word") << QStringLiteral("cat") << true << false << false << QStringLiteral("concat cat") << 7;
        QTest::newRow("case") << QStringLiteral("ABC") << false << true << false << QStringLiteral("xabc") << 1;
        QTest::newRow("case sensitive") << QStringLiteral("ABC") << false << false << false << QStringLiteral("xabc") << -1;
    }
    void findRegExp()
    {
        QFETCH(QString, text);
        QFETCH(bool, word);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, regexp);
        QFETCH(QString, subject);
        QFETCH(int, pos);
        AppSettings &s = AppSettings::instance();
        // buildFindRegExp() takes nothing but the text and reads the options from the settings, so
        // they must be set before the call. A true find_case means that case is ignored.
        s.find_word = word;
        s.find_case = caseInsensitive;
        s.find_regexp = regexp;
        QCOMPARE(CodeEdit::buildFindRegExp(text).indexIn(subject), pos);
        // One rule with the find step.
        TextFinder::Options options;
        options.ignoreCase = caseInsensitive;
        options.wholeWord = word;
        options.regexp = regexp;
        QCOMPARE(CodeEdit::buildFindRegExp(text).pattern(), TextFinder::buildPattern(text, options).pattern());
        QVERIFY(CodeEdit::buildFindRegExp(QString()).isEmpty());
        // init() does not reset this field, so it is put back here for the tests that follow.
        s.find_regexp = false;
    }

    // A plain QPlainTextEdit selects the word under a double click; this editor only emits its
    // signal. The click goes to the viewport, which is the widget that receives mouse events in a
    // scroll area.
    void doubleClickSelectsNothing()
    {
        CodeEdit e(nullptr);
        e.setPlainText(QStringLiteral("word other"));
        e.resize(300, 100);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QSignalSpy spy(&e, &CodeEdit::mouseDoubleClicked);
        QTest::mouseDClick(e.viewport(), Qt::LeftButton, {}, QPoint(10, 8));
        QCOMPARE(spy.count(), 1);
        QVERIFY(!e.textCursor().hasSelection());
    }

    void insertWordFromAction()
    {
        AppSettings &s = AppSettings::instance();
        s.keyhistory = QStringList{QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3"), QStringLiteral("k4")};
        CodeEdit e(nullptr);
        QAction action(QStringLiteral("new"), nullptr);
        action.setData(4);
        // qOverload<>() picks the overload without parameters, so the word can only come from the
        // action that triggers it: its text is what gets inserted.
        connect(&action, &QAction::triggered, &e, qOverload<>(&CodeEdit::insertWord));
        action.trigger();
        QCOMPARE(e.toPlainText(), QStringLiteral("new"));
        // The new word lands in third place behind the former first two.
        QCOMPARE(s.keyhistory.mid(0, 3), (QStringList{QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("new")}));
        // The action's data decides about the history: with 4 the word was entered into it, with 3
        // it is left out.
        action.setData(3);
        action.setText(QStringLiteral("x"));
        action.trigger();
        QVERIFY(!s.keyhistory.contains(QStringLiteral("x")));
    }

    void hostReceivesFeedback()
    {
        RecordingHost host;
        CodeEdit a(&host);
        CodeEdit b(&host);
        a.setPlainText(QStringLiteral("abcdefgh"));
        QTextCursor c = a.textCursor();
        c.setPosition(0);
        c.setPosition(5, QTextCursor::KeepAnchor);
        a.setTextCursor(c);
        // The whole list is compared, so setting the text must not have reported anything and the
        // selection exactly once. The number is padded to four places.
        QCOMPARE(host.messages, QStringList{QStringLiteral("選択範囲=   5 文字|5000")});

        a.beginBusy();
        QVERIFY(a.isBusy());
        a.endBusy();
        QVERIFY(!a.isBusy());
        QCOMPARE(host.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("end")}));

        // One host, one box clipboard: b pastes the rows a copied, a's normal copy empties them.
        a.setPlainText(QStringLiteral("X\nY"));
        placeCaret(a, 0);
        a.setBoxSelectMode(true);
        QTest::keyClick(&a, Qt::Key_Right);
        QTest::keyClick(&a, Qt::Key_Down);
        // Right and Down span a box of one column and two lines, which gives one row per line.
        QTest::keyClick(&a, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(host.rows, (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
        b.setPlainText(QStringLiteral("ab\ncd"));
        placeCaret(b, 1);
        b.paste();
        // The rows go in at the caret's column on successive lines, not as two lines of text.
        QCOMPARE(b.toPlainText(), QStringLiteral("aXb\ncYd"));
        a.copy();
        QVERIFY(host.rows.isEmpty());
    }

    // Without a window every path that reports to it still runs.
    void noHostIsSafe()
    {
        CodeEdit e(nullptr);
        e.setPlainText(QStringLiteral("abc"));
        e.selectAll();
        e.beginBusy();
        QVERIFY(e.isBusy());
        // overrideCursor() is null while no override is set, so this line relies on beginBusy()
        // having set one even without a host. endBusy() must take it off again, which the null
        // check below confirms.
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        e.endBusy();
        QVERIFY(!e.isBusy());
        QVERIFY(!QApplication::overrideCursor());
        e.cut();
        QVERIFY(e.toPlainText().isEmpty());
        e.paste();
        QCOMPARE(e.toPlainText(), QStringLiteral("abc"));
        e.setPlainText(QStringLiteral("xyz"));
        e.selectAll();
        e.copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("xyz"));
    }

    // A value out of range falls back to 0, not to the nearest valid one.
    void documentPropertiesClamp()
    {
        CodeEdit e(nullptr);
        e.setDocumentProperties(9, 3, true);
        QCOMPARE(e.documentCodec(), 0);
        QCOMPARE(e.documentLineBreak(), 0);
        e.setDocumentProperties(6, 1, false);
        QCOMPARE(e.documentCodec(), 6);
        QCOMPARE(e.documentLineBreak(), 1);
        e.setLockFlags(1);
        QVERIFY(e.isReadOnly());
        e.setLockFlags(0);
        // Clearing the flags does not make the document writable again.
        QVERIFY(e.isReadOnly());
    }

    void fileLineAboveCaret()
    {
        CodeEdit e(nullptr);
        e.setPlainText(QStringLiteral("::/src/a.cpp\n     1:    1:int a;\n             :cont\n::/src/b.cpp\n     4:    2: x"));
        e.setCursor(3, 0);
        QCOMPARE(e.fileLineAboveCaret(), QStringLiteral("::/src/a.cpp"));
        e.setCursor(5, 0);
        QCOMPARE(e.fileLineAboveCaret(), QStringLiteral("::/src/b.cpp"));
        QCOMPARE(e.textCursor().blockNumber(), 4);
    }

    void caretLineReplace()
    {
        CodeEdit e(nullptr);
        e.setPlainText(QStringLiteral("a\nbcd\ne"));
        e.setCursor(2, 0);
        QCOMPARE(e.caretLineText(), QStringLiteral("bcd"));
        e.replaceCaretLineText(QStringLiteral("XY"));
        QCOMPARE(e.toPlainText(), QStringLiteral("a\nXY\ne"));
        // Replacing may take up to two undo steps. setPlainText() clears the undo history, so a
        // surplus undo cannot go back beyond the original text.
        e.undo();
        e.undo();
        QCOMPARE(e.toPlainText(), QStringLiteral("a\nbcd\ne"));
    }
};

// Supplies a main() with a QApplication, which the widgets and the clipboard need. The class is
// declared in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
