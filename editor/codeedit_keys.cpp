// Keyboard behaviour of the editor: three modes (normal, box selection,
// group edit), each a table from key to command over one set of commands.
// keyPressEvent only looks the key up and runs the command; a command that
// does not apply (no selection, read-only, ...) lets the lookup go on.

#include "editor/codeedit.h"

#include "editor/boxclipboard.h"
#include "editor/charclass.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>

namespace {

// The tables map keys to these values and runKeyCommand() carries them out. The enum is local to
// this file, which is why the member functions in the header take a command as a plain int.
enum Command {
    CmdUndo, CmdRedo, CmdCopy, CmdPaste, CmdCut, CmdSelectAll,
    CmdWordRight, CmdWordLeft, CmdToggleComment, CmdIndent, CmdUnindent, CmdDeleteLines,
    CmdOpenLine, CmdNewLine, CmdNewLineAbove, CmdOverwrite, CmdBracketJump, CmdCompletion, CmdGroupToggle,
    CmdBoxLeft, CmdBoxRight, CmdBoxWordLeft, CmdBoxWordRight, CmdBoxUp, CmdBoxDown,
    CmdBoxCopy, CmdBoxCut, CmdBoxEnd,
    CmdGroupAbort, CmdLineStart, CmdLineEnd, CmdGroupLeft, CmdGroupRight, CmdGroupUp, CmdGroupDown,
    CmdGroupPaste, CmdGroupBackspace, CmdGroupDelete, CmdGroupWordBack, CmdGroupWordForward,
    CmdGroupTab, CmdNothing
};

// No combination of the modifier bits that findBinding() keeps equals -1, so this value cannot be
// mistaken for a real set of modifiers.
const int AnyModifiers = -1;
const int Ctrl = Qt::ControlModifier;
const int Shift = Qt::ShiftModifier;

// One row of a key table. When standard is set, key and modifiers are ignored and the platform's
// own shortcuts for that action decide.
struct KeyBinding {
    QKeySequence::StandardKey standard;   // UnknownKey: match key and modifiers
    int key;
    int modifiers;
    Command command;
};

#define STD(seq, cmd) {QKeySequence::seq, 0, 0, cmd}
#define KEY(k, mods, cmd) {QKeySequence::UnknownKey, Qt::k, mods, cmd}

// The order of rows counts, because a key may have several and keyPressEvent() tries them from the
// top until one applies. Plain Return meets CmdOpenLine first, which declines unless the editor is
// an entry view, and then CmdNewLine.
const KeyBinding kNormalKeys[] = {
    STD(Undo, CmdUndo), STD(Redo, CmdRedo), STD(Copy, CmdCopy), STD(Paste, CmdPaste),
    STD(Cut, CmdCut), STD(SelectAll, CmdSelectAll),
    STD(MoveToNextWord, CmdWordRight), STD(MoveToPreviousWord, CmdWordLeft),
    KEY(Key_Slash, Ctrl, CmdToggleComment),
    KEY(Key_Tab, 0, CmdIndent), KEY(Key_Backtab, Shift, CmdUnindent), KEY(Key_Backtab, 0, CmdUnindent),
    KEY(Key_Delete, 0, CmdDeleteLines),
    KEY(Key_Return, AnyModifiers, CmdOpenLine), KEY(Key_Enter, AnyModifiers, CmdOpenLine),
    KEY(Key_Return, 0, CmdNewLine), KEY(Key_Enter, 0, CmdNewLine),
    KEY(Key_Return, Shift, CmdNewLineAbove), KEY(Key_Enter, Shift, CmdNewLineAbove),
    KEY(Key_Insert, 0, CmdOverwrite),
    KEY(Key_BracketLeft, Ctrl, CmdBracketJump), KEY(Key_BracketRight, Ctrl, CmdBracketJump),
    KEY(Key_E, Ctrl, CmdCompletion), KEY(Key_Tab, Ctrl, CmdCompletion), KEY(Key_Space, Ctrl, CmdCompletion),
    KEY(Key_F1, 0, CmdGroupToggle),
};

// Keys not in this table do nothing while a box is selected.
const KeyBinding kBoxKeys[] = {
    KEY(Key_Left, 0, CmdBoxLeft), KEY(Key_Left, Ctrl, CmdBoxWordLeft),
    KEY(Key_Right, 0, CmdBoxRight), KEY(Key_Right, Ctrl, CmdBoxWordRight),
    KEY(Key_Up, 0, CmdBoxUp), KEY(Key_Down, 0, CmdBoxDown),
    KEY(Key_C, Ctrl, CmdBoxCopy), KEY(Key_X, Ctrl, CmdBoxCut), KEY(Key_B, Ctrl, CmdBoxEnd),
};

// Keys not in this table are typed into the group when they carry printable
// text and ignored otherwise, so the caret stays on the group's first line.
const KeyBinding kGroupKeys[] = {
    KEY(Key_Escape, AnyModifiers, CmdGroupAbort), KEY(Key_Insert, 0, CmdOverwrite),
    KEY(Key_Home, AnyModifiers, CmdLineStart), KEY(Key_End, AnyModifiers, CmdLineEnd),
    KEY(Key_Left, 0, CmdGroupLeft), KEY(Key_Left, Ctrl, CmdGroupLeft),
    KEY(Key_Right, 0, CmdGroupRight), KEY(Key_Right, Ctrl, CmdGroupRight),
    KEY(Key_Up, AnyModifiers, CmdGroupUp), KEY(Key_Down, AnyModifiers, CmdGroupDown),
    KEY(Key_Return, AnyModifiers, CmdNothing), KEY(Key_Enter, AnyModifiers, CmdNothing),
    // Editing commands, never control characters typed into every line.
    STD(Undo, CmdUndo), STD(Redo, CmdRedo), KEY(Key_Y, Ctrl, CmdRedo),
    STD(Paste, CmdGroupPaste), STD(Cut, CmdNothing), STD(Copy, CmdNothing), STD(SelectAll, CmdNothing),
    KEY(Key_Backspace, Ctrl, CmdGroupWordBack), KEY(Key_Delete, Ctrl, CmdGroupWordForward),
    KEY(Key_Backspace, 0, CmdGroupBackspace), KEY(Key_Backspace, Shift, CmdGroupBackspace),
    KEY(Key_Delete, 0, CmdGroupDelete), KEY(Key_Tab, 0, CmdGroupTab),
    KEY(Key_F1, 0, CmdGroupToggle),
};

#undef STD
#undef KEY

// Returns the first row that fits the key, or null. Passing the previous match as after continues
// the search behind it; without that the loop in keyPressEvent() would get the same declined row
// again and again.
template <size_t N>
const KeyBinding *findBinding(const KeyBinding (&table)[N], QKeyEvent *e, const KeyBinding *after = nullptr)
{
    // Other modifier bits are masked out, above all the keypad bit, so that Enter on the keypad
    // matches a row that asks for no modifiers.
    const int mods = int(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
                                           | Qt::MetaModifier));
    for (const KeyBinding *b = after ? after + 1 : table; b != table + N; ++b) {
        if (b->standard != QKeySequence::UnknownKey) {
            if (e->matches(b->standard))
                return b;
        } else if (b->key == e->key() && (b->modifiers == AnyModifiers || b->modifiers == mods)) {
            return b;
        }
    }
    return nullptr;
}

// The part of a text that can be typed into every line of a group: up to the
// first line break, without control characters.
QString typableText(const QString &text)
{
    // A line break in typed text would split the lines that groupType() joins and writes back, so
    // the copy stops at the first one. "ab", a tab, "c", a line break and "de" give "ab", the tab
    // and "c".
    QString out;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::LineSeparator
            || ch == QChar::ParagraphSeparator)
            break;
        // Tab lies below 0x20 and needs the second branch to get through; other control characters
        // and 0x7F are dropped.
        if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F)
            out += ch;
        else if (ch == QLatin1Char('\t'))
            out += ch;
    }
    return out;
}

bool isBlank(QChar ch)
{
    // U+3000 is the ideographic space, so an indent made of wide blanks is carried over by
    // autoIndent() too.
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QChar(0x3000);
}

} // namespace

// The span is worked out on the text of the cursor's block alone, and its index is then turned
// back into a document position. With KeepAnchor as mode the move extends the selection instead of
// dropping it.
void CodeEdit::wordRight(QTextCursor &cursor, QTextCursor::MoveMode mode)
{
    const QTextBlock block = cursor.block();
    const QPair<int, int> span = wordSpan(block.text(), cursor.positionInBlock(), true);
    cursor.setPosition(block.position() + span.second, mode);
}

void CodeEdit::wordLeft(QTextCursor &cursor, QTextCursor::MoveMode mode)
{
    const QTextBlock block = cursor.block();
    const QPair<int, int> span = wordSpan(block.text(), cursor.positionInBlock(), false);
    cursor.setPosition(block.position() + span.first, mode);
}

// Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the key
// arrive as an ordinary key press, which keyPressEvent() then looks up in the table of the current
// mode.
bool CodeEdit::event(QEvent *e)
{
    // Window shortcuts (copy, paste, select all, ...) must not take the keys
    // that the box and group tables give their own meaning.
    if (e->type() == QEvent::ShortcutOverride && (groupEditMode || boxSelectMode)) {
        auto *ke = static_cast<QKeyEvent *>(e);
        const KeyBinding *b = groupEditMode ? findBinding(kGroupKeys, ke) : findBinding(kBoxKeys, ke);
        // Plain characters are claimed as well, so a shortcut on a bare letter cannot take what is
        // being typed into the group.
        const bool typed = groupEditMode && !typableText(ke->text()).isEmpty()
            && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // The toggle key is left out on purpose of the claim: it goes to the base class, and a
        // window shortcut on the same key may still handle it.
        if ((b && b->command != CmdGroupToggle) || typed) {
            e->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

void CodeEdit::keyPressEvent(QKeyEvent *e)
{
    // In group edit no key reaches the base class, whose typing would change the caret's line
    // alone. The result of the command is ignored for the same reason: the key counts as handled
    // even if nothing happened.
    if (groupEditMode) {
        const KeyBinding *b = findBinding(kGroupKeys, e);
        if (b) {
            runKeyCommand(b->command, e);
        } else {
            const QString text = typableText(e->text());
            // Ctrl and Alt combinations carry control characters or menu
            // letters, never text for the group.
            if (!text.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                groupType(GroupInsert, text);
        }
        e->accept();
        // The mode is tested again because the command may just have ended it. While it lasts, the
        // highlight has to be redrawn, since groupType() clears it before it edits.
        if (groupEditMode) {
            applyGroupHighlight();
            ensureCursorVisible();
        }
        return;
    }
    if (boxSelectMode) {
        if (const KeyBinding *b = findBinding(kBoxKeys, e))
            runKeyCommand(b->command, e);
        e->accept();
        // Copy, cut and the end key leave box mode, and drawing the box after that would bring its
        // highlight back.
        if (boxSelectMode)
            renderBox();
        return;
    }
    // Goes through the rows for this key until a command accepts it. Tab with no selection is
    // declined by CmdIndent and has no other row without modifiers, so it ends up in the base
    // class as a typed character.
    for (const KeyBinding *b = findBinding(kNormalKeys, e); b; b = findBinding(kNormalKeys, e, b)) {
        if (runKeyCommand(b->command, e)) {
            e->accept();
            return;
        }
    }
    // Alt with a letter is a menu letter, never text: one no menu takes
    // typed its letter into the document.
    if ((e->modifiers() & Qt::AltModifier) && !(e->modifiers() & Qt::ControlModifier)
        && !e->text().isEmpty() && e->text().at(0).isPrint()) {
        e->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void CodeEdit::inputMethodEvent(QInputMethodEvent *e)
{
    // A replacement length above zero removes text around the caret even when the commit string is
    // empty, so it counts as an edit too.
    const bool commits = !e->commitString().isEmpty() || e->replacementLength() > 0;
    if (commits && (isReadOnly() || groupEditMode || boxSelectMode)) {
        // Composed text goes to every line of a group, nowhere while a box is
        // selected and never into a read-only document.
        if (groupEditMode && !isReadOnly()) {
            groupType(GroupInsert, typableText(e->commitString()));
            applyGroupHighlight();
        }
        // The base class gets a copy that carries the composition text and its attributes but no
        // commit, so the input method's display stays up to date while the document is left as it
        // is.
        QInputMethodEvent preedit(e->preeditString(), e->attributes());
        QPlainTextEdit::inputMethodEvent(&preedit);
        e->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

// True means that the key is used up; false lets keyPressEvent() try the next row and finally the
// base class. That matters in normal mode only, as the other two modes ignore the result.
bool CodeEdit::runKeyCommand(int command, QKeyEvent *e)
{
    // This is a copy of the editor's cursor: moving it shows no effect until setTextCursor() hands
    // it back.
    QTextCursor cur = textCursor();
    switch (Command(command)) {
    case CmdUndo: undo(); return true;
    case CmdRedo: redo(); return true;
    case CmdCopy: copy(); return true;
    case CmdPaste: paste(); return true;
    case CmdCut: cut(); return true;
    case CmdSelectAll: selectAll(); return true;
    case CmdWordRight:
        wordRight(cur);
        setTextCursor(cur);
        return true;
    case CmdWordLeft:
        wordLeft(cur);
        setTextCursor(cur);
        return true;
    case CmdToggleComment: {
        if (!cur.hasSelection() || isReadOnly())
            return false;
        // The first selected line alone decides the direction. If "a" and "//b" are selected, both
        // get slashes and become "//a" and "////b"; a second press takes two from each and
        // restores them.
        const QString firstLine = document()->findBlock(cur.selectionStart()).text();
        if (firstLine.startsWith(QLatin1Char('/')))
            unindentLines(QLatin1Char('/'));
        else
            indentLines(QStringLiteral("//"));
        return true;
    }
    case CmdIndent:
        if (!cur.hasSelection() || isReadOnly())
            return false;
        indentLines(QStringLiteral("\t"));
        return true;
    case CmdUnindent:
        if (!cur.hasSelection() || isReadOnly())
            return false;
        unindentLines(QLatin1Char('\t'));
        return true;
    case CmdDeleteLines:
        // In the grep view a selection can span hidden lines, which an ordinary delete would
        // remove with the rest. Outside that view the key is declined and keeps its usual meaning.
        if (!cur.hasSelection() || !grepView || isReadOnly())
            return false;
        copyVisibleLines(true);
        return true;
    case CmdOpenLine:
        // The rows for this command stand before the line break rows and take any modifier, so in
        // an entry view neither Return nor Shift+Return gets as far as inserting a line.
        if (!entryView)
            return false;
        emit lineActivated();
        return true;
    case CmdNewLine:
    case CmdNewLineAbove:
        if (isReadOnly())
            return false;
        insertLineBreak(command == CmdNewLineAbove);
        return true;
    case CmdOverwrite:
        setOverwriteMode(!overwriteMode());
        return true;
    case CmdBracketJump:
        matchBracket(true);
        return true;
    case CmdCompletion:
        // Nothing is completed here: a true result just stops the key from having any other effect
        // in the editor.
        return swallowsCompletionKey(e);
    case CmdGroupToggle:
        toggleGroupEdit();
        return true;

    case CmdBoxLeft:
    case CmdBoxRight:
    case CmdBoxWordLeft:
    case CmdBoxWordRight:
    case CmdBoxUp:
    case CmdBoxDown:
        moveBoxCorner(command);
        return true;
    case CmdBoxCopy:
        // The copy must come before the mode ends, because setBoxSelectMode(false) resets the
        // corners that boxCopy() reads.
        boxCopy(false);
        setBoxSelectMode(false);
        return true;
    case CmdBoxCut:
        // A cut refused in a read-only editor still ends the box selection, since the result is
        // not looked at.
        boxCopy(true);
        setBoxSelectMode(false);
        return true;
    case CmdBoxEnd:
        setBoxSelectMode(false);
        return true;

    case CmdGroupAbort:
        // groupType() tests this flag before each line and stops gathering when it is set; lines
        // gathered up to then are still written.
        abortRequested = true;
        return true;
    case CmdLineStart:
        cur.movePosition(QTextCursor::StartOfBlock);
        setTextCursor(cur);
        return true;
    case CmdLineEnd:
        cur.movePosition(QTextCursor::EndOfBlock);
        setTextCursor(cur);
        return true;
    case CmdGroupLeft:
        // A step left from here would enter the line above and take the caret off the group's
        // first line. The check for the line's end in CmdGroupRight guards the other side.
        if (cur.atBlockStart())
            return true;
        if (e->modifiers() & Qt::ControlModifier)
            wordLeft(cur);
        else
            cur.movePosition(QTextCursor::Left);
        setTextCursor(cur);
        return true;
    case CmdGroupRight:
        if (cur.atBlockEnd())
            return true;
        if (e->modifiers() & Qt::ControlModifier)
            wordRight(cur);
        else
            cur.movePosition(QTextCursor::Right);
        setTextCursor(cur);
        return true;
    case CmdGroupUp: {
        QTextBlock up = document()->findBlockByNumber(groupEndLine).previous();
        while (grepView && up.isValid() && !up.isVisible())
            up = up.previous();
        if (up.isValid() && up.blockNumber() >= groupStartLine) {
            groupEndLine = up.blockNumber();
            showGroupLastLine();
        }
        return true;
    }
    case CmdGroupDown: {
        QTextBlock down = document()->findBlockByNumber(groupEndLine).next();
        while (grepView && down.isValid() && !down.isVisible())
            down = down.next();
        // On the document's last line there is no next block, and the group keeps its end.
        if (down.isValid())
            groupEndLine = down.blockNumber();
        showGroupLastLine();
        return true;
    }
    case CmdGroupPaste:
        // The same text goes into each line of the group, so a clipboard of several lines
        // contributes its first line only.
        groupType(GroupInsert, typableText(QApplication::clipboard()->text()));
        return true;
    case CmdGroupBackspace: groupType(GroupBackspace); return true;
    case CmdGroupDelete: groupType(GroupDelete); return true;
    case CmdGroupWordBack: groupType(GroupWordBack); return true;
    case CmdGroupWordForward: groupType(GroupWordForward); return true;
    case CmdGroupTab: groupType(GroupInsert, QStringLiteral("\t")); return true;
    case CmdNothing: return true;
    }
    return false;
}

bool CodeEdit::swallowsCompletionKey(QKeyEvent *e) const
{
    // Ctrl+Space switches the input method on many desktops: it is taken
    // only when the settings name it as the completion key.
    const AppSettings &s = AppSettings::instance();
    if (!s.chk_complete)
        return false;
    // Zero stands for no key chosen. If several settings are on, E goes before Tab and Tab before
    // Space.
    int key = 0;
    if (s.cmp_ctrlE)
        key = Qt::Key_E;
    else if (s.cmp_ctrlTab)
        key = Qt::Key_Tab;
    else if (s.cmp_ctrlSPC)
        key = Qt::Key_Space;
    // The modifiers need no test, because the table rows that lead here already ask for Ctrl.
    return key != 0 && e->key() == key;
}

void CodeEdit::insertLineBreak(bool above)
{
    const bool lfFormat = AppSettings::instance().chk_lfformat;
    // Read before the edit, while the caret still stands on the old line; both the padding and
    // autoIndent() depend on it.
    const int column = columnOfCaret();
    QTextCursor cur = textCursor();
    cur.beginEditBlock();
    if (above) {
        // A new line above the caret's line, never a line separator inside it.
        cur.clearSelection();
        // Breaking at the line's start pushes its whole text down and leaves an empty line in
        // front, to which the cursor then steps back.
        cur.movePosition(QTextCursor::StartOfBlock);
        cur.insertBlock();
        cur.movePosition(QTextCursor::PreviousBlock);
        // Without automatic indent the new line is filled with blanks up to the caret's column:
        // column 5 gives four blanks.
        if (!lfFormat)
            cur.insertText(QString(column - 1, QLatin1Char(' ')));
    } else {
        // The selection is kept in this branch, so the line break replaces the selected text.
        cur.insertBlock();
    }
    if (lfFormat)
        autoIndent(cur, column);
    cur.endEditBlock();
    setTextCursor(cur);
    ensureCursorVisible();
}

void CodeEdit::autoIndent(QTextCursor &cursor, int column)
{
    const QTextBlock above = cursor.block().previous();
    if (!above.isValid())
        return;
    const int tab = AppSettings::instance().tabcolm;
    const QString text = above.text();
    QString indent;
    int col = 1;
    // Copies the leading blanks themselves, so tabs stay tabs, but no more than stood before the
    // caret. Breaking a line indented by four blanks at column 3 copies two; the other two moved
    // down with the text, and the indent is four again.
    for (int i = 0; i < text.size() && isBlank(text.at(i)) && col < column; ++i) {
        indent += text.at(i);
        col += charWidth(text.at(i), col, tab);
    }
    cursor.insertText(indent);
}

void CodeEdit::moveBoxCorner(int command)
{
    const int tab = AppSettings::instance().tabcolm;
    const bool word = command == CmdBoxWordLeft || command == CmdBoxWordRight;
    QTextBlock block = document()->findBlockByNumber(boxCursorLine);
    QString text = block.text();
    int reached = 1;
    int index = indexAtColumn(text, boxCursorColumn, tab, &reached);
    // Past the line's end the corner moves by one column of virtual space.
    const bool virtualSpace = index >= text.size() && reached < boxCursorColumn;

    switch (command) {
    case CmdBoxLeft:
    case CmdBoxWordLeft:
        if (virtualSpace && !word) {
            // Moves one cell at a time through virtual space, from column 9 to 8, and stops at the
            // anchor, which keeps the box from turning inside out.
            boxCursorColumn = qMax(boxAnchorColumn, boxCursorColumn - 1);
        } else if (index > 0) {
            // A separate cursor works out the target so that the editor's caret is moved just
            // once, at the end.
            QTextCursor probe(block);
            probe.setPosition(block.position() + index);
            if (word)
                wordLeft(probe);
            else
                probe.movePosition(QTextCursor::Left);
            const int column = displayColumn(text, 0, probe.positionInBlock(), tab);
            boxCursorColumn = column < boxAnchorColumn ? boxAnchorColumn : column;
        }
        break;
    case CmdBoxRight:
    case CmdBoxWordRight:
        if (index >= text.size()) {
            // Nothing limits the corner on the right, so a box can be made wider than the line it
            // ends on.
            ++boxCursorColumn;
        } else {
            QTextCursor probe(block);
            probe.setPosition(block.position() + index);
            if (word)
                wordRight(probe);
            else
                probe.movePosition(QTextCursor::Right);
            const int column = displayColumn(text, 0, probe.positionInBlock(), tab);
            if (column >= boxAnchorColumn)
                boxCursorColumn = column;
        }
        break;
    case CmdBoxUp: {
        QTextBlock up = block.previous();
        while (grepView && up.isValid() && !up.isVisible())
            up = up.previous();
        if (!up.isValid() || up.blockNumber() < boxAnchorLine) {
            boxCursorLine = boxAnchorLine;
            boxCursorColumn = boxAnchorColumn;
        } else {
            boxCursorLine = up.blockNumber();
        }
        break;
    }
    case CmdBoxDown: {
        QTextBlock down = block.next();
        while (grepView && down.isValid() && !down.isVisible())
            down = down.next();
        // The column is left as it is, so the box keeps its width while passing over shorter
        // lines.
        if (down.isValid())
            boxCursorLine = down.blockNumber();
        break;
    }
    default:
        return;
    }
    block = document()->findBlockByNumber(boxCursorLine);
    QTextCursor caret(block);
    // The caret follows the corner so that the view scrolls with it, but it can stand only where
    // there is text. On a short line it stops at the end while boxCursorColumn keeps the virtual
    // column.
    caret.setPosition(block.position() + indexAtColumn(block.text(), boxCursorColumn, tab));
    setTextCursor(caret);
    ensureCursorVisible();
}

void CodeEdit::editSelectedLines(const std::function<int(QTextCursor &, const QTextBlock &)> &editLine)
{
    QTextCursor sel = textCursor();
    if (groupEditMode || !sel.hasSelection() || isReadOnly())
        return;
    // Remembers which end holds the caret, so that the rebuilt selection can still be extended in
    // the same direction.
    const bool caretAtEnd = sel.position() == sel.selectionEnd();
    QTextDocument *doc = document();
    // Plain numbers keep the old positions, whereas a live cursor would be shifted by the edits
    // below.
    const int start = sel.selectionStart();
    const int end = sel.selectionEnd();
    const QTextBlock first = doc->findBlock(start);
    QTextBlock last = doc->findBlock(end);
    // A selection that ends at a line's very start leaves that line alone.
    if (last != first && end == last.position())
        last = last.previous();

    beginBusy();
    QTextCursor edit(doc);
    edit.beginEditBlock();
    int delta = 0;
    int firstDelta = 0;
    // The loop ends by block number, so editLine must neither add nor remove a line break.
    for (QTextBlock b = first; b.isValid() && b.blockNumber() <= last.blockNumber(); b = b.next()) {
        const int n = editLine(edit, b);
        delta += n;
        if (b == first)
            firstDelta = n;
    }
    edit.endEditBlock();
    endBusy();

    // A selection from a line's start keeps the text put there; one from inside
    // the line moves with its characters, never before the line's start.
    const int newStart = start > first.position() ? qMax(first.position(), start + firstDelta) : start;
    const int newEnd = qMax(newStart, end + delta);
    QTextCursor after(doc);
    after.setPosition(caretAtEnd ? newStart : newEnd);
    after.setPosition(caretAtEnd ? newEnd : newStart, QTextCursor::KeepAnchor);
    setTextCursor(after);
}

void CodeEdit::indentLines(const QString &text)
{
    QString insert = text;
    // Line breaks are taken out because the walk over the selected lines relies on their number
    // staying the same.
    insert.remove(QLatin1Char('\n'));
    editSelectedLines([&insert](QTextCursor &edit, const QTextBlock &b) {
        edit.setPosition(b.position());
        edit.insertText(insert);
        return int(insert.size());
    });
}

// Removes one leading ch per line, or two when they are slashes: "//x" becomes "x", "///x" becomes
// "/x", and a line with two tabs keeps one. A line that starts with something else reports 0 and
// is left alone.
void CodeEdit::unindentLines(QChar ch)
{
    editSelectedLines([ch](QTextCursor &edit, const QTextBlock &b) {
        const QString line = b.text();
        int n = 0;
        if (line.startsWith(ch)) {
            n = 1;
            if (ch == QLatin1Char('/') && line.size() > 1 && line.at(1) == QLatin1Char('/'))
                n = 2;
        }
        if (n == 0)
            return 0;
        edit.setPosition(b.position());
        edit.setPosition(b.position() + n, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        return -n;
    });
}
