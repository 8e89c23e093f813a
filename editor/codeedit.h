#pragma once

#include <QHash>
#include <QPlainTextEdit>
#include <QRegExp>
#include <QStringList>

#include <functional>

class QComboBox;
class EditorHost;
class Highlighter;
class LineNumberArea;
namespace TextOps {
struct EditResult;
struct GroupRange;
}

// Clears combo and fills it with list in order; an editable combo's text
// becomes the newest entry.
void fillCombo(QComboBox *combo, const QStringList &list);

// The one text-editing widget: pattern, results and preview editors.
class CodeEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    // host may be null (tests): no status text or busy bar, and the box
    // clipboard is the editor's own.
    CodeEdit(EditorHost *host, QWidget *parent = nullptr);
    ~CodeEdit() override;

    void applyEditorStyle();

    // Screen cells from 1: wide characters 2 (half-width katakana 1), tabs
    // to the next multiple of tab.
    static int displayColumn(const QString &text, int lineStart, int pos, int tab);
    static int charWidth(QChar ch, int column, int tab);
    int columnOfCaret() const;
    QPair<int, int> caretLineColumn() const;

    // Index in text of the last character boundary whose column does not
    // exceed column (never inside a surrogate pair); *reached gets its column.
    static int indexAtColumn(const QString &text, int column, int tab, int *reached = nullptr);

    void setLineColumn(int lineno, int column) { setCursor(lineno, column); }
    bool moveToColumn(QTextCursor &cursor, int column, bool noPad);
    static QRegExp buildFindRegExp(const QString &text);

    // Partner position of the bracket after the caret, or -1.
    int matchBracket(bool jump);

    void setDocumentProperties(int codec, int lineBreak, bool bom);
    int documentCodec() const { return (codecIndex >= 0 && codecIndex <= 8) ? codecIndex : 0; }
    int documentLineBreak() const { return (lineBreakType >= 0 && lineBreakType <= 2) ? lineBreakType : 0; }
    bool documentBom() const { return withBom; }

    void setLockFlags(int flags);
    int getLockFlags() const { return lockFlags; }
    QString getFileName() const { return fileName; }
    void setFileName(const QString &path) { fileName = path; }
    void setLoadedLength(int len) { loadedLength = len; }
    int getLoadedLength() const { return loadedLength; }
    // The file's bytes did not come back from its text in its encoding
    // (invalid sequences): a save asks first, since it changes them.
    void setUnfaithfulLoad(bool on) { unfaithfulLoad = on; }
    bool isUnfaithfulLoad() const { return unfaithfulLoad; }
    // The file had more than one kind of line break; a save writes one kind.
    void setMixedLineBreaks(bool on) { mixedLineBreaks = on; }
    bool hasMixedLineBreaks() const { return mixedLineBreaks; }

    QString caretLineText() const;
    void replaceCaretLineText(const QString &text);
    QString fileLineAboveCaret() const;

    enum EditMode { NormalMode, BoxSelectMode, GroupEditMode };
    Q_ENUM(EditMode)
    EditMode editMode() const;

    bool isGroupEditMode() const { return groupEditMode; }
    void setGroupEditMode(bool on);
    // The group-edit key: on (unless read-only) with the group derived from
    // the caret or selection, or off.
    void toggleGroupEdit();
    void deriveGroupRange();
    void applyGroupHighlight();
    // Block numbers of the group's first and last line.
    int groupFirstLine() const { return groupStartLine; }
    int groupLastLine() const { return groupEndLine; }
    bool isBoxSelectMode() const { return boxSelectMode; }
    // On: the box starts at the caret. Works in a read-only editor: a box
    // selection and its copy change nothing.
    void setBoxSelectMode(bool on);
    void renderBox();
    // Copies the box to the clipboard (and removes it with cut); false for a
    // cut in a read-only editor, which copies nothing.
    bool boxCopy(bool cut);
    // Pastes the rows of the last box copy at the caret's column; false when
    // the clipboard no longer holds a box or the editor is read-only.
    bool boxPaste();

    // Word-wise moves within the cursor's line by character classes.
    static void wordRight(QTextCursor &cursor, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
    static void wordLeft(QTextCursor &cursor, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
    // Line-start insertion and removal over the selected lines.
    void indentLines(const QString &text);
    void unindentLines(QChar ch);
    bool isGrepView() const { return grepView; }
    // A view of entries (the search results) rather than a text to write:
    // Return and Enter open the caret line's entry (lineActivated) and never
    // break the line.
    void setEntryView(bool on) { entryView = on; }
    bool isEntryView() const { return entryView; }
    void setGrepView(bool on) { grepView = on; }
    bool isBusy() const { return busy; }

    Highlighter *getHighlighter() const { return highlighter; }
    // Width of the line-number gutter; 0 when line numbers are off.
    int gutterWidth() const;
    // For an editor that shows a run of a longer text: its first line is
    // numbered base, and the gutter is as wide as line highest needs.
    void setLineNumbering(int base, int highest);
    // Off: the caret's line gets no underline (the caret is not among the lines shown).
    void setCaretLineMarked(bool on);
    void paintLineNumbers(QPaintEvent *event);

    void beginBusy();
    void endBusy();

    // For the line-wise copy of the grep view.
    QString copyVisibleLines(bool remove);

    // Editing operations (codeedit_ops.cpp). Each is one undo step and leaves
    // a read-only editor alone; the group ones act only in group edit, at the
    // caret's column on every line of the group.
    void groupInsertText(const QString &text);
    void groupInsertNumbers(qint64 start, qint64 step, int digits, bool zeroSuppress);
    void groupDeleteWord(bool next);
    void groupDeleteToLineEdge(bool toEnd);
    void groupAlignColumn(const QString &text, bool repeat);
    void groupAppendAtLineEnd(const QString &text);
    void setGroupRange(int start, int end);
    // End of the group's last line as a document position.
    int groupRangeEnd() const;
    // 0 deletes the caret's line, 1 copies it above itself.
    void lineOperation(int mode);
    QString keywordAtCaret() const;
    // The selection, or the word run at the caret, through one of the
    // character conversions (TextOps::Conversion).
    void convertCharacters(int mode);
    // The line filter: only the lines with a match of the find expression
    // of text stay visible; ungrep shows every line again. Text, undo
    // history and modified flag are untouched by both.
    void showGrepView(const QString &text);
    void ungrep();
    // The document's lines joined by "\n"; positions are document positions.
    QString documentText() const;

signals:
    // Box selection or group edit went on or off, by whatever key or call.
    void editModeChanged(CodeEdit::EditMode mode, CodeEdit::EditMode previous);
    void CurrentPositionChanged(int line, int column, QTextCursor cursor);
    void ScrollBarChanged(int value);
    void mouseDoubleClicked(QMouseEvent *e);
    // Return or Enter on a line of a view of entries (setEntryView).
    void lineActivated();

public slots:
    void SetCursorPosition(int pos);
    void deleteLine();
    void deleteChar(int len);
    void critical(const QString &str);
    void information(const QString &str);
    int question(const QString &str);
    void setCursor(int lineno, int column);
    void insertWord(const QString &word);
    void insertWord();
    void moveCursor(int sw);
    int getTabColumn() const;
    void setTabColumn(int colm);
    void slotTextChanged();
    void slotCursorPositionChanged();
    void cut();
    void copy();
    void paste();
    void undo();
    void redo();
    void updateLineNumberAreaWidth(int newBlockCount);
    void updateLineNumberArea(const QRect &rect, int dy);
    void AppendText() {}
    void fileOpen() {}
    void fileSave() {}
    void fileSaveAs() {}
    void fileClose() {}
    void modifiedCheck() {}
    void convertTabToSpace();
    void convertSpaceToTab();
    void regexp_replace(const QString &before, const QString &after, bool chk_case);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    bool inProtectedRange(int pos) const;
    int skipLiteral(int pos, int dir) const;
    // Key handling: one table per mode over one set of commands.
    bool runKeyCommand(int command, QKeyEvent *e);
    void insertLineBreak(bool above);
    void autoIndent(QTextCursor &cursor, int column);
    bool swallowsCompletionKey(QKeyEvent *e) const;
    void moveBoxCorner(int command);
    void showGroupLastLine();
    void setEditModes(bool box, bool group);
    // Runs editLine on every line the selection touches as one undo step and
    // keeps those lines selected; editLine returns the characters it added
    // (negative: removed).
    void editSelectedLines(const std::function<int(QTextCursor &, const QTextBlock &)> &editLine);
    // Group typing: what one key does on every line of the group.
    enum GroupEdit { GroupInsert, GroupBackspace, GroupDelete, GroupWordBack, GroupWordForward };
    void groupType(GroupEdit what, const QString &text = QString());
    void refreshGroupHighlight();
    // Block numbers of the first and last line on screen, with a margin.
    QPair<int, int> shownLines() const;
    int groupColumnAfterUndo(int column) const;
    void keepGroupAfterUndo(int column);
    void showStatus(const QString &text, int timeout);
    QStringList &boxClipboardRows();
    TextOps::GroupRange groupRangeForOps() const;
    void applyGroupResult(const TextOps::EditResult &result);
    bool applyEditResult(const TextOps::EditResult &result);

    LineNumberArea *lineNumberArea = nullptr;
    // Lines (block numbers), not positions: an edit inside the group cannot
    // move its end.
    int groupStartLine = 0;
    int groupEndLine = 0;
    // The moving corner may stand past a short line's end (virtual space).
    int boxAnchorLine = 0;
    int boxCursorLine = 0;
    int boxAnchorColumn = 0;
    int boxCursorColumn = 0;
    bool groupEditMode = false;
    bool boxSelectMode = false;
    int lineNumberBase = 1;
    int lineNumberHighest = 0;
    bool caretLineMarked = true;
    int loadedLength = 0;
    Highlighter *highlighter = nullptr;
    EditorHost *host = nullptr;
    QStringList ownBoxClipboard;   // used only without a host
    bool abortRequested = false;
    bool grepView = false;
    bool entryView = false;
    bool busy = false;
    int codecIndex = 0;
    int lineBreakType = 0;
    bool withBom = false;
    int lockFlags = 0;
    bool unfaithfulLoad = false;
    bool mixedLineBreaks = false;
    // Group edit: the group's column at each undo step seen (see groupColumnAfterUndo()).
    QHash<int, int> groupColumns;
    int lastLine = -1;
    int lastColumn = -1;
    QString fileName;
};
