// Box (rectangular) selection: the anchor corner is fixed, the moving corner
// stays right of and below it. Selecting and copying never edit the text;
// only a paste into shorter lines pads them with blanks.

#include "editor/codeedit.h"

#include "editor/boxclipboard.h"
#include "settings/appsettings.h"
#include "textops/textchange.h"

#include <QTextBlock>

namespace {

// Start and end index of the box's columns [left, right) on one line.
QPair<int, int> boxRange(const QString &text, int left, int right, int tab)
{
    int col = 1;
    const int start = CodeEdit::indexAtColumn(text, left, tab, &col);
    int end = start;
    // A character that begins before the right edge is taken whole, even if it reaches past that
    // edge: with left 2 and right 4, a line of two narrow characters and a wide one gives indexes
    // 1 to 3, the wide one filling columns 3 and 4. On a line that ends before left, start is
    // already the text's end and the range is empty.
    while (end < text.size() && col < right) {
        const int units = TextOps::unitsAt(text, end);
        for (int k = 0; k < units; ++k)
            col += CodeEdit::charWidth(text.at(end + k), col, tab);
        end += units;
    }
    return qMakePair(start, end);
}

} // namespace

CodeEdit::EditMode CodeEdit::editMode() const
{
    if (groupEditMode)
        return GroupEditMode;
    return boxSelectMode ? BoxSelectMode : NormalMode;
}

void CodeEdit::setEditModes(bool box, bool group)
{
    // Both flags change before the signal goes out, so a listener that asks editMode() gets the
    // new mode, and a direct switch from one mode to the other is reported once.
    const EditMode before = editMode();
    boxSelectMode = box;
    groupEditMode = group;
    const EditMode after = editMode();
    if (after != before)
        emit editModeChanged(after, before);
}

void CodeEdit::setBoxSelectMode(bool on)
{
    if (on && groupEditMode)
        return;
    if (on) {
        const QTextCursor cur = textCursor();
        // Both corners start on the caret's cell, so the box has no extent until a key moves the
        // second one.
        boxAnchorLine = boxCursorLine = cur.blockNumber();
        boxAnchorColumn = boxCursorColumn = columnOfCaret();
        // The box replaces any selection.
        if (cur.hasSelection()) {
            QTextCursor plain = cur;
            plain.clearSelection();
            setTextCursor(plain);
        }
    } else {
        boxAnchorLine = boxCursorLine = boxAnchorColumn = boxCursorColumn = 0;
    }
    setEditModes(on, false);
    if (on)
        renderBox();
    else
        slotCursorPositionChanged();
}

QPair<int, int> CodeEdit::shownLines() const
{
    // A few lines beyond each edge, so that a one-line scroll finds them drawn.
    const int margin = 3;
    QTextBlock block = firstVisibleBlock();
    // Without a visible block the end is -1, which no block number can meet, so the highlight
    // loops draw nothing.
    if (!block.isValid())
        return qMakePair(0, -1);
    const int first = block.blockNumber();
    const qreal bottom = viewport()->height();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    int last = first;
    while (block.isValid() && top <= bottom) {
        if (block.isVisible())
            last = block.blockNumber();
        top += blockBoundingRect(block).height();
        block = block.next();
    }
    return qMakePair(qMax(0, first - margin), last + margin);
}

void CodeEdit::renderBox()
{
    QList<QTextEdit::ExtraSelection> extras;
    const int tab = AppSettings::instance().tabcolm;
    const QColor color = AppSettings::instance().color_boxcolor;
    // Lines off screen get no highlight, so it has to be built again after the view scrolls as
    // well as after a corner moves.
    const QPair<int, int> shown = shownLines();
    const int last = qMin(boxCursorLine, shown.second);
    for (QTextBlock block = document()->findBlockByNumber(qMax(boxAnchorLine, shown.first));
         block.isValid() && block.blockNumber() <= last; block = block.next()) {
        if (grepView && !block.isVisible())
            continue;
        const QPair<int, int> range = boxRange(block.text(), boxAnchorColumn, boxCursorColumn, tab);
        if (range.first == range.second)
            continue;
        QTextEdit::ExtraSelection sel;
        sel.format.setBackground(color);
        sel.cursor = QTextCursor(block);
        sel.cursor.setPosition(block.position() + range.first);
        sel.cursor.setPosition(block.position() + range.second, QTextCursor::KeepAnchor);
        extras << sel;
    }
    setExtraSelections(extras);
}

bool CodeEdit::boxCopy(bool cut)
{
    if (cut && isReadOnly())
        return false;
    setExtraSelections({});
    const int tab = AppSettings::instance().tabcolm;
    QStringList rows;
    QTextCursor edit(document());
    if (cut)
        edit.beginEditBlock();
    for (QTextBlock block = document()->findBlockByNumber(boxAnchorLine);
         block.isValid() && block.blockNumber() <= boxCursorLine; block = block.next()) {
        if (grepView && !block.isVisible())
            continue;
        const QString text = block.text();
        const QPair<int, int> range = boxRange(text, boxAnchorColumn, boxCursorColumn, tab);
        // A line too short for the box still adds an empty row, which keeps the later rows on
        // their own lines when they are pasted.
        rows << text.mid(range.first, range.second - range.first);
        if (cut && range.second > range.first) {
            // The removal stays within one line, so the block numbers that end the loop still hold
            // after it.
            edit.setPosition(block.position() + range.first);
            edit.setPosition(block.position() + range.second, QTextCursor::KeepAnchor);
            edit.removeSelectedText();
        }
    }
    if (cut)
        edit.endEditBlock();
    // boxPaste() inserts the rows from this store and asks BoxClipboard just whether they are
    // still current.
    boxClipboardRows() = rows;
    BoxClipboard::put(rows);

    QTextCursor caret(document()->findBlockByNumber(boxAnchorLine));
    moveToColumn(caret, boxAnchorColumn, true);
    setTextCursor(caret);
    return true;
}

bool CodeEdit::boxPaste()
{
    QStringList &rows = boxClipboardRows();
    if (rows.isEmpty())
        return false;
    if (!BoxClipboard::read(nullptr)) {
        // Someone copied since, here or in another program: the rows are stale.
        rows.clear();
        return false;
    }
    if (isReadOnly())
        return true;
    // A display column rather than an index lines the rows up even where tabs or wide characters
    // stand before them.
    const int column = columnOfCaret();
    const int caretPos = textCursor().position();
    QTextCursor cur = textCursor();
    cur.clearSelection();
    cur.beginEditBlock();
    for (int i = 0; i < rows.size(); ++i) {
        // Rows that run past the document's last line get new lines: three rows pasted on the last
        // line append two.
        if (i > 0 && !cur.movePosition(QTextCursor::NextBlock)) {
            cur.movePosition(QTextCursor::End);
            cur.insertBlock();
        }
        moveToColumn(cur, column, false);
        cur.insertText(rows.at(i));
    }
    cur.endEditBlock();
    QTextCursor back(document());
    // The first row went in at this position, so it still marks the spot where the paste began.
    back.setPosition(caretPos);
    setTextCursor(back);
    return true;
}
