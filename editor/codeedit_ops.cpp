// The editor's side of the editing operations and conversions: the text
// work is done by the functions in textops/, the editor applies the result
// as one undo step and places the caret.
#include "editor/codeedit.h"

#include "settings/appsettings.h"
#include "textops/charconvert.h"
#include "textops/groupops.h"
#include "textops/lineops.h"

#include <QTextBlock>

namespace {

QString replacedMessage(int count)
{
    return QStringLiteral("%1 置換しました").arg(count);
}

} // namespace

// Joins the blocks with one '\n' between them, so an offset in the string equals the document
// position of the same character: blocks "ab" and "c" give "ab\nc", with 'c' at 3 in both. The
// callers pass caret and selection positions along with this text, and applyEditResult uses the
// returned offsets as positions, so the mapping must stay one to one.
QString CodeEdit::documentText() const
{
    QString text;
    text.reserve(document()->characterCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            text += QLatin1Char('\n');
        text += block.text();
    }
    return text;
}

// Returns true only when text was changed. A read-only editor is left alone, caret included; a
// result without changes still places the selection.
bool CodeEdit::applyEditResult(const TextOps::EditResult &result)
{
    if (isReadOnly())
        return false;
    QTextCursor cur(document());
    if (!result.changes.isEmpty()) {
        cur.beginEditBlock();
        // One edit per change, from the last: lines outside every change keep
        // their block (hidden state in the grep view, highlighter state), and
        // a change within a line never rebuilds the line.
        for (int i = result.changes.size() - 1; i >= 0; --i) {
            // Starts refer to the text before the edit, so going backwards keeps the earlier ones
            // valid: inserting 3 characters at 2 first would push a change meant for 10 to 13.
            // This relies on the list being in ascending order without overlaps.
            const TextOps::TextChange &c = result.changes.at(i);
            cur.setPosition(c.start);
            // The removed range becomes the selection, which insertText replaces; with removed at
            // 0 it is a plain insertion, with an empty text a plain deletion.
            cur.setPosition(c.start + c.removed, QTextCursor::KeepAnchor);
            cur.insertText(c.inserted);
        }
        cur.endEditBlock();
    }
    // characterCount() includes the closing separator of the last block, so the last valid
    // position is one less; an empty document gives 0. Read after the edits, since anchor and
    // caret are clamped to the new text.
    const int last = document()->characterCount() - 1;
    cur.setPosition(qBound(0, result.anchor, last));
    cur.setPosition(qBound(0, result.caret, last), QTextCursor::KeepAnchor);
    // Makes later caret movement skip hidden blocks, which the grep view leaves in the document.
    cur.setVisualNavigation(true);
    setTextCursor(cur);
    return !result.changes.isEmpty();
}

void CodeEdit::showGrepView(const QString &text)
{
    setGroupEditMode(false);
    beginBusy();
    const TextOps::LineFilter filter = TextOps::filterLines(documentText(), buildFindRegExp(text));
    int i = 0;
    // The index counts hidden blocks too, so it matches the line index in the filtered text. A
    // line without a flag stays visible.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next(), ++i)
        block.setVisible(filter.visible.value(i, true));
    // setVisible() only flags the block; marking the contents dirty makes the layout take up the
    // new visibility.
    document()->markContentsDirty(0, document()->characterCount());
    // From here on groupRangeForOps passes line visibility along and paintEvent leaves out the
    // line-end and document-end marks.
    grepView = true;
    QTextCursor cur(document());
    cur.setPosition(filter.firstShownPosition);
    setTextCursor(cur);
    endBusy();
    ensureCursorVisible();
    emit cursorPositionChanged();
}

void CodeEdit::ungrep()
{
    setGroupEditMode(false);
    // Kept and put back below, so that leaving the view does not alter whether the document counts
    // as modified.
    const bool modified = document()->isModified();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        block.setVisible(true);
    document()->markContentsDirty(0, document()->characterCount());
    grepView = false;
    document()->setModified(modified);
    viewport()->update();
    ensureCursorVisible();
    // The caret has not been moved here, so the signal has to be sent by hand for its listeners to
    // run.
    emit cursorPositionChanged();
}

void CodeEdit::setGroupRange(int start, int end)
{
    groupStartLine = document()->findBlock(start).blockNumber();
    groupEndLine = qMax(groupStartLine, document()->findBlock(end).blockNumber());
}

// length() counts the block separator, so one is taken off to land behind the last character: a
// block at 10 holding 5 characters has length 6 and ends at 15.
int CodeEdit::groupRangeEnd() const
{
    const QTextBlock last = document()->findBlockByNumber(groupEndLine);
    return last.position() + last.length() - 1;
}

TextOps::GroupRange CodeEdit::groupRangeForOps() const
{
    const AppSettings &s = AppSettings::instance();
    TextOps::GroupRange g;
    g.caret = textCursor().position();
    g.groupEnd = groupRangeEnd();
    g.tab = s.tabcolm;
    g.emptyLine = s.chk_emptyline;
    // One flag per block, hidden ones included, so the index is the line number. Outside the grep
    // view the list stays empty.
    if (grepView) {
        g.visible.reserve(blockCount());
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            g.visible.append(block.isVisible());
    }
    return g;
}

void CodeEdit::applyGroupResult(const TextOps::EditResult &result)
{
    beginBusy();
    // groupEnd is a position in the changed text, so it is turned into a line only after the edits
    // are in. When nothing was applied the old end line still holds.
    if (applyEditResult(result))
        groupEndLine = document()->findBlock(result.groupEnd).blockNumber();
    endBusy();
    refreshGroupHighlight();
    ensureCursorVisible();
}

void CodeEdit::groupInsertText(const QString &text)
{
    if (!groupEditMode || isReadOnly())
        return;
    // Text and range are both read before the document changes, so their positions agree. The
    // other group operations follow the same pattern.
    applyGroupResult(TextOps::groupInsertText(documentText(), groupRangeForOps(), text));
}

void CodeEdit::groupInsertNumbers(qint64 start, qint64 step, int digits, bool zeroSuppress)
{
    if (!groupEditMode || isReadOnly())
        return;
    applyGroupResult(TextOps::groupInsertNumbers(documentText(), groupRangeForOps(), start, step, digits,
                                                 zeroSuppress));
}

void CodeEdit::groupDeleteWord(bool next)
{
    if (!groupEditMode || isReadOnly())
        return;
    applyGroupResult(TextOps::groupDeleteWord(documentText(), groupRangeForOps(), next));
}

void CodeEdit::groupDeleteToLineEdge(bool toEnd)
{
    if (!groupEditMode || isReadOnly())
        return;
    applyGroupResult(TextOps::groupDeleteToLineEdge(documentText(), groupRangeForOps(), toEnd));
}

void CodeEdit::groupAlignColumn(const QString &text, bool repeat)
{
    if (!groupEditMode || isReadOnly())
        return;
    applyGroupResult(TextOps::groupAlignColumn(documentText(), groupRangeForOps(), text, repeat));
}

void CodeEdit::groupAppendAtLineEnd(const QString &text)
{
    if (!groupEditMode || isReadOnly())
        return;
    applyGroupResult(TextOps::groupAppendAtLineEnd(documentText(), groupRangeForOps(), text));
}

// Mode 1 copies the caret's line, any other value deletes it. Refused in group and box selection
// modes.
void CodeEdit::lineOperation(int mode)
{
    if (isReadOnly() || groupEditMode || boxSelectMode)
        return;
    const QString text = documentText();
    const int caret = textCursor().position();
    beginBusy();
    applyEditResult(mode == 1 ? TextOps::copyLine(text, caret) : TextOps::deleteLine(text, caret));
    endBusy();
    // Called directly so that it runs even when the edit leaves the caret at the same position.
    slotCursorPositionChanged();
}

QString CodeEdit::keywordAtCaret() const
{
    const QTextCursor cur = textCursor();
    // Only the caret's block is searched, so the position passed is the one within the block, not
    // within the document.
    return TextOps::keywordAt(cur.block().text(), cur.positionInBlock()).text;
}

void CodeEdit::convertCharacters(int mode)
{
    // The range is checked before the cast to Conversion, which would accept any int.
    if (isReadOnly() || mode < 0 || mode > 7)
        return;
    const QString text = documentText();
    const QTextCursor cur = textCursor();
    applyEditResult(TextOps::convertSelection(text, cur.anchor(), cur.position(), TextOps::Conversion(mode)));
}

void CodeEdit::convertTabToSpace()
{
    if (isReadOnly())
        return;
    const QString text = documentText();
    // The text is rewritten in place: neither the system clipboard nor the
    // box clipboard is touched.
    beginBusy();
    applyEditResult(TextOps::tabsToSpaces(text, textCursor().position(), AppSettings::instance().tabcolm));
    endBusy();
    ensureCursorVisible();
}

void CodeEdit::convertSpaceToTab()
{
    if (isReadOnly())
        return;
    const QString text = documentText();
    beginBusy();
    applyEditResult(TextOps::spacesToTabs(text, textCursor().position(), AppSettings::instance().tabcolm));
    endBusy();
    ensureCursorVisible();
}

void CodeEdit::regexp_replace(const QString &before, const QString &after, bool chk_case)
{
    if (isReadOnly())
        return;
    const QString text = documentText();
    beginBusy();
    // The result is kept because its count feeds the status message, which is shown for zero
    // replacements too.
    const TextOps::EditResult result = TextOps::regexpReplace(text, textCursor().position(), before, after, chk_case);
    applyEditResult(result);
    endBusy();
    showStatus(replacedMessage(result.count), 2000);
    ensureCursorVisible();
}
