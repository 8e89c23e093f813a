#pragma once

#include <QPlainTextEdit>
#include <QRegExp>
#include <QStringList>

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

    QString caretLineText() const;
    void replaceCaretLineText(const QString &text);
    QString fileLineAboveCaret() const;

    bool isGroupEditMode() const { return groupEditMode; }
    void setGroupEditMode(bool on);
    bool isBoxSelectMode() const { return boxSelectMode; }
    void setBoxSelectMode(bool on);
    bool isGrepView() const { return grepView; }
    void setGrepView(bool on) { grepView = on; }
    bool isBusy() const { return busy; }

    Highlighter *getHighlighter() const { return highlighter; }
    // Width of the line-number gutter; 0 when line numbers are off.
    int gutterWidth() const;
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
    int groupRangeStart() const { return groupStart; }
    int groupRangeEnd() const { return groupEnd; }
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
    void CurrentPositionChanged(int line, int column, QTextCursor cursor);
    void ScrollBarChanged(int value);
    void mouseDoubleClicked(QMouseEvent *e);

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
    bool eventFilter(QObject *obj, QEvent *event) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    bool inProtectedRange(int pos) const;
    int skipLiteral(int pos, int dir) const;
    void refreshGroupHighlight();
    void boxPaste();
    void showStatus(const QString &text, int timeout);
    QStringList &boxClipboardRows();
    TextOps::GroupRange groupRangeForOps() const;
    void applyGroupResult(const TextOps::EditResult &result);
    bool applyEditResult(const TextOps::EditResult &result);

    LineNumberArea *lineNumberArea = nullptr;
    int groupStart = 0;
    int groupEnd = 0;
    int boxAnchorPos = 0;
    int boxCursorPos = 0;
    int boxAnchorColumn = 0;
    int boxCursorColumn = 0;
    int currentLine = 0;
    int currentColumn = 0;
    bool groupEditMode = false;
    bool boxSelectMode = false;
    int lineNumberBase = 1;
    int loadedLength = 0;
    Highlighter *highlighter = nullptr;
    EditorHost *host = nullptr;
    QStringList ownBoxClipboard;   // used only without a host
    bool abortRequested = false;
    bool grepView = false;
    bool overwriteOn = false;
    bool busy = false;
    int codecIndex = 0;
    int lineBreakType = 0;
    bool withBom = false;
    int lockFlags = 0;
    bool unfaithfulLoad = false;
    int lastLine = -1;
    int lastColumn = -1;
    QString fileName;
};
