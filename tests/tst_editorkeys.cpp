/*
 * Drives CodeEdit by simulated key presses and checks text and caret afterwards, in normal, box
 * selection and group editing mode. Most tests write the start state as text with a caret mark,
 * which setMarkedText() loads; enterMode() then switches the mode, pressKeys() sends the keys, and
 * markedText() turns the result back into the same notation. The order matters, since both special
 * modes start from the caret already in place. Settings and the clipboard are shared by all tests
 * and are reset in init(). Box copies travel through the clipboard and the rows of a host that
 * several editors can share.
 */
#include "editor/boxclipboard.h"
#include "editor/codeedit.h"
#include "editor/editorhost.h"
#include "settings/appsettings.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace {

// Gives the editors built on it one common list of box rows, which the copy and paste tests
// inspect directly. Busy states are ignored here.
class SharedHost : public EditorHost
{
public:
    QStringList &boxClipboardRows() override { return rows; }
    void showStatusMessage(const QString &text, int) override { messages << text; }
    void beginBusy() override {}
    void endBusy(bool) override {}

    QStringList rows;
    QStringList messages;
};

// Text with "|" at the caret and, for a selection, "^" at its anchor.
void setMarkedText(CodeEdit &e, QString text)
{
    // The first mark of each kind is taken, so a text cannot contain "^" or "|" as ordinary
    // characters, and it must contain a "|".
    const int anchorMark = text.indexOf(QLatin1Char('^'));
    if (anchorMark >= 0)
        text.remove(anchorMark, 1);
    const int caret = text.indexOf(QLatin1Char('|'));
    text.remove(caret, 1);
    int anchor = anchorMark;
    // The anchor was found while the caret mark was still in the text. If that mark stood before
    // it, removing it shifts the anchor by one: in "|a\nb^" the anchor is found at 4 and ends up
    // at 3, the end of "a\nb".
    if (anchorMark > caret)
        --anchor;
    e.setPlainText(text);
    QTextCursor c(e.document());
    if (anchorMark >= 0) {
        c.setPosition(anchor);
        // Moving with KeepAnchor makes the caret the moving end, so a selection can also run
        // backwards.
        c.setPosition(caret, QTextCursor::KeepAnchor);
    } else {
        c.setPosition(caret);
    }
    e.setTextCursor(c);
}

QString markedText(const CodeEdit &e)
{
    // toPlainText() would turn a line separator into a newline and hide it. The raw text keeps it,
    // and as each separator is one character, a cursor position is also an index into this string.
    // Only the caret is marked, not a selection.
    QString raw = e.document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw.insert(e.textCursor().position(), QLatin1Char('|'));
}

// "Ctrl+B Right x" : each word is a key (QKeySequence text); "Space" for a blank.
void pressKeys(QWidget *w, const QString &keys)
{
    for (const QString &word : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QKeySequence seq(word);
        // The first key of the sequence holds the key code and the modifier bits in one number;
        // the two masks take them apart.
        const int combined = seq[0];
        const auto key = Qt::Key(combined & ~Qt::KeyboardModifierMask);
        const auto mods = Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask);
        // A single character is sent as itself, so "x" types a small x. Longer words name a key
        // and go out with their modifiers.
        if (word.size() == 1)
            QTest::keyClick(w, word.at(0).toLatin1());
        else
            QTest::keyClick(w, key, mods);
    }
}

// Any other name, such as "normal", leaves the editor as it is. Group editing is entered by the
// toggle, which works out the lines of the group from the caret or the selection, so the text has
// to be set first.
void enterMode(CodeEdit &e, const QString &mode)
{
    if (mode == QLatin1String("box"))
        e.setBoxSelectMode(true);
    else if (mode == QLatin1String("group"))
        e.toggleGroupEdit();
}

} // namespace

class TestEditorKeys : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;

private slots:
    void initTestCase()
    {
        AppSettings::instance().load(settingsDir.path() + QLatin1Char('/'));
        // Needed by modeSignal(), where the spy stores the signal's EditMode arguments in
        // QVariants.
        qRegisterMetaType<CodeEdit::EditMode>();
    }
    void init()
    {
        // Everything a row may switch on starts as off, so the rows do not depend on their order.
        // The clipboard is cleared too, because an earlier copy would otherwise be there to paste.
        AppSettings &s = AppSettings::instance();
        s.tabcolm = 4;
        s.chk_column = false;
        s.chk_lfformat = false;
        s.chk_emptyline = false;
        s.chk_complete = false;
        s.cmp_ctrlE = s.cmp_ctrlTab = s.cmp_ctrlSPC = false;
        QApplication::clipboard()->clear();
    }

    // Key, mode, start text and caret, expected text and caret.
    void keys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("expected");

        const QString normal = QStringLiteral("normal");
        const QString box = QStringLiteral("box");
        const QString group = QStringLiteral("group");
        const QString none;
        // settings holds the words that keys() looks for, separated by blanks; a setting that is
        // not named is off for that row.
        auto row = [](const char *name, const QString &keys, const QString &mode, const QString &settings,
                      const QString &start, const QString &expected) {
            QTest::newRow(name) << keys << mode << settings << start << expected;
        };

        // The caret stops where the kind of character changes, so the blank behind abc is not
        // crossed together with the word. An underscore, kanji and kana are each a kind of their
        // own.
        row("word right", "Ctrl+Right", normal, none, "|abc def", "abc| def");
        row("word right underscore", "Ctrl+Right", normal, none, "|foo_bar", "foo|_bar");
        row("word right kanji kana", "Ctrl+Right", normal, none, "|漢字かな", "漢字|かな");
        row("word right spaces", "Ctrl+Right", normal, none, "abc|   def", "abc   |def");
        // The step does not leave the line, neither here nor to the left.
        row("word right at line end", "Ctrl+Right", normal, none, "abc|\nx", "abc|\nx");
        // The long vowel mark belongs to the katakana before it and does not end the word.
        row("word right katakana bar", "Ctrl+Right", normal, none, "|カーテンです", "カーテン|です");
        row("word left", "Ctrl+Left", normal, none, "abc def|", "abc |def");
        // Two pairs in a row form one run, and the caret must not land inside either of them.
        row("word left pairs", "Ctrl+Left", normal, none, "a\U0001F600\U0001F600|", "a|\U0001F600\U0001F600");
        row("word left at line start", "Ctrl+Left", normal, none, "a\n|b", "a\n|b");
        row("comment on", "Ctrl+/", normal, none, "^a\nb|", "//a\n//b|");
        row("comment off", "Ctrl+/", normal, none, "^//a\n//b|", "a\nb|");
        // One leading slash is enough to count as commented, and then only that one is removed.
        row("comment single slash", "Ctrl+/", normal, none, "^/x|", "x|");
        row("indent", "Tab", normal, none, "^a\nb|", "\ta\n\tb|");
        // A selection that ends at the very start of a line does not include that line.
        row("indent stops at line start", "Tab", normal, none, "^a\n|b", "\ta\n|b");
        row("indent last line", "Tab", normal, none, "a\n^b\nc|", "a\n\tb\n\tc|");
        // With the caret at the front of the selection it stays before the inserted tab, so the
        // selection still covers both lines entirely.
        row("indent caret first", "Tab", normal, none, "|a\nb^", "|\ta\n\tb");
        // A line without a leading tab is left alone instead of stopping the others.
        row("unindent", "Shift+Backtab", normal, none, "^\ta\nb\n\tc|", "a\nb\nc|");
        row("tab without selection", "Tab", normal, none, "a|b", "a\t|b");
        row("return", "Return", normal, none, "ab|cd", "ab\n|cd");
        // The new line gets the same leading blanks, tab and spaces alike.
        row("return auto indent", "Return", normal, "lfformat", "\t  ab|", "\t  ab\n\t  |");
        row("return indent before caret", "Return", normal, "lfformat", "  |ab", "  \n  |ab");
        row("enter", "Enter", normal, none, "ab|", "ab\n|");
        // Shift+Return once inserted a line separator inside the line.
        row("shift return last line", "Shift+Return", normal, none, "ab\ncd|", "ab\n  |\ncd");
        // The new line goes above the current one and is filled with blanks up to the caret's
        // column, here one. The line the caret came from is not split.
        row("shift return first line", "Shift+Return", normal, none, "a|b", " |\nab");
        // With this setting the new line takes its indent from the line above it instead of from
        // the caret's column. In the next row there is no line above, so it stays empty.
        row("shift return indents", "Shift+Return", normal, "lfformat", "\ta\nb|c", "\ta\n\t|\nbc");
        row("shift return top", "Shift+Return", normal, "lfformat", "\tx|", "|\n\tx");
        row("overwrite", "Insert x", normal, none, "a|bc", "ax|c");
        // The caret lands in front of the partner, so the opposite key can take it back.
        row("bracket forward", "Ctrl+]", normal, none, "|(a[b]c)", "(a[b]c|)");
        row("bracket backward", "Ctrl+[", normal, none, "(a[b|]c)", "(a|[b]c)");
        row("bracket unmatched", "Ctrl+[", normal, none, "|(ab", "|(ab");
        // With completion switched on the editor keeps the key for itself, and no tab is typed.
        row("completion swallowed", "Ctrl+Tab", normal, "complete cmpTab", "a|", "a|");
        row("completion first key", "Ctrl+E", normal, "complete cmpE cmpSPC", "a|", "a|");
        row("backspace pair", "Backspace", normal, none, "a\U0001F600|b", "a|b");
        // An Alt letter no menu takes typed its letter into the document.
        row("alt letter", "Alt+Q Alt+Shift+N", normal, none, "a|b", "a|b");

        // Copying ends the box and puts the caret back where the box began.
        row("box copy", "Right Right Down Down Ctrl+C", box, none, "ab|cdef\nghijkl\n\nmnop", "ab|cdef\nghijkl\n\nmnop");
        // The box cannot be drawn to the left of its anchor, and letters are not typed while the
        // mode is on.
        row("box left at anchor", "Left x", box, none, "ab|cd", "ab|cd");
        // The second Up finds nothing above. The box has no width, so the cut removes nothing.
        row("box up collapses", "Down Up Up Ctrl+X", box, none, "a|b\ncd", "a|b\ncd");
        // The box covers the third and fourth column of two lines, so cd and ij go and the rest
        // closes up.
        row("box cut", "Right Right Down Ctrl+X", box, none, "ab|cdef\nghijkl", "ab|ef\nghkl");
        row("box word cut", "Ctrl+Right Ctrl+X", box, none, "|abc def", "| def");
        row("box ignores typing", "x Return Backspace Ctrl+V", box, none, "a|b", "a|b");
        // One step to the right spans the whole pair, so cutting cannot leave half of it behind.
        row("box pair", "Right Ctrl+X", box, none, "a|\U0001F600b", "a|b");
        // The wide character makes the box two cells wide, so two narrow letters go from the line
        // below.
        row("box wide", "Right Down Ctrl+X", box, none, "|あい\nabc", "|い\nc");
        // A tab that reaches into the box from its left is part of it.
        row("box tab", "Right Right Down Ctrl+X", box, none, "a|bc\n\tx", "a|\nx");
        // Right goes on past the end of the line. The first line loses only its b, while the
        // longer one loses all three columns, bcd.
        row("box virtual space", "Right Right Right Down Ctrl+X", box, none, "a|b\nabcdef", "a|\naef");
        // Ctrl+B ends the box mode, after which the x is typed normally.
        row("box end key", "Ctrl+B x", box, none, "a|b", "ax|b");

        row("group typing", "x", group, none, "int |a;\nint b;\nint c;", "int x|a;\nint xb;\nint xc;");
        // The caret is at column 3. The third line ends before it and closes the group, so the
        // fourth is left out although it is long enough.
        row("group ends at shorter line", "x", group, none, "ab|c\nabc\na\nabc", "abx|c\nabxc\na\nabc");
        // A selection sets the lines of the group regardless of their length, and the caret goes
        // to the start of the first. Typing at column 3 then fills the line "x" with one blank
        // first.
        row("group pads short line", "Right Right y", group, none, "^ab\nx\nabc|", "aby|\nx y\nabyc");
        row("group keeps short line", "Right Right y", group, "emptyline", "^ab\nx\nabc|", "aby|\nx\nabyc");
        // The line "x" ends exactly at column 2, so it is not too short and gets the letter even
        // with this setting.
        row("group line ending at column", "Right y", group, "emptyline", "^ab\nx\nabc|", "ay|b\nxy\naybc");
        row("group backspace", "Backspace", group, none, "ab|c\nxyz", "a|c\nxz");
        // Each line loses one character, whatever its size: the whole pair in the first, only the
        // e in the second. Both carets were at column 6, as the pair fills four cells.
        row("group backspace pair", "Backspace", group, none, "a\U0001F600|b\nabcdeb", "a|b\nabcdb");
        row("group delete", "Delete", group, none, "|ab\ncd", "|b\nd");
        row("group tab", "Tab", group, none, "|a\nb", "\t|a\n\tb");
        row("group select all", "Ctrl+A x", group, none, "|ab\ncd", "x|ab\nxcd");
        // Selecting, cutting, copying and splitting lines have no meaning for a group, so these
        // keys change nothing.
        row("group cut copy", "Ctrl+X Ctrl+C", group, none, "|ab\ncd", "|ab\ncd");
        row("group return", "Return Shift+Return", group, none, "|ab\ncd", "|ab\ncd");
        // A line of blanks ends the group even if it is long enough, so at first it holds two
        // lines. Down adds the blank one; Up in the next row shrinks the group to its first line.
        row("group down", "Down x", group, none, "|ab\ncd\n  \nef", "x|ab\nxcd\nx  \nef");
        row("group up", "Up x", group, none, "|ab\ncd\n  \nef", "x|ab\ncd\n  \nef");
        // The word goes by the same runs as the caret steps, so the blank behind it remains.
        row("group word forward", "Ctrl+Delete", group, none, "|foo bar\nbaz qux", "| bar\n qux");
        row("group word back", "Ctrl+Backspace", group, none, "foo|_x\nbar_y", "|_x\n_y");
        // Each line gets the letter at the column where the first line ends.
        row("group end", "End x", group, none, "a|b\ncd", "abx|\ncdx");
        row("group home", "Home x", group, none, "a|b\ncd", "x|ab\nxcd");
        row("group left at start", "Left x", group, none, "|ab\ncd", "x|ab\nxcd");
        row("group overwrite", "Insert x", group, none, "|ab\ncd", "x|b\nxd");
        // A group reaches downwards from the caret only; the line above stays out of it.
        row("group last line", "x", group, none, "a\n|b", "a\nx|b");
        row("group off", "F1 x", group, none, "|ab\ncd", "x|ab\ncd");
        // The lines are aligned by cells, not by code units: the pair fills cells 1 to 4, so the x
        // goes in front of the b at column 5.
        row("group pair column", "x", group, none, "\U0001F600|a\nabcdb", "\U0001F600x|a\nabcdxb");
        // Undo kept the column of the typing it took back.
        row("group undo", "x y Ctrl+Z", group, none, "a|=1\nbbb=2\ncc=3", "ax|=1\nbxbb=2\ncxc=3");
        // Undo has to restore both the text of all lines and the caret's column.
        row("group undo backspace", "Backspace Ctrl+Z", group, none, "ab|c\nxyz", "ab|c\nxyz");
        row("group undo redo", "x Ctrl+Z Ctrl+Y", group, none, "a|b\ncd", "ax|b\ncxd");
    }
    void keys()
    {
        QFETCH(QString, keys);
        QFETCH(QString, mode);
        QFETCH(QString, settings);
        QFETCH(QString, start);
        QFETCH(QString, expected);
        AppSettings &s = AppSettings::instance();
        // Each flag is set from the row whether named or not, so nothing carries over from the row
        // before.
        const QStringList flags = settings.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        s.chk_lfformat = flags.contains(QLatin1String("lfformat"));
        s.chk_emptyline = flags.contains(QLatin1String("emptyline"));
        s.chk_complete = flags.contains(QLatin1String("complete"));
        s.cmp_ctrlE = flags.contains(QLatin1String("cmpE"));
        s.cmp_ctrlTab = flags.contains(QLatin1String("cmpTab"));
        s.cmp_ctrlSPC = flags.contains(QLatin1String("cmpSPC"));

        CodeEdit e(nullptr);
        // Text and caret come before the mode, because the box anchors at the caret and the group
        // is measured from it.
        setMarkedText(e, start);
        enterMode(e, mode);
        pressKeys(&e, keys);
        QCOMPARE(markedText(e), expected);
        // markedText() would show a line separator as it is, but this check holds for every row,
        // whatever its expected text.
        QVERIFY(!e.document()->toRawText().contains(QChar::LineSeparator));
    }

    // Ctrl+Space switches the input method: it is only taken when asked.
    void ctrlSpaceOnlyWhenAsked()
    {
        CodeEdit e(nullptr);
        setMarkedText(e, QStringLiteral("a|"));
        AppSettings &s = AppSettings::instance();
        s.chk_complete = true;
        s.cmp_ctrlTab = true;
        s.cmp_ctrlSPC = true;
        // The event is built by hand because its accepted state has to be read afterwards.
        // sendEvent() delivers it at once, so the answer is there when it returns.
        QKeyEvent notAsked(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier, QString());
        QApplication::sendEvent(&e, &notAsked);
        QVERIFY(!notAsked.isAccepted());
        // While Ctrl+Tab is chosen as well, it takes precedence and Ctrl+Space is left to others.
        // Only with the other two off does the editor take it.
        s.cmp_ctrlTab = false;
        QKeyEvent asked(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier, QString());
        QApplication::sendEvent(&e, &asked);
        QVERIFY(asked.isAccepted());
    }

    // Box copy with wide characters, a tab and a surrogate pair; paste in
    // another editor pads its short lines and adds missing ones.
    void boxCopyPaste()
    {
        SharedHost host;
        CodeEdit a(&host);
        CodeEdit b(&host);
        // Two steps over wide characters make the box cover columns 2 to 5. In the second line the
        // tab fills 2 to 4 and the b is at 5; in the third the pair fills all four cells.
        setMarkedText(a, QStringLiteral("a|あいc\na\tbc\na\U0001F600d"));
        a.setBoxSelectMode(true);
        pressKeys(&a, QStringLiteral("Right Right Down Down Ctrl+C"));
        QVERIFY(!a.isBoxSelectMode());
        const QStringList rows{QStringLiteral("あい"), QStringLiteral("\tb"), QStringLiteral("\U0001F600")};
        QCOMPARE(host.rows, rows);
        const QMimeData *data = QApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(BoxClipboard::mimeType()));
        // Other programs get plain text in which each row ends with a newline, the last one
        // included. The exact rows travel under the box's own MIME type.
        QCOMPARE(data->text(), QStringLiteral("あい\n\tb\n\U0001F600\n"));
        QStringList carried;
        QVERIFY(BoxClipboard::read(&carried));
        QCOMPARE(carried, rows);

        setMarkedText(b, QStringLiteral("abcd|efgh\nab"));
        pressKeys(&b, QStringLiteral("Ctrl+V"));
        // The caret is at column 5. The short line gets two blanks to reach it, and the missing
        // third line is added with four.
        QCOMPARE(markedText(b), QStringLiteral("abcd|あいefgh\nab  \tb\n    \U0001F600"));
        // One paste, one undo step.
        b.undo();
        QCOMPARE(markedText(b), QStringLiteral("abcd|efgh\nab"));
        // Pasting a box leaves the clipboard as it was: it pastes again.
        QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(BoxClipboard::mimeType()));
        b.paste();
        b.paste();
        // After a paste the caret is behind the first row, so the second paste lands to the right
        // of the first one.
        QCOMPARE(b.document()->findBlockByNumber(0).text(), QStringLiteral("abcdあいあいefgh"));
    }

    // The rows must not outlive the clipboard: after any other copy the next
    // paste is plain text again.
    void staleBoxIsNotPasted_data()
    {
        QTest::addColumn<bool>("otherProgram");
        QTest::newRow("copy in an editor") << false;
        QTest::newRow("copy in another program") << true;
    }
    void staleBoxIsNotPasted()
    {
        QFETCH(bool, otherProgram);
        SharedHost host;
        CodeEdit a(&host);
        setMarkedText(a, QStringLiteral("|xy\nzw"));
        a.setBoxSelectMode(true);
        pressKeys(&a, QStringLiteral("Right Down Ctrl+C"));
        // Makes sure there are rows that could go stale; without them the checks below would prove
        // nothing.
        QCOMPARE(host.rows.size(), 2);
        if (otherProgram) {
            // Sets the clipboard without going through any editor, as another program would, so no
            // editor is told to drop the rows.
            QApplication::clipboard()->setText(QStringLiteral("plain"));
        } else {
            setMarkedText(a, QStringLiteral("^plain|"));
            pressKeys(&a, QStringLiteral("Ctrl+C"));
        }
        CodeEdit b(&host);
        setMarkedText(b, QStringLiteral("1|2\n34"));
        pressKeys(&b, QStringLiteral("Ctrl+V"));
        // The text goes in once at the caret, and the second line is untouched.
        QCOMPARE(markedText(b), QStringLiteral("1plain|2\n34"));
        QVERIFY(host.rows.isEmpty());
    }

    // Selecting a box over short lines once appended blanks to them, and a
    // read-only document refused the box.
    void boxSelectionEditsNothing()
    {
        SharedHost host;
        CodeEdit e(&host);
        setMarkedText(e, QStringLiteral("a|bcdef\nx\n\nabcdef"));
        // Set before entering the mode, since selecting and copying a box must also work on a
        // document that cannot be changed.
        e.setReadOnly(true);
        e.setBoxSelectMode(true);
        QVERIFY(e.isBoxSelectMode());
        pressKeys(&e, QStringLiteral("Right Right Right Down Down Down"));
        // Only the first and the last line have text in columns 2 to 4, so only these are marked.
        // The copy below still has a row for each of the four lines, empty for the short ones, so
        // that a paste keeps the line distances.
        QCOMPARE(e.extraSelections().size(), 2);
        QCOMPARE(e.document()->toRawText(), QStringLiteral("abcdef\u2029x\u2029\u2029abcdef"));
        QVERIFY(!e.document()->isModified());
        pressKeys(&e, QStringLiteral("Ctrl+C"));
        QCOMPARE(host.rows, (QStringList{QStringLiteral("bcd"), QString(), QString(), QStringLiteral("bcd")}));
        QVERIFY(!e.document()->isModified());
        // The undo history shows changes that were made and taken back, which the text alone would
        // not.
        QCOMPARE(e.document()->availableUndoSteps(), 0);
    }

    void groupUndoIsOneStep()
    {
        CodeEdit e(nullptr);
        setMarkedText(e, QStringLiteral("|a\nbb\nccc\ndddd"));
        QTest::keyClick(&e, Qt::Key_F1);
        QVERIFY(e.isGroupEditMode());
        // Counted from 0, and the end is included: all four lines belong to the group.
        QCOMPARE(e.groupLastLine(), 3);
        pressKeys(&e, QStringLiteral("Right x y"));
        QCOMPARE(markedText(e), QStringLiteral("axy|\nbxyb\ncxycc\ndxyddd"));
        pressKeys(&e, QStringLiteral("Ctrl+Z"));
        // One undo takes back the last letter in all four lines together. The mode and its range
        // survive, so typing could go on at once.
        QCOMPARE(markedText(e), QStringLiteral("ax|\nbxb\ncxcc\ndxddd"));
        QVERIFY(e.isGroupEditMode());
        QCOMPARE(e.groupFirstLine(), 0);
        QCOMPARE(e.groupLastLine(), 3);
        pressKeys(&e, QStringLiteral("Ctrl+Z"));
        QCOMPARE(markedText(e), QStringLiteral("a|\nbb\nccc\ndddd"));
        pressKeys(&e, QStringLiteral("Ctrl+Y z"));
        // After the redo the caret must be behind the restored x in each line, or the z would land
        // in the wrong column.
        QCOMPARE(markedText(e), QStringLiteral("axz|\nbxzb\ncxzcc\ndxzddd"));
    }

    // Ctrl+V once typed U+0016 into every line of the group.
    void groupControlKeysAreCommands_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A key press with Ctrl can carry a control character as its text. It is passed explicitly
        // here, so the test does not depend on the platform. Only the first line of the clipboard
        // goes into each line of the group.
        QTest::newRow("paste") << int(Qt::Key_V) << QStringLiteral("\x16") << QStringLiteral("clip|a\ncliplb");
        QTest::newRow("cut") << int(Qt::Key_X) << QStringLiteral("\x18") << QStringLiteral("|a\nlb");
        QTest::newRow("select all") << int(Qt::Key_A) << QStringLiteral("\x01") << QStringLiteral("|a\nlb");
        // A Ctrl key without a command must be dropped as well, not typed.
        QTest::newRow("unbound") << int(Qt::Key_Q) << QStringLiteral("\x11") << QStringLiteral("|a\nlb");
    }
    void groupControlKeysAreCommands()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QApplication::clipboard()->setText(QStringLiteral("clip\nsecond line"));
        CodeEdit e(nullptr);
        setMarkedText(e, QStringLiteral("|a\nlb"));
        e.toggleGroupEdit();
        QCOMPARE(e.groupLastLine(), 1);
        QTest::sendKeyEvent(QTest::Click, &e, Qt::Key(key), text, Qt::ControlModifier);
        QCOMPARE(markedText(e), expected);
    }

    void groupTakesInputMethodText()
    {
        CodeEdit e(nullptr);
        setMarkedText(e, QStringLiteral("|a\nb\nc"));
        e.toggleGroupEdit();
        // Text still being composed is only displayed. The document must not change until the
        // commit, which then goes into each line.
        QInputMethodEvent preedit(QStringLiteral("かん"), {});
        QApplication::sendEvent(&e, &preedit);
        QCOMPARE(e.document()->toRawText(), QStringLiteral("a\u2029b\u2029c"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("漢字"));
        QApplication::sendEvent(&e, &commit);
        QCOMPARE(markedText(e), QStringLiteral("漢字|a\n漢字b\n漢字c"));
    }

    // Lines hidden by the in-text grep view are neither part of a group nor
    // of a box, and keep their text.
    void grepViewSkipsHiddenLines()
    {
        SharedHost host;
        CodeEdit e(&host);
        setMarkedText(e, QStringLiteral("|a1\nb\na2\nb"));
        // Hidden before the view is switched on, so the group is formed from the lines already
        // filtered.
        e.document()->findBlockByNumber(1).setVisible(false);
        e.document()->findBlockByNumber(3).setVisible(false);
        e.setGrepView(true);
        e.toggleGroupEdit();
        // Line numbers also count hidden lines: the two visible ones are 0 and 2.
        QCOMPARE(e.groupLastLine(), 2);
        pressKeys(&e, QStringLiteral("x"));
        QCOMPARE(markedText(e), QStringLiteral("x|a1\nb\nxa2\nb"));
        QVERIFY(!e.document()->findBlockByNumber(1).isVisible());
        pressKeys(&e, QStringLiteral("F1"));

        e.setBoxSelectMode(true);
        pressKeys(&e, QStringLiteral("Right Down Ctrl+C"));
        QCOMPARE(host.rows, (QStringList{QStringLiteral("a"), QStringLiteral("a")}));
    }

    // The group's end is a line: text typed before it cannot move it.
    void groupEndIsALine()
    {
        CodeEdit e(nullptr);
        setMarkedText(e, QStringLiteral("|ab\ncd\nef\ngh"));
        e.toggleGroupEdit();
        pressKeys(&e, QStringLiteral("Up Up Up Down"));
        QCOMPARE(e.groupLastLine(), 1);
        // Three Backspaces take back the letters. The fourth finds the caret at the line start and
        // must not join the lines, which would also break the group's range.
        pressKeys(&e, QStringLiteral("x y z Backspace Backspace Backspace Backspace"));
        QCOMPARE(e.groupLastLine(), 1);
        QCOMPARE(markedText(e), QStringLiteral("|ab\ncd\nef\ngh"));
        // Shows that the group still covers two lines after all this, and not one more.
        pressKeys(&e, QStringLiteral("Delete"));
        QCOMPARE(markedText(e), QStringLiteral("|b\nd\nef\ngh"));
    }

    // Each path that edits through a cursor checked read-only itself, or not at all.
    void readOnlyRejectsEveryPath_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::newRow("typing") << "normal" << "a|b" << "x Return Shift+Return Backspace Delete Tab";
        QTest::newRow("indent") << "normal" << "^a\nb|" << "Tab Shift+Backtab Ctrl+/";
        QTest::newRow("comment off") << "normal" << "^//a\n//b|" << "Ctrl+/ Delete";
        // Ctrl+Z belongs here too, as undo is an edit like any other.
        QTest::newRow("cut paste") << "normal" << "^ab|" << "Ctrl+X Ctrl+V Ctrl+Z";
        QTest::newRow("box cut") << "box" << "|ab\ncd" << "Right Down Ctrl+X";
        QTest::newRow("box paste") << "box" << "|ab\ncd" << "Right Ctrl+C Ctrl+V Down Ctrl+V";
        QTest::newRow("group keys") << "group" << "|ab\ncd" << "x Tab Backspace Delete Ctrl+Delete Ctrl+V";
    }
    void readOnlyRejectsEveryPath()
    {
        QFETCH(QString, mode);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        SharedHost host;
        CodeEdit source(&host);
        setMarkedText(source, QStringLiteral("|XY\nZW"));
        source.setBoxSelectMode(true);
        pressKeys(&source, QStringLiteral("Right Down Ctrl+C"));
        // Fills the clipboard and the shared host with a box, so the paste keys in the rows have
        // something they could insert.
        QCOMPARE(host.rows.size(), 2);

        CodeEdit e(&host);
        setMarkedText(e, start);
        e.setReadOnly(true);
        const QString before = e.document()->toRawText();
        if (mode == QLatin1String("group")) {
            e.toggleGroupEdit();
            // The toggle refuses a read-only document, while setGroupEditMode() is the way to
            // enter the mode regardless.
            QVERIFY(!e.isGroupEditMode());
            // Even forced into the mode, nothing is typed.
            e.setGroupEditMode(true);
        } else {
            enterMode(e, mode);
        }
        pressKeys(&e, keys);
        // Input method text, paste() and undo() do not arrive as key presses, so each is tried
        // separately after the keys.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("漢"));
        QApplication::sendEvent(&e, &commit);
        e.paste();
        e.undo();
        QCOMPARE(e.document()->toRawText(), before);
        QVERIFY(!e.document()->isModified());
    }

    // Return on a results line split it instead of opening its hit.
    void entryViewEnterOpensLine_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("opened");
        QTest::newRow("return") << "Return" << "normal" << 1;
        QTest::newRow("enter") << "Enter" << "normal" << 1;
        // Modifiers do not turn Return into an edit here; each of the three presses opens the
        // line.
        QTest::newRow("with modifiers") << "Shift+Return Ctrl+Return Alt+Enter" << "normal" << 3;
        QTest::newRow("with selection") << "Shift+End Return" << "normal" << 1;
        // In the special modes Return does nothing at all: the line is not opened and not split.
        QTest::newRow("group") << "Return" << "group" << 0;
        QTest::newRow("box") << "Return" << "box" << 0;
    }
    void entryViewEnterOpensLine()
    {
        QFETCH(QString, keys);
        QFETCH(QString, mode);
        QFETCH(int, opened);
        CodeEdit e(nullptr);
        e.setEntryView(true);
        setMarkedText(e, QStringLiteral("::/a.txt\n      3:    2:ab|cd\n"));
        const QString before = e.document()->toRawText();
        enterMode(e, mode);
        // Created after the mode is entered, so it counts only what the keys cause.
        QSignalSpy spy(&e, &CodeEdit::lineActivated);
        pressKeys(&e, keys);
        QCOMPARE(spy.size(), opened);
        QCOMPARE(e.document()->toRawText(), before);
        QCOMPARE(e.textCursor().blockNumber(), 1);
    }

    // A read-only document could not be moved through: the keys scrolled
    // the view and left the caret where it was.
    void readOnlyKeysMoveAndSelect_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("selected");
        QTest::newRow("arrows") << "Down Right Right Up Left" << "|abc\ndef" << "a|bc\ndef" << "";
        QTest::newRow("home end") << "End" << "a|bc\ndef" << "abc|\ndef" << "";
        QTest::newRow("home") << "Home" << "abc\nde|f" << "abc\n|def" << "";
        QTest::newRow("document start") << "Ctrl+Home" << "abc\nde|f" << "|abc\ndef" << "";
        QTest::newRow("document end") << "Ctrl+End" << "|abc\ndef" << "abc\ndef|" << "";
        // Both lines fit on one page, so the caret moves to the last one and keeps its column.
        QTest::newRow("page down") << "PgDown" << "a|bc\ndef" << "abc\nd|ef" << "";
        QTest::newRow("page up") << "PgUp" << "abc\nd|ef" << "a|bc\ndef" << "";
        QTest::newRow("word") << "Ctrl+Right" << "|abc def" << "abc| def" << "";
        QTest::newRow("select") << "Shift+Right Shift+Right" << "|abc" << "ab|c" << "ab";
        // selectedText() separates lines by U+2029 instead of a newline.
        QTest::newRow("select line") << "Shift+Down" << "a|bc\ndef" << "abc\nd|ef" << "bc\u2029d";
        QTest::newRow("select all") << "Ctrl+A" << "a|bc" << "abc|" << "abc";
    }
    void readOnlyKeysMoveAndSelect()
    {
        QFETCH(QString, keys);
        QFETCH(QString, start);
        QFETCH(QString, expected);
        QFETCH(QString, selected);
        CodeEdit e(nullptr);
        // Moving by lines and pages depends on the layout and the visible height, so the widget
        // gets a fixed size and has to be on screen first.
        e.resize(300, 200);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        setMarkedText(e, start);
        e.setReadOnly(true);
        pressKeys(&e, keys);
        QCOMPARE(markedText(e), expected);
        QCOMPARE(e.textCursor().selectedText(), selected);
        // Making the caret movable must not be done by lifting the write protection.
        QVERIFY(e.isReadOnly());
    }

    void readOnlyCopiesButNeverEdits()
    {
        CodeEdit e(nullptr);
        setMarkedText(e, QStringLiteral("^ab|c"));
        e.setReadOnly(true);
        // The selection must still be there for the copy, and the clipboard must keep it when
        // Ctrl+X is refused later.
        pressKeys(&e, QStringLiteral("Ctrl+C"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ab"));
        pressKeys(&e, QStringLiteral("x Backspace Delete Return Ctrl+X Ctrl+V"));
        QCOMPARE(e.document()->toRawText(), QStringLiteral("abc"));
        // Writable again, the editor edits as before.
        e.setReadOnly(false);
        pressKeys(&e, QStringLiteral("End x"));
        QCOMPARE(markedText(e), QStringLiteral("abcx|"));
    }

    // Each change is reported with the new mode first and the previous one second. Copying ends
    // the box by itself, so the keys up to the first F1 already cause two signals after the one
    // from setBoxSelectMode().
    void modeSignal()
    {
        CodeEdit e(nullptr);
        setMarkedText(e, QStringLiteral("|ab\ncd"));
        QSignalSpy spy(&e, &CodeEdit::editModeChanged);
        e.setBoxSelectMode(true);
        pressKeys(&e, QStringLiteral("Right Ctrl+C F1"));
        QCOMPARE(e.editMode(), CodeEdit::GroupEditMode);
        pressKeys(&e, QStringLiteral("F1"));
        // Four changes in all: box on, box off by the copy, group on, group off. A direct switch
        // from box to group would give fewer.
        QCOMPARE(spy.size(), 4);
        const QList<QPair<int, int>> expected{{CodeEdit::BoxSelectMode, CodeEdit::NormalMode},
                                               {CodeEdit::NormalMode, CodeEdit::BoxSelectMode},
                                               {CodeEdit::GroupEditMode, CodeEdit::NormalMode},
                                               {CodeEdit::NormalMode, CodeEdit::GroupEditMode}};
        for (int i = 0; i < spy.size(); ++i) {
            QCOMPARE(spy.at(i).at(0).value<CodeEdit::EditMode>(), CodeEdit::EditMode(expected.at(i).first));
            QCOMPARE(spy.at(i).at(1).value<CodeEdit::EditMode>(), CodeEdit::EditMode(expected.at(i).second));
        }
    }
};

// Each suite defines its own main(), so the two test files have to be built as separate programs.
QTEST_MAIN(TestEditorKeys)
#include "tst_editorkeys.moc"
