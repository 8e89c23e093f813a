// Painting of the editor: marks over the text, caret-line underline, and
// the line-number gutter.
#include "editor/codeedit.h"
#include "editor/editormarks.h"
#include "editor/linenumberarea.h"
#include "settings/appsettings.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace {

const QString kTabArrow = QStringLiteral("→");
const QString kTabAngle = QStringLiteral(">");
const QString kTabStroke = QStringLiteral("-");
const QString kWideSpaceMark = QStringLiteral("□");
const QString kLineEndMark = QStringLiteral("↓");
const QString kDocumentEndMark = QStringLiteral("←");

// Never goes below 3 points: 10 less 2 gives 8, but 4 less 2 gives 3. A font sized in pixels
// reports a point size of -1 and comes back unchanged.
QFont smallerFont(const QFont &font, qreal points)
{
    QFont f = font;
    if (font.pointSizeF() > 0)
        f.setPointSizeF(qMax(3.0, font.pointSizeF() - points));
    return f;
}

// Mark glyphs laid out once per editor font; a paint draws dozens of them.
struct MarkGlyph
{
    QStaticText text;
    QFont font;
    qreal ascent = 0;
    qreal width = 0;
    // Layout and metrics are taken from the same font that draw() sets, so ascent and width fit
    // what is painted. Plain text format keeps QStaticText from guessing at rich text.
    void prepare(const QString &glyph, const QFont &glyphFont)
    {
        font = glyphFont;
        text.setText(glyph);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font);
        const QFontMetricsF m(font);
        ascent = m.ascent();
        width = m.horizontalAdvance(glyph);
    }
    // x, baseline: where QPainter::drawText would put it.
    void draw(QPainter &p, qreal x, qreal baseline) const
    {
        // Another font on the painter would lay the text out again, in it.
        if (p.font() != font)
            p.setFont(font);
        // drawStaticText() takes the top left corner, not the baseline, hence the ascent is
        // subtracted.
        p.drawStaticText(QPointF(x, baseline - ascent), text);
    }
};

struct MarkGlyphs
{
    QString fontKey;
    MarkGlyph tabArrow, tabAngle, tabStroke, wideSpace, lineEnd, documentEnd;
    qreal d = 0;
    // Lifts the small marks to the middle of the text's height.
    qreal raise2 = 0;
    qreal raise5 = 0;
};

// A single shared set, rebuilt when the font key differs from the last one. The returned reference
// is to that set, so a call with another font changes what earlier callers hold.
const MarkGlyphs &markGlyphs(const QFont &normal)
{
    static MarkGlyphs g;
    const QString key = normal.key();
    if (g.fontKey == key)
        return g;
    g.fontKey = key;
    const QFont small2 = smallerFont(normal, 2);
    const QFont small5 = smallerFont(normal, 5);
    g.tabArrow.prepare(kTabArrow, small5);
    g.tabAngle.prepare(kTabAngle, small5);
    g.tabStroke.prepare(kTabStroke, small2);
    g.wideSpace.prepare(kWideSpaceMark, normal);
    g.lineEnd.prepare(kLineEndMark, normal);
    g.documentEnd.prepare(kDocumentEndMark, small2);
    // A fifth of the line height in whole pixels, the length unit for the stroked tab mark: a
    // height of 18 gives 3.
    g.d = std::floor(QFontMetricsF(normal).height() / 5);
    // Half the difference in ascent: with 14 for the normal font and 10 for the small one, the
    // mark is lifted by 2.
    g.raise2 = (g.wideSpace.ascent - g.documentEnd.ascent) / 2;
    g.raise5 = (g.wideSpace.ascent - g.tabArrow.ascent) / 2;
    return g;
}

// The cell and baseline are relative to the block's layout; the painter adds the block's origin. A
// right edge left of x gives a width of 0, not a negative one.
EditorMark markAt(EditorMark::Kind kind, int pos, const QTextLine &line, qreal x, qreal right)
{
    return EditorMark{kind, pos, line.lineNumber(),
                      QRectF(x, line.y(), qMax<qreal>(0, right - x), line.height()),
                      line.y() + line.ascent()};
}

} // namespace

// Needs a block that has been laid out; without lines the list is empty. Tab and wide space marks
// come first in text order, then at most one end mark.
QVector<EditorMark> blockMarks(const QTextBlock &block, const EditorMarkOptions &options)
{
    QVector<EditorMark> marks;
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return marks;
    const QString text = block.text();
    if (options.tabs || options.wideSpaces) {
        for (int i = 0; i < text.size(); ++i) {
            const ushort u = text.at(i).unicode();
            EditorMark::Kind kind;
            if (u == '\t' && options.tabs)
                kind = EditorMark::Tab;
            else if (u == 0x3000 && options.wideSpaces)
                kind = EditorMark::WideSpace;
            else
                continue;
            // Positions come from the layout, which knows the glyphs it
            // placed; summing character widths drifts with fallback fonts,
            // kerning and surrogate pairs.
            const QTextLine line = layout->lineForTextPosition(i);
            if (!line.isValid())
                continue;
            marks.append(markAt(kind, i, line, line.cursorToX(i), line.cursorToX(i + 1)));
        }
    }
    // The test looks at the document's next block, hidden or not. The last block gets the
    // document-end mark in place of a line-end mark, never both.
    const bool last = !block.next().isValid();
    if (last ? options.documentEnd : options.lineEnd) {
        // In a wrapped block the end mark belongs on the last visual line. Its cell has no width,
        // as x is passed for both edges.
        const QTextLine line = layout->lineAt(layout->lineCount() - 1);
        const qreal x = line.cursorToX(text.size());
        marks.append(markAt(last ? EditorMark::DocumentEnd : EditorMark::LineEnd, text.size(), line, x, x));
    }
    return marks;
}

void CodeEdit::paintEvent(QPaintEvent *e)
{
    // The base class paints first, so that the marks and the underline lie over the text.
    QPlainTextEdit::paintEvent(e);

    const AppSettings &s = AppSettings::instance();
    EditorMarkOptions options;
    options.tabs = s.tabcr;
    options.wideSpaces = s.tabcr && s.zenspc;
    // In the grep view both end marks are off, while tab and wide space marks still follow the
    // settings.
    options.lineEnd = s.tabcr && !grepView;
    options.documentEnd = !grepView;
    const bool underline = s.cursorback && caretLineMarked;

    if (!options.tabs && !options.wideSpaces && !options.lineEnd && !options.documentEnd && !underline)
        return;
    QPainter painter(viewport());
    const MarkGlyphs &g = markGlyphs(font());
    const qreal d = g.d;
    const int tabStyle = s.tabfont;
    const QRect er = e->rect();
    const QTextCursor caret = textCursor();

    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF r = blockBoundingRect(block).translated(offset);
        // The block's own origin is kept before offset moves on. The move comes ahead of the skips
        // below, so a skipped block cannot shift the ones after it.
        const QPointF origin = offset;
        offset.ry() += r.height();
        if (!block.isVisible())
            continue;
        // Blocks are walked from top to bottom, so nothing after this one can touch the exposed
        // area.
        if (r.top() > er.bottom())
            break;
        if (r.bottom() < er.top())
            continue;

        // Set again for each block because the caret underline below changes the pen.
        painter.setPen(s.color_ctrlcolor);
        for (const EditorMark &m : blockMarks(block, options)) {
            const qreal x = origin.x() + m.cell.left();
            const qreal y = origin.y() + m.baseline;
            switch (m.kind) {
            case EditorMark::Tab:
                // A tab just before a stop is narrower than its mark; the
                // mark must not spill over the next character.
                painter.save();
                painter.setClipRect(QRectF(x, origin.y() + m.cell.top(), m.cell.width(), m.cell.height()),
                                    Qt::IntersectClip);
                // Style 2 builds the arrow from a stroke and a head: with d at 3 the stroke starts
                // at x + 2 and the head at x + 4, overlapping by a pixel at most in this spacing.
                if (tabStyle == 2) {
                    g.tabStroke.draw(painter, x + 2, y + d / 2 - g.raise2);
                    g.tabAngle.draw(painter, x + 2 + d - 1, y - g.raise5);
                } else {
                    // A cut arrow reads as an underscore; a narrow tab gets the
                    // narrow mark instead.
                    const bool arrow = tabStyle == 0 && m.cell.width() >= g.tabArrow.width + 2;
                    (arrow ? g.tabArrow : g.tabAngle).draw(painter, x + 2, y - g.raise5);
                }
                painter.restore();
                break;
            case EditorMark::WideSpace:
                // Centres the box in the cell: a glyph 12 wide in a cell of 16 starts 2 in.
                g.wideSpace.draw(painter, x + (m.cell.width() - g.wideSpace.width) / 2, y);
                break;
            case EditorMark::LineEnd:
                g.lineEnd.draw(painter, x + 2, y);
                break;
            case EditorMark::DocumentEnd:
                g.documentEnd.draw(painter, x + 2, y - g.raise2);
                break;
            }
        }

        if (underline && block == caret.block() && block.layout()) {
            const QTextLayout *layout = block.layout();
            // Only the visual line holding the caret is underlined, not the whole wrapped block.
            // If the layout finds no line for the position, the last one is used.
            QTextLine line = layout->lineForTextPosition(caret.positionInBlock());
            if (!line.isValid() && layout->lineCount() > 0)
                line = layout->lineAt(layout->lineCount() - 1);
            if (line.isValid()) {
                // The bottom pixel row of the line: a top of 20 and a height of 18 give 37.
                const int y = qRound(origin.y() + line.y() + line.height()) - 1;
                painter.setPen(s.color_cursorcolor);
                painter.drawLine(0, y, viewport()->width() - 1, y);
            }
        }
    }
}

// Sized for the larger of the last line's number and lineNumberHighest. With 120 lines and base 1
// the number is 120, so the loop counts three digits; 4 pixels of padding are added. Returns 0
// when numbers are switched off.
int CodeEdit::gutterWidth() const
{
    if (!AppSettings::instance().chk_linenumber)
        return 0;
    int digits = 1;
    for (int n = qMax(qMax(1, blockCount() + lineNumberBase - 1), lineNumberHighest); n >= 10; n /= 10)
        ++digits;
    return 4 + digits * fontMetrics().horizontalAdvance(QLatin1Char('9'));
}

void CodeEdit::setLineNumbering(int base, int highest)
{
    if (base == lineNumberBase && highest == lineNumberHighest)
        return;
    lineNumberBase = base;
    lineNumberHighest = highest;
    updateLineNumberAreaWidth(0);
    // The numbers can change while the width stays the same, in which case
    // updateLineNumberAreaWidth returns early, so the repaint is asked for here.
    lineNumberArea->update();
}

void CodeEdit::setCaretLineMarked(bool on)
{
    if (on == caretLineMarked)
        return;
    caretLineMarked = on;
    viewport()->update();
}

// The argument is ignored; the width is worked out afresh from gutterWidth().
void CodeEdit::updateLineNumberAreaWidth(int)
{
    const int width = gutterWidth();
    // Called for every append to the results view: the margins are set only
    // when the digit count changes, since each setting lays the view out.
    if (width == viewportMargins().left() && lineNumberArea->width() == width)
        return;
    setViewportMargins(width, 0, 0, 0);
    // The margin alone leaves the gutter at its old width until the next
    // resize: the tenth line's number would be cut.
    const QRect cr = contentsRect();
    lineNumberArea->setGeometry(QRect(cr.left(), cr.top(), width, cr.height()));
}

void CodeEdit::updateLineNumberArea(const QRect &rect, int dy)
{
    // A vertical scroll moves the gutter's pixels along with the text; otherwise just the strip
    // level with the changed rectangle is repainted.
    if (dy)
        lineNumberArea->scroll(0, dy);
    else
        lineNumberArea->update(0, rect.y(), lineNumberArea->width(), rect.height());
    // An update covering the whole viewport is also taken as the occasion to check the width
    // again.
    if (rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth(0);
}

void CodeEdit::paintLineNumbers(QPaintEvent *event)
{
    const AppSettings &s = AppSettings::instance();
    if (!s.chk_linenumber)
        return;
    QPainter painter(lineNumberArea);
    const QRect er = event->rect();
    painter.fillRect(er, s.color_lnumbackcolor);
    const QFont numberFont = smallerFont(font(), 1);
    painter.setFont(numberFont);
    painter.setPen(s.color_lnumforecolor);
    const QFontMetricsF metrics(numberFont);
    const qreal right = lineNumberArea->width() - 2;

    // Walks the blocks with the same offsets as paintEvent, which keeps each number level with its
    // line.
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF r = blockBoundingRect(block).translated(offset);
        offset.ry() += r.height();
        if (!block.isVisible())
            continue;
        if (r.top() > er.bottom())
            break;
        if (r.bottom() < er.top())
            continue;
        // On the text's baseline, though the number is a point smaller.
        const QTextLayout *layout = block.layout();
        // The first visual line sets the baseline, so a wrapped block is numbered once, at its
        // top. A block without lines falls back to the editor font's ascent.
        const qreal baseline = layout && layout->lineCount() > 0
            ? layout->lineAt(0).y() + layout->lineAt(0).ascent()
            : fontMetrics().ascent();
        // Block numbers start at 0 and count hidden blocks, so lines in the grep view keep their
        // numbers from the full text. Number 0 is drawn as a blank: with base 0 the first line
        // shows none.
        const int number = block.blockNumber() + lineNumberBase;
        const QString label = number == 0 ? QStringLiteral(" ") : QString::number(number);
        // Right aligned by measuring the label: with right at 38 and a label 14 wide, it starts at
        // 24.
        painter.drawText(QPointF(right - metrics.horizontalAdvance(label), r.top() + baseline), label);
    }
}
