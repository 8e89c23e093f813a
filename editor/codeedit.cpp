#include "editor/codeedit.h"

#include "editor/editorhost.h"
#include "editor/linenumberarea.h"
#include "find/textfinder.h"
#include "highlight/highlighter.h"
#include "settings/appsettings.h"
#include "settings/fontnames.h"
#include "settings/history.h"
#include "textops/textchange.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// First 12 are closers, last 12 their openers in the same order.
const QString kBrackets = QStringLiteral("}])>」｝）＞』〕】》{[(<「｛（＜『〔【《");
const char *const kEditorTitle = "corvane";

} // namespace

void fillCombo(QComboBox *combo, const QStringList &list)
{
    combo->clear();
    combo->insertItems(0, list);
    if (combo->isEditable())
        combo->setEditText(list.isEmpty() ? QString() : list.first());
}

CodeEdit::CodeEdit(EditorHost *host, QWidget *parent)
    : QPlainTextEdit(parent), host(host)
{
    AppSettings &s = AppSettings::instance();
    setObjectName(QStringLiteral("CodeEdit"));
    setCursorWidth(s.cursorPix);

    lineNumberArea = new LineNumberArea(this);

    // The document's own signal: the results view appends with the editor's
    // signals blocked, and the gutter must still widen at the tenth line.
    connect(document(), &QTextDocument::blockCountChanged, this, &CodeEdit::updateLineNumberAreaWidth);
    // Likewise updateRequest(), which repaints and scrolls the gutter, is
    // lost while they are blocked: the gutter is then repainted whole.
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (signalsBlocked())
            lineNumberArea->update();
    });
    connect(this, SIGNAL(updateRequest(QRect,int)), this, SLOT(updateLineNumberArea(QRect,int)));
    connect(this, SIGNAL(cursorPositionChanged()), this, SLOT(slotCursorPositionChanged()));
    connect(this, SIGNAL(textChanged()), this, SLOT(slotTextChanged()));
    // The box and group highlights cover the lines on screen only.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (signalsBlocked())
            lineNumberArea->update();
        if (groupEditMode)
            applyGroupHighlight();
        else if (boxSelectMode)
            renderBox();
    });

    setFont(localFont(s.textFont));
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * s.tabcolm);

    highlighter = new Highlighter(document());
    lineNumberBase = 1;

    updateLineNumberAreaWidth(0);
    slotCursorPositionChanged();

    if (s.chk_scrollcenter)
        setCenterOnScroll(true);

    installEventFilter(this);
    setAutoFillBackground(false);
}

CodeEdit::~CodeEdit()
{
    removeEventFilter(this);
}

void CodeEdit::applyEditorStyle()
{
    const AppSettings &s = AppSettings::instance();
    setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1 ; background-color: %2 ; "
                                 "selection-color: %3; selection-background-color: %4;}")
                      .arg(s.color_forecolor.name(), s.color_backcolor.name(),
                           s.color_hlforecolor.name(), s.color_hlbackcolor.name()));
    setFont(localFont(s.textFont));
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * s.tabcolm);
    setCursorWidth(s.cursorPix);
    setWordWrapMode(QTextOption::NoWrap);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    updateLineNumberAreaWidth(0);
}

int CodeEdit::charWidth(QChar ch, int column, int tab)
{
    return TextOps::charWidth(ch, column, tab);
}

int CodeEdit::displayColumn(const QString &text, int lineStart, int pos, int tab)
{
    int c = 1;
    for (int i = lineStart; i < pos && i < text.size(); ++i)
        c += charWidth(text.at(i), c, tab);
    return c;
}

int CodeEdit::columnOfCaret() const
{
    const QTextCursor cur = textCursor();
    return displayColumn(cur.block().text(), 0, cur.positionInBlock(), AppSettings::instance().tabcolm);
}

QPair<int, int> CodeEdit::caretLineColumn() const
{
    return qMakePair(textCursor().blockNumber() + 1, columnOfCaret());
}

QRegExp CodeEdit::buildFindRegExp(const QString &text)
{
    // The rule of the find step, so that the line filter and the keyword
    // mark take a text as the find dialog's options say.
    const AppSettings &s = AppSettings::instance();
    TextFinder::Options options;
    options.ignoreCase = s.find_case;
    options.wholeWord = s.find_word;
    options.regexp = s.find_regexp;
    return TextFinder::buildPattern(text, options);
}

int CodeEdit::indexAtColumn(const QString &text, int column, int tab, int *reached)
{
    const TextOps::ColumnHit hit = TextOps::columnHit(text, column, tab);
    if (reached)
        *reached = hit.column;
    return hit.pos;
}

void CodeEdit::setCursor(int lineno, int column)
{
    if (lineno == 0 && column == 0)
        return;
    QTextCursor cur(document());
    cur.setVisualNavigation(true);
    const QTextBlock block = document()->findBlockByNumber(lineno - 1);
    cur.setPosition(block.isValid() ? block.position() : 0);
    setTextCursor(cur);
    ensureCursorVisible();
    if (AppSettings::instance().chk_column)
        return;
    cur.setPosition(cur.block().position()
                    + indexAtColumn(cur.block().text(), column, AppSettings::instance().tabcolm));
    setTextCursor(cur);
}

bool CodeEdit::moveToColumn(QTextCursor &cursor, int column, bool noPad)
{
    const QTextBlock block = cursor.block();
    int col = 1;
    const int index = indexAtColumn(block.text(), column, AppSettings::instance().tabcolm, &col);
    cursor.setPosition(block.position() + index);
    if (col >= column || index < block.text().size())
        return true;
    // Padding is an edit: a read-only editor stops at the line end.
    if (noPad || isReadOnly())
        return false;
    cursor.insertText(QString(column - col, QLatin1Char(' ')));
    return true;
}

bool CodeEdit::inProtectedRange(int pos) const
{
    const QTextBlock block = document()->findBlock(pos);
    if (!block.isValid())
        return false;
    const auto *data = dynamic_cast<BlockData *>(block.userData());
    if (!data)
        return false;
    const int p = pos - block.position();
    return data->rangeStart < p && p < data->rangeEnd;
}

// Skips the double-quoted literal whose quote is at pos. Returns the
// position to continue from; stays within the block, and goes back to the
// quote when the literal is not closed there.
int CodeEdit::skipLiteral(int pos, int dir) const
{
    const QTextBlock block = document()->findBlock(pos);
    const QString text = block.text();
    const int start = block.position();
    int q = pos - start;
    if (dir > 0) {
        ++q;
        while (q < text.size()) {
            const QChar ch = text.at(q);
            if (ch == QLatin1Char('\\') && q + 1 < text.size()
                && (text.at(q + 1) == QLatin1Char('"') || text.at(q + 1) == QLatin1Char('\\'))) {
                q += 2;
                continue;
            }
            if (ch == QLatin1Char('"'))
                return start + q + 1;
            ++q;
        }
        return pos;
    }
    --q;
    while (q >= 0) {
        const QChar ch = text.at(q);
        if (ch == QLatin1Char('"')) {
            const bool escaped = q >= 1 && text.at(q - 1) == QLatin1Char('\\')
                && !(q >= 2 && text.at(q - 2) == QLatin1Char('\\'));
            if (escaped) {
                q -= 2;
                continue;
            }
            return start + q - 1;
        }
        if (ch == QLatin1Char('\\') && q >= 1 && text.at(q - 1) == QLatin1Char('\\')) {
            q -= 2;
            continue;
        }
        --q;
    }
    return pos;
}

int CodeEdit::matchBracket(bool jump)
{
    QTextDocument *doc = document();
    const int caret = textCursor().position();
    const int c = kBrackets.indexOf(doc->characterAt(caret));
    if (c < 0)
        return -1;
    const int dir = c < 12 ? -1 : 1;
    const int partner = c < 12 ? c + 12 : c - 12;
    const int last = doc->characterCount() - 1;
    int depth = 0;
    int p = caret;
    int result = -1;
    for (;;) {
        const int e = kBrackets.indexOf(doc->characterAt(p));
        if (e >= 0 && !inProtectedRange(p)) {
            if (e == partner) {
                if (--depth <= 0) {
                    result = p;
                    break;
                }
            } else if (e == c) {
                ++depth;
            }
        }
        p += dir;
        if (p < 0 || p > last)
            break;
        if (doc->characterAt(p) == QLatin1Char('"') && !inProtectedRange(p)) {
            p = skipLiteral(p, dir);
            if (p < 0 || p > last)
                break;
        }
    }
    if (jump && result >= 0) {
        QTextCursor cur = textCursor();
        cur.setPosition(result);
        setTextCursor(cur);
    }
    return result;
}

void CodeEdit::setDocumentProperties(int codec, int lineBreak, bool bom)
{
    codecIndex = codec;
    lineBreakType = lineBreak;
    withBom = bom;
}

void CodeEdit::setLockFlags(int flags)
{
    lockFlags = flags;
    if (flags & 1)
        setReadOnly(true);
}

QString CodeEdit::caretLineText() const
{
    return textCursor().block().text();
}

void CodeEdit::replaceCaretLineText(const QString &text)
{
    QTextCursor cur = textCursor();
    cur.movePosition(QTextCursor::StartOfBlock);
    cur.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cur.removeSelectedText();
    cur.insertText(text);
}

QString CodeEdit::fileLineAboveCaret() const
{
    // Walks up from the caret to the line that names the file: a "::" line
    // of the results, or a line starting with a letter.
    QTextBlock block = textCursor().block();
    for (;;) {
        const QString text = block.text();
        QChar ch = text.isEmpty() ? QChar() : text.at(0);
        if (ch == QLatin1Char(':')) {
            ch = text.size() > 1 ? text.at(1) : QChar();
            if (ch == QLatin1Char(':'))
                return text;
        }
        if (ch.isLetter() || !block.previous().isValid())
            return text;
        block = block.previous();
    }
}

QStringList &CodeEdit::boxClipboardRows()
{
    return host ? host->boxClipboardRows() : ownBoxClipboard;
}

void CodeEdit::showStatus(const QString &text, int timeout)
{
    if (host)
        host->showStatusMessage(text, timeout);
}

void CodeEdit::SetCursorPosition(int pos)
{
    if (pos < 0)
        return;
    setCenterOnScroll(true);
    setCursor(pos, 0);
    setCenterOnScroll(AppSettings::instance().chk_scrollcenter);
}

void CodeEdit::deleteLine()
{
    QTextCursor cur = textCursor();
    cur.movePosition(QTextCursor::StartOfBlock);
    cur.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cur.removeSelectedText();
    cur.deleteChar();
    setTextCursor(cur);
}

void CodeEdit::deleteChar(int len)
{
    QTextCursor cur = textCursor();
    for (int i = 0; i < len; ++i)
        cur.deleteChar();
    setTextCursor(cur);
}

void CodeEdit::critical(const QString &str)
{
    QMessageBox::critical(this, QLatin1String(kEditorTitle), str, QMessageBox::Ok);
}

void CodeEdit::information(const QString &str)
{
    QMessageBox::information(this, QLatin1String(kEditorTitle), str, QMessageBox::Ok);
}

int CodeEdit::question(const QString &str)
{
    return QMessageBox::information(this, QLatin1String(kEditorTitle), str, QMessageBox::Ok) == QMessageBox::Ok ? 1 : 0;
}

void CodeEdit::insertWord(const QString &word)
{
    if (word.isEmpty())
        return;
    insertPlainText(word);
}

void CodeEdit::insertWord()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString text = action->text();
    if (!text.isEmpty())
        insertPlainText(text);
    if (action->data().toInt() > 3) {
        QStringList &keys = AppSettings::instance().keyhistory;
        const int before = keys.size();
        pushHistory(keys, text, KeyHistoryLimit);
        if (before > 3 && keys.size() > 2) {
            const QString first = keys.at(1);
            const QString second = keys.at(2);
            pushHistory(keys, second, KeyHistoryLimit);
            pushHistory(keys, first, KeyHistoryLimit);
        }
    }
}

void CodeEdit::moveCursor(int sw)
{
    QTextCursor cur = textCursor();
    cur.setVisualNavigation(true);
    switch (sw) {
    case 1: cur.movePosition(QTextCursor::Start); break;
    case 2: cur.movePosition(QTextCursor::End); break;
    case 3: cur.movePosition(QTextCursor::StartOfBlock); break;
    case 4: cur.movePosition(QTextCursor::EndOfBlock); break;
    default: return;
    }
    setTextCursor(cur);
    refreshGroupHighlight();
}

int CodeEdit::getTabColumn() const
{
    return AppSettings::instance().tabcolm;
}

void CodeEdit::setTabColumn(int colm)
{
    AppSettings::instance().tabcolm = colm;
}

void CodeEdit::slotTextChanged()
{
    viewport()->update();
}

void CodeEdit::slotCursorPositionChanged()
{
    if (!updatesEnabled() || groupEditMode)
        return;
    const AppSettings &s = AppSettings::instance();

    QList<QTextEdit::ExtraSelection> extras;
    const int partner = matchBracket(false);
    if (partner >= 0) {
        for (int p : {textCursor().position(), partner}) {
            QTextEdit::ExtraSelection sel;
            sel.format.setForeground(QColor(190, 0, 3));
            sel.cursor = QTextCursor(document());
            sel.cursor.setPosition(p);
            sel.cursor.setPosition(p + 1, QTextCursor::KeepAnchor);
            extras << sel;
        }
    }
    setExtraSelections(extras);

    const QTextCursor cur = textCursor();
    const int currentLine = cur.blockNumber() + 1;
    const int currentColumn = s.nocolumn ? cur.columnNumber() : columnOfCaret();
    if (currentLine == lastLine && currentColumn == lastColumn)
        return;
    const bool lineChanged = currentLine != lastLine;
    lastColumn = lineChanged ? -1 : currentColumn;
    if (cur.hasSelection())
        showStatus(QStringLiteral("選択範囲= %1 文字").arg(cur.selectedText().size(), 3), 5000);
    if (lineChanged && s.cursorback)
        viewport()->update();
    lastLine = currentLine;
}

QString CodeEdit::copyVisibleLines(bool remove)
{
    QTextCursor sel = textCursor();
    if (!sel.hasSelection())
        return QString();
    QString result;
    int pos = sel.selectionStart();
    int end = sel.selectionEnd();
    QTextCursor cur(document());
    cur.beginEditBlock();
    for (;;) {
        cur.setPosition(pos);
        cur.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        if (cur.selectionEnd() > end)
            cur.setPosition(end, QTextCursor::KeepAnchor);
        const QString text = cur.selectedText();
        result += text + QLatin1Char('\n');
        if (remove) {
            cur.removeSelectedText();
            end -= text.size();
        }
        cur.setPosition(pos);
        // Hidden lines of the grep view are skipped by moving down visible lines.
        QTextBlock next = cur.block().next();
        while (next.isValid() && !next.isVisible())
            next = next.next();
        if (!next.isValid() || next.position() >= end)
            break;
        pos = next.position();
    }
    cur.endEditBlock();
    return result;
}

void CodeEdit::cut()
{
    if (isReadOnly())
        return;
    if (grepView) {
        const QString text = copyVisibleLines(true);
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        return;
    }
    QPlainTextEdit::cut();
    boxClipboardRows().clear();
}

void CodeEdit::copy()
{
    if (grepView) {
        const QString text = copyVisibleLines(false);
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        return;
    }
    QPlainTextEdit::copy();
    boxClipboardRows().clear();
}

void CodeEdit::paste()
{
    if (isReadOnly())
        return;
    // A box is pasted only while the clipboard still carries it: a later
    // copy in another program wins over the rows kept here.
    if (!boxPaste())
        QPlainTextEdit::paste();
}

void CodeEdit::undo()
{
    // The base undo ignores read-only; a locked document keeps its text.
    if (isReadOnly())
        return;
    if (!groupEditMode) {
        QPlainTextEdit::undo();
        return;
    }
    const int column = columnOfCaret();
    setUpdatesEnabled(false);
    groupEditMode = false;
    setExtraSelections({});   // one cursor per group line would follow every change
    QPlainTextEdit::undo();
    groupEditMode = true;
    keepGroupAfterUndo(groupColumnAfterUndo(column));
    setUpdatesEnabled(true);
}

void CodeEdit::redo()
{
    if (isReadOnly())
        return;
    if (!groupEditMode) {
        QPlainTextEdit::redo();
        return;
    }
    const int column = columnOfCaret();
    setUpdatesEnabled(false);
    groupEditMode = false;
    setExtraSelections({});
    QPlainTextEdit::redo();
    groupEditMode = true;
    keepGroupAfterUndo(groupColumnAfterUndo(column));
    setUpdatesEnabled(true);
}

void CodeEdit::beginBusy()
{
    busy = true;
    abortRequested = false;
    setUpdatesEnabled(false);
    if (host)
        host->beginBusy();
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CodeEdit::endBusy()
{
    if (host)
        host->endBusy(abortRequested);
    else
        QApplication::restoreOverrideCursor();
    abortRequested = false;
    busy = false;
    setUpdatesEnabled(true);
}

bool CodeEdit::eventFilter(QObject *obj, QEvent *event)
{
    // A change of state is no input: it must reach changeEvent() in any mode.
    if (obj == this && event->type() != QEvent::ReadOnlyChange) {
        if (busy)
            return true;
        if (groupEditMode) {
            const QEvent::Type t = event->type();
            // Input-method text and shortcut overrides are keys too: the
            // group table decides what they do.
            if (t != QEvent::KeyPress && t != QEvent::FocusIn && t != QEvent::Resize
                && t != QEvent::InputMethod && t != QEvent::InputMethodQuery
                && t != QEvent::ShortcutOverride)
                return true;
        }
    }
    return QPlainTextEdit::eventFilter(obj, event);
}

void CodeEdit::mousePressEvent(QMouseEvent *e)
{
    if (groupEditMode || boxSelectMode)
        return;
    QPlainTextEdit::mousePressEvent(e);
}

void CodeEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    // No word selection: the results view uses the double click to open the file.
    emit mouseDoubleClicked(e);
}

void CodeEdit::wheelEvent(QWheelEvent *e)
{
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
        return;
    QPlainTextEdit::wheelEvent(e);
}

void CodeEdit::changeEvent(QEvent *e)
{
    QPlainTextEdit::changeEvent(e);
    // setReadOnly(true) leaves mouse selection only: the keys would scroll
    // the view and leave the caret behind. A read-only document is still read
    // with the keys; edits are refused by the edit paths themselves.
    if (e->type() == QEvent::ReadOnlyChange && isReadOnly())
        setTextInteractionFlags(textInteractionFlags() | Qt::TextSelectableByKeyboard);
}

void CodeEdit::focusInEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusInEvent(e);
}

void CodeEdit::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
}

void CodeEdit::resizeEvent(QResizeEvent *e)
{
    // A new width has the plain text layout give every block a layout object
    // of its own, though without wrapping no line depends on the width: for
    // a result of millions of lines that took seconds and gigabytes (the
    // gutter widens at each tenfold line count). Then only the scroll bars
    // follow the new size.
    const int kRelayoutBlocks = 10000;
    if (lineWrapMode() == NoWrap && e->oldSize().width() != e->size().width() && blockCount() > kRelayoutBlocks) {
        QResizeEvent sameWidth(e->size(), QSize(e->size().width(), e->oldSize().height()));
        QPlainTextEdit::resizeEvent(&sameWidth);
    } else {
        QPlainTextEdit::resizeEvent(e);
    }
    // As wide as the margin the text keeps clear, which lags behind the digit
    // count while the results view appends with its signals blocked: a wider
    // gutter covered the first character of every line.
    const QRect cr = contentsRect();
    lineNumberArea->setGeometry(QRect(cr.left(), cr.top(), viewportMargins().left(), cr.height()));
}

void CodeEdit::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("(&C)コピー\tCtrl+C"), this, &CodeEdit::copy);
    menu.addAction(QStringLiteral("(&X)カット\tCtrl+X"), this, &CodeEdit::cut);
    menu.addAction(QStringLiteral("(&P)ペースト\tCtrl+V"), this, &CodeEdit::paste);
    menu.addAction(QStringLiteral("(&A)全て選択\tCtrl+A"), this, &CodeEdit::selectAll);
    menu.exec(e->globalPos());
}
