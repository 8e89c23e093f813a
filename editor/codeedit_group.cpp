// Group edit: one column of many lines edited at once. The group is kept as
// a range of lines; typing, deleting and pasting act on every line of it at
// the caret's display column, as one undo step.

#include "editor/codeedit.h"

#include "editor/charclass.h"
#include "settings/appsettings.h"
#include "textops/textchange.h"

#include <QTextBlock>

void CodeEdit::setGroupEditMode(bool on)
{
    groupStartLine = groupEndLine = 0;
    setEditModes(false, on);
    if (!on)
        setExtraSelections({});
}

void CodeEdit::toggleGroupEdit()
{
    // The window hears of the new mode once the group stands, after the
    // busy feedback of deriving it.
    const EditMode before = editMode();
    if (!isReadOnly()) {
        groupStartLine = groupEndLine = 0;
        groupEditMode = !groupEditMode;
        boxSelectMode = false;
        if (!groupEditMode)
            setExtraSelections({});
    }
    if (groupEditMode) {
        groupColumns.clear();
        deriveGroupRange();
        applyGroupHighlight();
    } else {
        slotCursorPositionChanged();
    }
    if (editMode() != before)
        emit editModeChanged(editMode(), before);
}

void CodeEdit::deriveGroupRange()
{
    QTextCursor cur = textCursor();
    if (cur.hasSelection()) {
        groupStartLine = document()->findBlock(cur.selectionStart()).blockNumber();
        groupEndLine = document()->findBlock(cur.selectionEnd()).blockNumber();
        cur.setPosition(cur.selectionStart());
        setTextCursor(cur);
        return;
    }
    beginBusy();
    const int tab = AppSettings::instance().tabcolm;
    const QTextBlock first = cur.block();
    groupStartLine = groupEndLine = first.blockNumber();
    const QString firstText = first.text();
    const int at = cur.positionInBlock();
    const int column = columnOfCaret();
    if (at < firstText.size() || first.next().isValid()) {
        // A caret at a line end compares with the line break.
        const QChar f = at < firstText.size() ? firstText.at(at) : QChar(QChar::ParagraphSeparator);
        const bool fAscii = f.unicode() >= 0x20 && f.unicode() <= 0x7A;
        for (QTextBlock block = first.next(); block.isValid(); block = block.next()) {
            if (grepView && !block.isVisible())
                continue;
            const QString text = block.text();
            int reached = 1;
            const int i = indexAtColumn(text, column, tab, &reached);
            if (reached < column)
                break;
            if (i >= text.size()) {
                groupEndLine = block.blockNumber();
                break;
            }
            const QChar n = text.at(i);
            const bool nAscii = n.unicode() >= 0x20 && n.unicode() <= 0x7A;
            const bool fits = (!fAscii || nAscii)
                && ((n == QLatin1Char('\t')) == (f == QLatin1Char('\t')))
                && ((n == QLatin1Char(' ')) == (f == QLatin1Char(' ')));
            if (!fits)
                break;
            groupEndLine = block.blockNumber();
        }
    }
    endBusy();
}

void CodeEdit::applyGroupHighlight()
{
    if (!groupEditMode)
        return;
    // Every group change ends here with the caret at the group's column:
    // what undo and redo return to (see keepGroupAfterUndo()).
    groupColumns.insert(document()->availableUndoSteps(), columnOfCaret());
    QList<QTextEdit::ExtraSelection> extras;
    const QColor color = AppSettings::instance().color_colscolor;
    // Only the lines on screen: each extra selection costs a layout, and a
    // scroll draws the highlight again.
    const QPair<int, int> shown = shownLines();
    const int last = qMin(groupEndLine, shown.second);
    for (QTextBlock block = document()->findBlockByNumber(qMax(groupStartLine, shown.first));
         block.isValid() && block.blockNumber() <= last; block = block.next()) {
        if (grepView && !block.isVisible())
            continue;
        QTextEdit::ExtraSelection sel;
        sel.format.setBackground(color);
        sel.format.setProperty(QTextFormat::FullWidthSelection, true);
        sel.cursor = QTextCursor(block);
        extras << sel;
    }
    setExtraSelections(extras);
}

void CodeEdit::refreshGroupHighlight()
{
    applyGroupHighlight();
}

int CodeEdit::groupColumnAfterUndo(int column) const
{
    // The group's column when the document last stood at this undo step.
    // Undo used to keep the column of the change it took back, so the next
    // group key acted a column off.
    const auto known = groupColumns.constFind(document()->availableUndoSteps());
    if (known != groupColumns.constEnd())
        return known.value();
    // Redo leaves the caret after the change it made; inside the group that
    // is the column the group was typed at.
    const int line = textCursor().blockNumber();
    return line >= groupStartLine && line <= groupEndLine ? columnOfCaret() : column;
}

void CodeEdit::keepGroupAfterUndo(int column)
{
    // The group's lines stay what they were; the caret returns to its first
    // line at the column it had.
    const int last = document()->blockCount() - 1;
    groupStartLine = qBound(0, groupStartLine, last);
    groupEndLine = qBound(groupStartLine, groupEndLine, last);
    QTextCursor cur(document()->findBlockByNumber(groupStartLine));
    moveToColumn(cur, column, true);
    setTextCursor(cur);
    applyGroupHighlight();
}

void CodeEdit::showGroupLastLine()
{
    QString text = document()->findBlockByNumber(groupEndLine).text().left(40);
    const int lf = text.indexOf(QLatin1Char('\n'));
    if (lf >= 0)
        text.truncate(lf);
    showStatus(text, 5000);
}

void CodeEdit::groupType(GroupEdit what, const QString &typed)
{
    if (!groupEditMode || isReadOnly())
        return;
    const AppSettings &s = AppSettings::instance();
    const int tab = s.tabcolm;
    const int column = columnOfCaret();
    const QTextCursor caret = textCursor();
    const int caretLine = caret.blockNumber();
    int caretIndex = caret.positionInBlock();
    const bool overwrite = overwriteMode();

    // The new text of every line, built as strings first.
    struct LineEdit {
        QTextBlock block;
        QString text;
    };
    QVector<LineEdit> edits;
    beginBusy();
    for (QTextBlock block = caret.block(); block.isValid() && block.blockNumber() <= groupEndLine;
         block = block.next()) {
        if (abortRequested)
            break;
        if (grepView && !block.isVisible())
            continue;
        QString text = block.text();
        int reached = 1;
        const bool onCaretLine = block.blockNumber() == caretLine;
        int i = onCaretLine ? caret.positionInBlock() : indexAtColumn(text, column, tab, &reached);
        if (!onCaretLine && i >= text.size() && reached < column) {
            // Shorter than the column.
            if (s.chk_emptyline || what != GroupInsert)
                continue;
            text += QString(column - reached, QLatin1Char(' '));
            i = text.size();
        } else if (!onCaretLine && s.chk_emptyline && i >= text.size() && what == GroupBackspace
                   && !grepView) {
            // A line that ends at the column only receives typed text.
            continue;
        }
        int from = i;
        int to = i;
        QString insert;
        switch (what) {
        case GroupInsert:
            insert = typed;
            if (overwrite && i < text.size()) {
                // One character replaced per character typed.
                for (int k = 0; k < typed.size() && to < text.size(); ++k) {
                    if (typed.at(k).isLowSurrogate())
                        continue;
                    to += TextOps::unitsAt(text, to);
                }
            }
            break;
        case GroupBackspace:
            if (i > 0)
                from = i - TextOps::unitsBefore(text, i);
            break;
        case GroupDelete:
            if (i < text.size())
                to = i + TextOps::unitsAt(text, i);
            break;
        case GroupWordBack:
        case GroupWordForward: {
            const QPair<int, int> run = wordSpan(text, i, what == GroupWordForward);
            from = run.first;
            to = run.second;
            break;
        }
        }
        text.replace(from, to - from, insert);
        if (onCaretLine)
            caretIndex = what == GroupInsert ? from + insert.size() : from;
        if (text != block.text())
            edits.append({block, text});
    }
    if (edits.isEmpty()) {
        endBusy();
        return;
    }

    // Every live cursor is moved on every edit: the highlight's one cursor per
    // line would make a group of n lines cost n * n. It is drawn again after
    // the key.
    setExtraSelections({});
    QTextCursor edit(document());
    edit.beginEditBlock();
    if (grepView) {
        // Hidden lines keep their text and their hidden state: each shown
        // line is replaced on its own.
        for (const LineEdit &e : edits) {
            edit.setPosition(e.block.position());
            edit.setPosition(e.block.position() + e.block.length() - 1, QTextCursor::KeepAnchor);
            edit.insertText(e.text);
        }
    } else {
        // One replacement from the first changed line to the last: a change
        // per line costs the layout far more on a long group.
        QStringList lines;
        int next = 0;
        for (QTextBlock b = edits.first().block; b.isValid(); b = b.next()) {
            if (next < edits.size() && edits.at(next).block == b)
                lines << edits.at(next++).text;
            else
                lines << b.text();
            if (b == edits.last().block)
                break;
        }
        const QTextBlock last = edits.last().block;
        edit.setPosition(edits.first().block.position());
        edit.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        edit.insertText(lines.join(QLatin1Char('\n')));
    }
    edit.endEditBlock();
    endBusy();
    QTextCursor back(document()->findBlockByNumber(caretLine));
    back.setPosition(back.block().position() + qMin(caretIndex, back.block().length() - 1));
    setTextCursor(back);
}
