#pragma once

#include "app/mainwindowform.h"
#include "commands/functionkeys.h"
#include "document/documentfile.h"
#include "editor/codeedit.h"
#include "editor/editorhost.h"
#include "grep/resulttext.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QDateTime>
#include <QElapsedTimer>
#include <QVector>

#include <memory>

class DeferredLines;
class HelpViewer;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTextEdit;
class QThread;
class QTimer;
class SignalSpool;

class MainWindow : public QMainWindow, public EditorHost
{
    Q_OBJECT
public:
    MainWindow(const QString &file, const QString &pathmask, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Window title prefix and message-box title.
    static QString appTitle() { return tr("torbalo"); }

    // Both splitters' positions in one blob (the setting "layoutsplitter");
    // a blob that does not read back leaves them as they are.
    QByteArray splitterState() const;
    void restoreSplitters(const QByteArray &state);

    CodeEdit *patternEditor() const { return patternEdit; }
    // The results editor with every line in its document (see DeferredLines).
    CodeEdit *resultsEditor() const;
    // Waits until the last search's log files are replaced.
    void waitForSearchLog();
    CodeEdit *previewEditor() const { return previewEdit; }
    // Pattern editor on the first tab, preview editor on the second.
    CodeEdit *documentEditor() const;
    // Preview if focused, else results if focused, else pattern.
    CodeEdit *focusedEditor() const;
    QTextEdit *helpPane() const { return helpEdit; }
    QProgressBar *busyBar() const { return busyProgress; }
    MainWindowForm &formObject() { return form; }
    QString programFolder() const { return appdir; }
    // Whether a window left a stopped search's engine running when it went:
    // the process then ends without waiting for it.
    static bool searchLeftRunning();
    // Stopped searches whose engine has not reported its end yet.
    int retiredSearchCount() const { return retiredSearches.size(); }

    // The editors' host: wait cursor, busy bar and status text around a long
    // operation, status messages and the shared box clipboard.
    void beginBusy() override;
    void endBusy(bool aborted) override;
    void showStatusMessage(const QString &text, int timeout) override;
    QStringList &boxClipboardRows() override { return boxClipboard; }

    // Builds actions, menus, tool bar and find box (again after the options change).
    void buildActions();
    // Enables the actions for the focused editor; editing is the editing flag.
    void refreshActionStates(bool editing);
    QComboBox *findBox() const { return findCombo; }
    QList<QAction *> allActions() const { return actionList; }

    // Loads path into the document editor with a guessed encoding; false
    // (and the editor as it was) when the file cannot be loaded.
    bool loadFile(const QString &path);
    // Reads path into editor with the document properties it holds.
    bool readDocumentFile(CodeEdit *editor, const QString &path);
    // Writes editor's document to path, the old file to its backup; false
    // when nothing was written.
    bool writeFile(const QString &path, CodeEdit *editor);

    QStringList boxClipboard;   // rows of the last box copy, shared by the editors

    bool runflg = false;
    bool previewflg = false;
    bool replaceflg = false;
    bool abortflg = false;

public slots:
    void changeFocusTab();
    void boxselmode();
    void othergrep();

private slots:
    void startSearchFromPathBox();
    // Status text and action check state for the mode an editor entered.
    void showEditMode(CodeEdit::EditMode mode, CodeEdit::EditMode previous);
    void onMouseDoubleClick(QMouseEvent *e);
    // The hit of the results line under the caret, in the external editor.
    void openResultInEditor();
    void onTimerProgressReport();
    void drainResults();
    void searchFinished(bool abort, QVector<int> vFindcnt);
    void slotInsertWord();
    void previewFile();
    void ungrep();
    void grepDialogPopup();
    void jumpLineDialogPopup();
    void newFile(const QString &fileName);
    void newFile();
    bool saveAsFile();
    void save();
    void redo();
    void undo();
    void paste();
    void copy();
    void cut();
    void selectAll();
    void about();
    void help();
    void optionDialogPopup();
    void openFile();
    void dofunctionkey();
    void findnext();
    void findprev();
    void propertyDialogPopup();
    void replaceDialogPopup();
    void jumpCursor();
    void findDialogPopup();
    void cvtZenToHan();
    void cvtHanToZen();
    void cvtUpper();
    void cvtLower();
    void cvtKataZen();
    void cvtKataHan();
    void cvtKatakana();
    void cvtHiragana();
    void on_pb_path_clicked();
    void on_pb_doGrep_clicked();
    void on_pb_doReplace_clicked();
    // File menu: undoes the last replace run from its journal.
    void undoReplace();

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void clearActions();
    void startSearch();
    void parsePatterns();
    void appendResultLines(const QVector<QString> &lines);
    int appendPendingResults(int maxLines);
    void writeSearchLog();
    void addUndoReplaceAction(QMenu *fileMenu);
    // Tells, in the status bar, of a replace run that did not finish.
    void noteInterruptedRun();
    void abortSearch();
    // The window's end of a stopped search whose engine is still inside one
    // line: a backtracking match cannot be interrupted.
    void endStoppedSearch();
    void releaseSearch();
    // Deletes a search given up by releaseSearch once its engine has ended.
    void reapRetiredSearch(SignalSpool *retired);
    // At the window's end: the ended ones deleted, the others left to the process's end.
    void leaveRetiredSearches();
    void collectSkipped();
    // Stops the search when the results view holds as much as it can.
    void stopWhenResultsFull();
    bool askToSave(CodeEdit *editor);
    // Before the editor gets another document: ask to save, note the position
    // left in the file history. False when the user keeps the document.
    bool leaveDocument(CodeEdit *editor);
    // The file history's side of a document: the caret left in the editor's
    // file is noted, and a file read again gets its caret back.
    void rememberPosition(const CodeEdit *editor);
    void restorePosition(CodeEdit *editor, const QString &path);
    // The conversion commands' worker; mode as TextOps::Conversion.
    void convertCharacters(int mode);
    bool takeDocument(CodeEdit *editor, const QString &path, const DocumentFile::ReadResult &read);
    void showDocumentProperties(CodeEdit *editor);
    // One find step in the focused editor, wrapping at the document's ends.
    void findStep(bool backward, CodeEdit *editor = nullptr);
    // Replaces before by after in editor, asking per match until the user
    // says all; returns how many were replaced.
    int replaceInEditor(CodeEdit *editor, const QString &before, const QString &after);
    DocumentFile::ReadOptions documentReadOptions() const;
    DocumentFile::WriteOptions documentWriteOptions() const;

    MainWindowForm form;
    QString appdir;        // the executable's folder: the programs beside it
    QString settingsdir;   // settings and input histories
    QString logdir;
    QString version;

    CodeEdit *patternEdit = nullptr;
    QTextEdit *helpEdit = nullptr;
    QPointer<HelpViewer> helpViewer;   // the manual, where the desktop cannot show it
    QSplitter *upperSplitter = nullptr;
    CodeEdit *resultsEdit = nullptr;
    // A large search's lines, held until the results' document takes them.
    DeferredLines *resultsBacklog = nullptr;
    CodeEdit *previewEdit = nullptr;
    QSplitter *lowerSplitter = nullptr;

    QProgressBar *busyProgress = nullptr;
    QLabel *encodingLabel = nullptr;
    QLabel *lineBreakLabel = nullptr;
    QLabel *modeLabel = nullptr;
    QProgressBar *spoolBar = nullptr;
    QProgressBar *fileLoadBar = nullptr;
    QProgressBar *searcherBar = nullptr;

    QString curfile;
    QString pathmask;
    QStringList searchlist;
    bool drainQueued = false;   // a drainResults() is posted
    // The running search's log, written as its lines are shown.
    std::unique_ptr<ResultText::LogWriter> searchLog;
    // The last search's log while a thread replaces the log files with it.
    std::unique_ptr<ResultText::LogWriter> committingLog;
    QThread *logCommit = nullptr;
    QStringList logFailures;   // written by logCommit, read after it ended
    QStringList searchLogPaths() const;
    void searchLogWritten();
    QStringList searchNotes;   // pattern lines and list entries left out of the running search
    // Left-out paths to name in the summary: (reason, path as shown), at most
    // ResultText::NamedSkipped of each reason.
    QVector<QPair<int, QString>> skippedNamed;
    QStringList replacelist;
    QStringList patternlines;
    int filecnt = 0;
    int linecnt = 0;
    int spoolmax = 0;       // largest pending count seen since the window was created
    QElapsedTimer starttime;
    QDateTime searchStartedAt;   // files changed after it are not replaced

    SignalSpool *spool = nullptr;
    QThread *workerThread = nullptr;
    // Stopped searches whose engine had not ended yet, with their threads.
    QVector<QPair<SignalSpool *, QThread *>> retiredSearches;
    QTimer *progressTimer = nullptr;
    QString pendingText;   // appendPendingResults' buffer, its memory kept

    QString prevfile;
    QString prevline;
    int prevblock = -1;     // results line number of prevline
    int previewline = 0;
    int previewcol = 0;

    // Actions, menus and the find box; built by buildActions().
    // ActionId is the creation order, so actionList[id] is that action once built.
    enum ActionId {
        ActExit, ActNew, ActOpen, ActSave, ActSaveAs, ActOption, ActHelp, ActVersion, ActAboutQt,
        ActCopy, ActCut, ActPaste, ActSelectAll, ActUndo, ActRedo,
        ActFindNext, ActFindPrev, ActReplace, ActFind, ActJumpLine, ActProperty, ActBoxSelect,
        ActOtherGrep, ActGrep, ActUngrep, ActTop, ActBottom, ActLineStart, ActLineEnd,
        ActInsertWord, ActUpper, ActLower, ActHanToZen, ActZenToHan,
        ActHiragana, ActKatakana, ActKataZen, ActKataHan,
        ActionCount
    };
    QAction *action(ActionId id) const { return actionList.value(id); }
    // Function-key bar hooks, run by buildActions() and refreshActionStates().
    void buildFunctionKeys();
    void refreshFunctionKeys();
    FunctionKeys::Mode functionKeyMode() const;
    void runFunctionKey(int key, bool shift);
    void takeKeyword(CodeEdit *editor);
    QList<QAction *> actionList;
    QComboBox *findCombo = nullptr;
    QVector<QPushButton *> functionButtons;
    QVector<QAction *> functionKeyActions;
    QString lastSearched;   // the find box text of the last find step
};
