/*
 * Exercises the code editor widget by comparing its layout geometry with what it actually paints,
 * from font choice to gutter, marks and caret line. Tests put values in the shared AppSettings
 * object, build an editor, hand it the settings with applyEditorStyle() and load text. Most of
 * those that look at pixels then show the widget, wait until it is exposed and grab it into an
 * image. The expected places come from the layout through ProbeEdit, and pixels are told apart by
 * deliberately distinct colours. Because the settings object outlives each test, the values set in
 * init() are the common starting point.
 */
#include "editor/codeedit.h"
#include "editor/editormarks.h"
#include "editor/linenumberarea.h"
#include "settings/appsettings.h"
#include "settings/fontnames.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

// The layout geometry the editor paints with, for the test to look up.
class ProbeEdit : public CodeEdit
{
public:
    // No parent, so each test keeps its editor on the stack and it is gone before the next test
    // changes the settings.
    ProbeEdit() : CodeEdit(nullptr) {}
    using CodeEdit::blockBoundingGeometry;
    using CodeEdit::blockBoundingRect;
    using CodeEdit::contentOffset;
};

namespace {

// Magenta and green share no channel, so no pixel can pass both colour tests: a mark needs green
// below 60, an underline needs it above 200.
const QColor kMarkColor(255, 0, 255);
const QColor kUnderlineColor(0, 255, 0);

// Anti-aliased mark pixels blend magenta into the black background; white
// text blends to grey, so it never passes.
bool isMarkPixel(QRgb p)
{
    // Half-covered magenta on black is about (128, 0, 128) and passes, while grey (128, 128, 128)
    // fails on green. Coverage below roughly 36 percent leaves red and blue at 90 or less, so the
    // faintest edge pixels are not counted.
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return r > 90 && b > 90 && g < 60 && qAbs(r - b) < 40;
}

// Clips the area to the image first, so a cell that is partly scrolled out never reads outside it.
// An area wholly outside gives 0, which means a check for "no marks" proves something only when
// the cell is on screen.
int countPixels(const QImage &img, const QRect &area, bool (*test)(QRgb))
{
    const QRect a = area.intersected(img.rect());
    int n = 0;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += test(img.pixel(x, y)) ? 1 : 0;
    return n;
}

bool isUnderlinePixel(QRgb p)
{
    // Stricter than the mark test: a solid line is expected, so green blended down to 70 percent
    // (about 178) does not count.
    return qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60;
}

// Where the layout put character pos of block, in viewport coordinates:
// the span from its left edge to the next position's.
QRect cellOf(ProbeEdit &e, const QTextBlock &block, int pos)
{
    // The position counts from the start of the block, in UTF-16 units, and the block must already
    // be laid out or there is no line to ask.
    const QTextLine line = block.layout()->lineForTextPosition(pos);
    const QPointF origin = e.blockBoundingGeometry(block).translated(e.contentOffset()).topLeft();
    const qreal left = origin.x() + line.cursorToX(pos);
    const qreal right = origin.x() + line.cursorToX(pos + 1);
    // Rounds outwards to whole pixels, so neighbouring cells can share a column: a cell from 10.4
    // to 18.2 covers columns 10 to 18, and the next one starts at 18 too.
    return QRectF(QPointF(left, origin.y() + line.y()), QPointF(right, origin.y() + line.y() + line.height()))
        .toAlignedRect();
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot whose name ends
// in _data is not a test itself but fills the rows for the one it is named after.
class TestEditorPaint : public QObject
{
    Q_OBJECT

private:
    // Starts out empty and is removed together with the test object, so the settings are loaded
    // from a place that belongs to this run alone.
    QTemporaryDir settingsDir;

    // Only changes the setting. An editor that already exists keeps its font until
    // applyEditorStyle() is called on it again.
    static void setEditorFont(const QString &family, int points)
    {
        AppSettings::instance().textFont = QFont(family, points);
    }

private slots:
    void initTestCase()
    {
        AppSettings::instance().load(settingsDir.path() + QLatin1Char('/'));
    }
    // Runs before each test and before each data row, so a test may change these values without
    // restoring them. Without it gutterOff() would leave line numbers disabled for the gutter
    // tests that follow.
    void init()
    {
        AppSettings &s = AppSettings::instance();
        s.chk_linenumber = true;
        s.tabcr = true;
        s.zenspc = true;
        s.cursorback = false;
        s.tabfont = 0;
        s.tabcolm = 4;
        s.color_backcolor = Qt::black;
        s.color_forecolor = Qt::white;
        s.color_ctrlcolor = kMarkColor;
        s.color_cursorcolor = kUnderlineColor;
        setEditorFont(QStringLiteral("IPAGothic"), 14);
    }

    // The names come in Japanese and Latin spellings, and one row has lower case and a doubled
    // blank, so the lookup has to ignore both differences.
    void fontFamily_data()
    {
        QTest::addColumn<QString>("windowsName");
        QTest::addColumn<QString>("local");
        QTest::newRow("ms gothic jp") << QStringLiteral("ＭＳ ゴシック") << QStringLiteral("VL Gothic");
        QTest::newRow("ms gothic") << QStringLiteral("MS Gothic") << QStringLiteral("VL Gothic");
        QTest::newRow("ms mincho jp") << QStringLiteral("ＭＳ 明朝") << QStringLiteral("VL Gothic");
        QTest::newRow("ms pgothic jp") << QStringLiteral("ＭＳ Ｐゴシック") << QStringLiteral("VL PGothic");
        QTest::newRow("ms ui gothic") << QStringLiteral("MS UI Gothic") << QStringLiteral("VL PGothic");
        QTest::newRow("case and blanks") << QStringLiteral("ms  ui gothic") << QStringLiteral("VL PGothic");
        QTest::newRow("meiryo jp") << QStringLiteral("メイリオ") << QStringLiteral("VL PGothic");
        QTest::newRow("meiryo") << QStringLiteral("Meiryo") << QStringLiteral("VL PGothic");
        QTest::newRow("tahoma") << QStringLiteral("Tahoma") << QStringLiteral("DejaVu Sans");
        QTest::newRow("courier new") << QStringLiteral("Courier New") << QStringLiteral("DejaVu Sans Mono");
        // The IPA faces draw the backslash as a yen sign.
        QTest::newRow("ipa gothic jp") << QStringLiteral("IPAゴシック") << QStringLiteral("VL Gothic");
        QTest::newRow("ipa pgothic") << QStringLiteral("IPAPGothic") << QStringLiteral("VL PGothic");
        // Rows with equal columns stand for names that must come back unchanged. The test skips
        // its check for an installed font on them, so Noto Sans need not be present.
        QTest::newRow("vl kept") << QStringLiteral("VL Gothic") << QStringLiteral("VL Gothic");
        QTest::newRow("unknown kept") << QStringLiteral("Noto Sans") << QStringLiteral("Noto Sans");
    }
    void fontFamily()
    {
        QFETCH(QString, windowsName);
        QFETCH(QString, local);
        QCOMPARE(localFontFamily(windowsName), local);
        // The name must also be one this machine has, or the mapping is moot.
        if (local != windowsName) {
            QVERIFY2(QFontDatabase().families().contains(local), qPrintable(local));
            // QFontInfo reports the family the system really matched, not the one asked for, so a
            // silent fallback to another font fails here.
            QCOMPARE(QFontInfo(localFont(QFont(windowsName, 12))).family(), local);
        }
    }

    void fontSize_data()
    {
        // Both limits are inclusive: the edge rows come back unchanged, while 0 and 2 are raised
        // to the minimum and 400 is lowered to the maximum.
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("clamped");
        QTest::newRow("zero") << 0 << kMinFontPoints;
        QTest::newRow("tiny") << 2 << kMinFontPoints;
        QTest::newRow("low edge") << kMinFontPoints << kMinFontPoints;
        QTest::newRow("normal") << 14 << 14;
        QTest::newRow("high edge") << kMaxFontPoints << kMaxFontPoints;
        QTest::newRow("huge") << 400 << kMaxFontPoints;
    }
    void fontSize()
    {
        QFETCH(int, points);
        QFETCH(int, clamped);
        QCOMPARE(readablePointSize(points), clamped);
        // QFont replaces a size of zero with a default of its own, so an editor built for that row
        // would say nothing about the clamping.
        if (points > 0) {
            setEditorFont(QStringLiteral("MS Gothic"), points);
            // There is no applyEditorStyle() call here on purpose of the check: the constructor
            // alone must already pick up the mapped and clamped font.
            ProbeEdit e;
            QCOMPARE(e.font().pointSize(), clamped);
            QCOMPARE(QFontInfo(e.font()).family(), QStringLiteral("VL Gothic"));
        }
    }

    void gutterWidth_data()
    {
        // The row values sit on both sides of each change in digit count. An empty document still
        // has one block, so it needs one digit.
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("digits");
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("9") << 9 << 1;
        QTest::newRow("10") << 10 << 2;
        QTest::newRow("99") << 99 << 2;
        QTest::newRow("100") << 100 << 3;
        QTest::newRow("50000") << 50000 << 5;
    }
    void gutterWidth()
    {
        QFETCH(int, lines);
        QFETCH(int, digits);
        ProbeEdit e;
        e.applyEditorStyle();
        QStringList text;
        // Joining n strings gives n - 1 line breaks and so n blocks. With 0 the text is empty,
        // which still makes one block.
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("x");
        e.setPlainText(text.join(QLatin1Char('\n')));
        // Four pixels of padding plus one '9' per digit: with a '9' that is 10 pixels wide, 100
        // lines need 4 + 3 * 10 = 34.
        const int expected = 4 + digits * QFontMetrics(e.font()).horizontalAdvance(QLatin1Char('9'));
        QCOMPARE(e.gutterWidth(), expected);
        // The text area has to move right by the same amount, or the gutter would lie over the
        // text. contentsRect() leaves the frame out of the measurement.
        QCOMPARE(e.viewport()->geometry().left() - e.contentsRect().left(), expected);
    }

    void gutterOff()
    {
        // Must be set before applyEditorStyle(), which is what carries the setting into the
        // editor.
        AppSettings::instance().chk_linenumber = false;
        ProbeEdit e;
        e.applyEditorStyle();
        e.setPlainText(QStringLiteral("a\nb\nc"));
        QCOMPARE(e.gutterWidth(), 0);
        QCOMPARE(e.viewport()->geometry().left(), e.contentsRect().left());
    }

    // The gutter widget kept its old width when the digit count grew, so
    // the tenth line's number was cut until the window was resized.
    void gutterWidgetFollowsDigits()
    {
        ProbeEdit e;
        e.applyEditorStyle();
        e.resize(400, 300);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        auto *gutter = e.findChild<LineNumberArea *>();
        QVERIFY(gutter);
        const int narrow = gutter->width();
        // Appending starts a new paragraph, taking the block count from 9 to 10 and the digits
        // from one to two. No events are processed before the check, so the widget must have its
        // new width when the call returns.
        e.appendPlainText(QStringLiteral("10"));
        QVERIFY(gutter->width() > narrow);
        QCOMPARE(gutter->width(), e.gutterWidth());
    }

    // The results view appends with its signals blocked: the margin kept
    // the old digit count while a resize widened the gutter, which then
    // covered the first character of every line.
    void gutterNeverCoversText()
    {
        ProbeEdit e;
        e.applyEditorStyle();
        e.resize(400, 300);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        auto *gutter = e.findChild<LineNumberArea *>();
        QVERIFY(gutter);
        // This silences the signals the editor itself emits. The document is a separate object and
        // goes on emitting its own.
        e.blockSignals(true);
        QTextCursor cur(e.document());
        cur.movePosition(QTextCursor::End);
        // 150 line breaks make 151 blocks, so the gutter goes from one digit to three in a single
        // insertion.
        cur.insertText(QStringLiteral("line\n").repeated(150));
        e.blockSignals(false);
        e.resize(420, 300);
        QCoreApplication::processEvents();
        // right() is the last column inside the gutter, so a strict comparison means the two share
        // no column.
        QVERIFY(gutter->geometry().right() < e.viewport()->geometry().left());
    }

    // After a new search the gutter stayed one digit wide: the results view
    // appends with its signals blocked, and the block count's signal was
    // the editor's own. Lines 10 to 26 showed only their last digit.
    void gutterWidensWhileSignalsBlocked()
    {
        ProbeEdit e;
        e.applyEditorStyle();
        e.resize(400, 600);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        auto *gutter = e.findChild<LineNumberArea *>();
        QVERIFY(gutter);
        // Taken while the document is empty, so it is the width for a single digit.
        const int oneDigit = e.gutterWidth();
        e.clear();
        e.blockSignals(true);
        QTextCursor cur(e.document());
        // The first hit has no line break before it, so 26 insertions give exactly 26 blocks.
        for (int i = 1; i <= 26; ++i)
            cur.insertText(i == 1 ? QStringLiteral("hit") : QStringLiteral("\nhit"));
        e.blockSignals(false);
        // Unlike the test before, nothing resizes the editor here, so the new width has to come
        // from the document change itself, at the latest after this pass of the event loop.
        QCoreApplication::processEvents();
        QVERIFY(e.gutterWidth() > oneDigit);
        QCOMPARE(gutter->width(), e.gutterWidth());
        QCOMPARE(e.viewport()->geometry().left(), e.contentsRect().left() + e.gutterWidth());
    }

    // A large document skips the relayout a new width asks for (it gave every
    // block a layout object: gigabytes for a result of millions of lines).
    // The horizontal scroll bar must still reach a long line when the view
    // narrows, and go when it widens again.
    void largeDocumentFollowsWidth()
    {
        ProbeEdit e;
        e.applyEditorStyle();
        e.resize(1400, 300);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // The first line is the only wide one, so it alone decides how far the view has to scroll.
        // The loop adds 20000 short lines below it.
        QString text = QStringLiteral("x").repeated(60);
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("\nline");
        e.setPlainText(text);
        QCoreApplication::processEvents();
        const int lineWidth = e.fontMetrics().horizontalAdvance(QStringLiteral("x").repeated(60));
        // Makes sure the test starts from a view that shows the whole long line, otherwise a
        // scroll range of 0 would be the wrong expectation.
        QVERIFY(lineWidth < e.viewport()->width());
        QCOMPARE(e.horizontalScrollBar()->maximum(), 0);

        e.resize(200, 300);
        QCoreApplication::processEvents();
        // A lower bound, since the document margin may add a little: a line of 600 pixels in a
        // view of 150 needs a range of at least 450.
        QVERIFY(e.horizontalScrollBar()->maximum() >= lineWidth - e.viewport()->width());

        e.resize(1400, 300);
        QCoreApplication::processEvents();
        QCOMPARE(e.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(e.document()->blockCount(), 20001);
    }

    // A new editor font from the option dialog left the gutter sized for
    // the old one.
    void gutterFollowsFont()
    {
        ProbeEdit e;
        e.applyEditorStyle();
        e.setPlainText(QStringLiteral("a\nb"));
        const int before = e.gutterWidth();
        // The text keeps its two lines and thus one digit, so any growth of the gutter can come
        // only from the larger font.
        setEditorFont(QStringLiteral("IPAGothic"), 28);
        e.applyEditorStyle();
        QVERIFY(e.gutterWidth() > before);
        QCOMPARE(e.findChild<LineNumberArea *>()->width(), e.gutterWidth());
    }

    void gutterNumbersDrawn()
    {
        AppSettings &s = AppSettings::instance();
        // Yellow on blue have no channel in common, so the digits can be told from the background
        // by colour alone.
        s.color_lnumbackcolor = QColor(0, 0, 255);
        s.color_lnumforecolor = QColor(255, 255, 0);
        ProbeEdit e;
        e.applyEditorStyle();
        e.resize(400, 300);
        e.setPlainText(QStringLiteral("a\nb\nc"));
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        const QImage img = e.findChild<LineNumberArea *>()->grab().toImage();
        // The image is cut into one band per line using the layout's height, so a missing number
        // is reported for its own line.
        const int lineHeight = qRound(e.blockBoundingRect(e.document()->firstBlock()).height());
        // A blended pixel loses yellow as it gains blue, so it passes only when the digit covers a
        // little over 60 percent of it.
        auto yellow = [](QRgb p) { return qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 100; };
        for (int line = 0; line < 3; ++line) {
            int n = 0;
            for (int y = line * lineHeight; y < (line + 1) * lineHeight; ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += yellow(img.pixel(x, y)) ? 1 : 0;
            QVERIFY2(n > 0, qPrintable(QString::number(line)));
        }
        // The bottom left corner lies well below the three lines, so this checks that the
        // background is filled beyond the last block.
        QCOMPARE(QColor(img.pixel(0, img.height() - 1)), s.color_lnumbackcolor);
    }

    // Mark cells from the layout agree with the advance of the text before
    // them, whatever the font does with wide and non-BMP characters.
    void markPositions_data()
    {
        // Each text holds one full-width space, later one tab, and a closing X. The test relies on
        // this when it expects three marks in that order and looks up the characters with
        // indexOf().
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("text");
        QTest::newRow("fixed") << QStringLiteral("IPAGothic") << QStringLiteral("\u3000abc\tX");
        QTest::newRow("proportional") << QStringLiteral("IPAPGothic") << QStringLiteral("Wil\u3000lm\tX");
        QTest::newRow("latin proportional") << QStringLiteral("DejaVu Sans") << QStringLiteral("WWii\u3000\tX");
        QTest::newRow("kanji") << QStringLiteral("IPAPGothic") << QStringLiteral("漢字かな\u3000ｱｲ\tX");
        // The first two characters take two UTF-16 units each, so the full-width space is at index
        // 4, not 2. Mark positions use the same counting.
        QTest::newRow("surrogate pair") << QStringLiteral("IPAGothic") << QStringLiteral("𠮷😀\u3000a\tX");
    }
    void markPositions()
    {
        QFETCH(QString, family);
        QFETCH(QString, text);
        setEditorFont(family, 14);
        ProbeEdit e;
        e.applyEditorStyle();
        e.resize(600, 200);
        // The second line gives the first block a line end mark. The document end mark then
        // belongs to the last block, which is checked separately.
        e.setPlainText(text + QStringLiteral("\nnext"));
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        const QTextBlock block = e.document()->firstBlock();
        EditorMarkOptions options;
        options.tabs = options.wideSpaces = options.lineEnd = options.documentEnd = true;
        const QVector<EditorMark> marks = blockMarks(block, options);
        QCOMPARE(marks.size(), 3);
        const QFontMetricsF fm(e.font());
        // Cell coordinates include the document margin but text advances do not, so it is taken
        // off before each comparison of a left edge.
        const qreal margin = e.document()->documentMargin();
        const int space = text.indexOf(QChar(0x3000));
        const int tab = text.indexOf(QLatin1Char('\t'));
        QCOMPARE(marks.at(0).kind, EditorMark::WideSpace);
        QCOMPARE(marks.at(0).position, space);
        QVERIFY2(qAbs(marks.at(0).cell.left() - margin - fm.horizontalAdvance(text.left(space))) < 1.0,
                 qPrintable(QStringLiteral("%1 vs %2").arg(marks.at(0).cell.left()).arg(margin + fm.horizontalAdvance(text.left(space)))));
        QVERIFY(qAbs(marks.at(0).cell.width() - fm.horizontalAdvance(QChar(0x3000))) < 1.0);
        QCOMPARE(marks.at(1).kind, EditorMark::Tab);
        const qreal tabLeft = fm.horizontalAdvance(text.left(tab));
        QVERIFY(qAbs(marks.at(1).cell.left() - margin - tabLeft) < 1.0);
        // Qt places the stop (it scales it by the screen's resolution); the
        // cell must reach to where the next character starts.
        QVERIFY(marks.at(1).cell.width() > 0);
        // The end of the tab is taken from its mark and then used as the start of X, so the line
        // end must sit exactly one X further on.
        const qreal tabRight = marks.at(1).cell.right() - margin;
        QCOMPARE(marks.at(2).kind, EditorMark::LineEnd);
        QVERIFY(qAbs(marks.at(2).cell.left() - margin - tabRight - fm.horizontalAdvance(QLatin1Char('X'))) < 1.0);
        const QVector<EditorMark> lastMarks = blockMarks(block.next(), options);
        QCOMPARE(lastMarks.size(), 1);
        QCOMPARE(lastMarks.at(0).kind, EditorMark::DocumentEnd);
    }

    // The painted marks land in the cells of their characters, wherever the
    // block is on screen and however far the view is scrolled; the letters'
    // cells stay free of them. A full-width space at a line start had no
    // mark at all.
    void marksPainted_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("leadingLines");
        QTest::addColumn<int>("hscroll");
        QTest::newRow("fixed") << QStringLiteral("IPAGothic") << 0 << 0;
        QTest::newRow("proportional") << QStringLiteral("IPAPGothic") << 0 << 0;
        // The 300 empty lines push the sample far down, so the marks are checked with a scrolled
        // content offset.
        QTest::newRow("scrolled down") << QStringLiteral("IPAGothic") << 300 << 0;
        QTest::newRow("scrolled right") << QStringLiteral("IPAPGothic") << 0 << 40;
    }
    void marksPainted()
    {
        QFETCH(QString, family);
        QFETCH(int, leadingLines);
        QFETCH(int, hscroll);
        setEditorFont(family, 14);
        ProbeEdit e;
        e.applyEditorStyle();
        e.resize(500, 300);
        QString text = QString(QLatin1Char('\n')).repeated(leadingLines);
        // The positions are 0 full-width space, 1 to 3 letters, 4 tab, 5 X, 6 kanji, 7 full-width
        // space, 8 tab and 9 Y. The two position lists below depend on this order.
        const QString line = QStringLiteral("\u3000abc\tX漢\u3000\tY");
        // The run of w makes the second copy wide enough to scroll sideways, and the final line
        // break leaves an empty last block for the document end mark.
        text += QStringLiteral("%1\n%1 %2\n").arg(line, QString(QLatin1Char('w')).repeated(120));
        e.setPlainText(text);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // The cursor goes to the last block first and the sideways scroll is set afterwards. The
        // other way round, making a cursor at column 0 visible would scroll the view back to the
        // left.
        QTextCursor c(e.document()->lastBlock());
        e.setTextCursor(c);
        e.ensureCursorVisible();
        e.horizontalScrollBar()->setValue(hscroll);
        QCoreApplication::processEvents();
        const QImage img = e.viewport()->grab().toImage();

        for (int b = leadingLines; b <= leadingLines + 1; ++b) {
            const QTextBlock block = e.document()->findBlockByNumber(b);
            // Without this, a block above the view would count no pixels at all and the letter
            // checks would pass for nothing.
            QVERIFY(e.blockBoundingGeometry(block).translated(e.contentOffset()).top() >= 0);
            for (int pos : {0, 4, 7, 8}) {
                QRect cell = cellOf(e, block, pos);
                if (cell.right() < 0)
                    continue;   // scrolled out on the left
                QVERIFY2(countPixels(img, cell, isMarkPixel) > 0,
                         qPrintable(QStringLiteral("block %1 pos %2 at %3").arg(b).arg(pos).arg(cell.left())));
            }
            for (int pos : {1, 2, 3, 5, 6, 9}) {
                // One column is trimmed from each side because the cells are rounded outwards, so
                // a neighbour's mark may touch the edge column.
                const QRect cell = cellOf(e, block, pos).adjusted(1, 0, -1, 0);
                QVERIFY2(countPixels(img, cell, isMarkPixel) == 0,
                         qPrintable(QStringLiteral("block %1 pos %2").arg(b).arg(pos)));
            }
        }
        // Line end of the first line, document end after the last.
        const QTextBlock first = e.document()->findBlockByNumber(leadingLines);
        // The block length includes the paragraph separator, so length() - 1 is the position just
        // after the last character.
        const QRect end = cellOf(e, first, first.length() - 1);
        // The line end has no character and so no width of its own. The search area is therefore
        // made from the line height, three pixels wider than it is high.
        QVERIFY(countPixels(img, QRect(end.left(), end.top(), 3 + end.height(), end.height()), isMarkPixel) > 0);
        const QTextBlock last = e.document()->lastBlock();
        const QRect docEnd = cellOf(e, last, 0);
        if (docEnd.left() >= 0)
            QVERIFY(countPixels(img, QRect(docEnd.left(), docEnd.top(), 3 + docEnd.height(), docEnd.height()), isMarkPixel) > 0);
    }

    void markSwitches_data()
    {
        QTest::addColumn<bool>("tabcr");
        QTest::addColumn<bool>("zenspc");
        QTest::addColumn<bool>("grepView");
        QTest::addColumn<int>("tabStyle");
        QTest::addColumn<bool>("tabMark");
        QTest::addColumn<bool>("spaceMark");
        QTest::addColumn<bool>("endMark");
        // The tab style rows only ask that something is painted in the tab's cell, not which shape
        // it has.
        QTest::newRow("all on") << true << true << false << 0 << true << true << true;
        QTest::newRow("angle tab") << true << true << false << 1 << true << true << true;
        QTest::newRow("two-stroke tab") << true << true << false << 2 << true << true << true;
        QTest::newRow("no full-width") << true << false << false << 0 << true << false << true;
        // With tabcr off no mark remains, even though zenspc is on. The grep view row, in
        // contrast, loses only the line end mark.
        QTest::newRow("full-width needs tabcr") << false << true << false << 0 << false << false << false;
        QTest::newRow("grep view") << true << true << true << 0 << true << true << false;
    }
    void markSwitches()
    {
        QFETCH(bool, tabcr);
        QFETCH(bool, zenspc);
        QFETCH(bool, grepView);
        QFETCH(int, tabStyle);
        QFETCH(bool, tabMark);
        QFETCH(bool, spaceMark);
        QFETCH(bool, endMark);
        AppSettings &s = AppSettings::instance();
        s.tabcr = tabcr;
        s.zenspc = zenspc;
        s.tabfont = tabStyle;
        ProbeEdit e;
        e.applyEditorStyle();
        e.setGrepView(grepView);
        e.resize(500, 200);
        e.setPlainText(QStringLiteral("\u3000a\tb\nc"));
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        const QImage img = e.viewport()->grab().toImage();
        const QTextBlock block = e.document()->firstBlock();
        // Comparing the two truth values checks both directions: a mark that should be absent
        // fails the test just like one that is missing. In this text the space is at 0, the tab at
        // 2 and the line end at 4.
        QCOMPARE(countPixels(img, cellOf(e, block, 0), isMarkPixel) > 0, spaceMark);
        QCOMPARE(countPixels(img, cellOf(e, block, 2), isMarkPixel) > 0, tabMark);
        const QRect end = cellOf(e, block, 4);
        QCOMPARE(countPixels(img, QRect(end.left(), end.top(), 3 + end.height(), end.height()), isMarkPixel) > 0, endMark);
    }

    void tabStopFollowsTabWidth_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("2") << 2;
        QTest::newRow("8") << 8;
        QTest::newRow("12") << 12;
    }
    // Restyling kept tab stops four spaces apart whatever the tab width was.
    void tabStopFollowsTabWidth()
    {
        QFETCH(int, columns);
        ProbeEdit e;
        // Set after the editor exists, so the value can arrive only through the restyling that
        // follows.
        AppSettings::instance().tabcolm = columns;
        e.applyEditorStyle();
        const qreal space = QFontMetricsF(e.font()).horizontalAdvance(QLatin1Char(' '));
        // Uses the fractional width of a space: 8 columns of 9.5 pixels must give 76, not a
        // multiple of a rounded width.
        QCOMPARE(e.tabStopDistance(), space * columns);
    }

    // The tab arrow came out at the text's full size: the painter's font
    // replaced the smaller one the mark had been laid out in.
    void tabArrowIsSmall()
    {
        ProbeEdit e;
        e.applyEditorStyle();
        e.resize(500, 200);
        e.setPlainText(QStringLiteral("\tx"));
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        const QImage img = e.viewport()->grab().toImage();
        const QRect cell = cellOf(e, e.document()->firstBlock(), 0);
        // These start values are crossed, so the first mark pixel sets both edges, and if none is
        // found the check after the loops fails.
        int left = img.width(), right = -1;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = qMax(0, cell.left()); x <= cell.right(); ++x)
                if (isMarkPixel(img.pixel(x, y))) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        QVERIFY(right >= left);
        const int full = QFontMetrics(e.font()).horizontalAdvance(QStringLiteral("→"));
        // Measures the painted width, both end columns included, against three quarters of the
        // full-size arrow in whole numbers: for 19 pixels the limit is 14, so at most 13 pass.
        QVERIFY2(right - left + 1 < full * 3 / 4, qPrintable(QStringLiteral("%1 of %2").arg(right - left + 1).arg(full)));
    }

    void caretLineUnderline()
    {
        AppSettings::instance().cursorback = true;
        ProbeEdit e;
        e.applyEditorStyle();
        e.resize(500, 200);
        e.setPlainText(QStringLiteral("one\ntwo\nthree"));
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // Each call grabs the viewport again, and grab() renders at once, so no event processing
        // is needed after the cursor has moved.
        auto underlineRows = [&e] {
            const QImage img = e.viewport()->grab().toImage();
            QList<int> rows;
            for (int y = 0; y < img.height(); ++y) {
                // Across the whole width, so it is no glyph.
                if (countPixels(img, QRect(0, y, img.width(), 1), isUnderlinePixel) == img.width())
                    rows << y;
            }
            return rows;
        };
        const QRect line1 = cellOf(e, e.document()->findBlockByNumber(1), 0);
        QTextCursor c(e.document()->findBlockByNumber(1));
        e.setTextCursor(c);
        // The list must hold exactly this one row. After the move below, the same comparison also
        // shows that the old line lost its underline.
        QCOMPARE(underlineRows(), QList<int>{line1.bottom()});
        c.movePosition(QTextCursor::Down);
        e.setTextCursor(c);
        const QRect line2 = cellOf(e, e.document()->findBlockByNumber(2), 0);
        QCOMPARE(underlineRows(), QList<int>{line2.bottom()});
    }
};

// Creates the application object that widgets need before it runs the tests. The moc output is
// included after it because the Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_MAIN(TestEditorPaint)
#include "tst_editorpaint.moc"
