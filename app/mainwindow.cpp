#include "app/mainwindow.h"

#include "document/documentmessages.h"
#include "editor/codeedit.h"
#include "editor/deferredlines.h"
#include "editor/visiblehighlight.h"
#include "grep/signalspool.h"
#include "grep/textencoding.h"
#include "highlight/highlighter.h"
#include "navigation/navigationmessages.h"
#include "platform/appfolders.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "settings/appsettings.h"
#include "settings/fontnames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressBar>
#include <QSplitter>
#include <QTextCodec>
#include <QTextEdit>
#include <QTextStream>
#include <QThread>
#include <QTimer>

static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

MainWindow::MainWindow(const QString &file, const QString &pathmaskArg, QWidget *parent)
    : QMainWindow(parent)
{
    initResources();
    AppSettings &s = AppSettings::instance();

    form.setupUi(this);
    version = QStringLiteral("3.00");
    // The option dialog's initial states of the search.
    form.chk_case->setChecked(s.grep_case);
    form.chk_subdir->setChecked(s.grep_subdir);

    QLoggingCategory::setFilterRules(QStringLiteral("qt.network.ssl.warning=false"));

    appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    settingsdir = Platform::appFolders().settings;
    logdir = Platform::appFolders().state + QLatin1String("log");
    QDir().mkpath(logdir);

    setWindowTitle(tr("torbalo64"));
    setFont(localFont(s.inpFont));

    // The Shift-JIS codec maps the vendor characters only with cp932 listed.
    TextEncoding::initJapaneseCodecs();

    // The form's fixed widths need more room than the window's nominal
    // minimum with these fonts; narrower, its rows would overlap.
    setMinimumWidth(qMax(minimumWidth(), centralWidget()->minimumSizeHint().width()));
    resize(s.size);
    move(s.pos);
    if (s.geometry.size() > 1)
        restoreGeometry(s.geometry);

    upperSplitter = new QSplitter(Qt::Horizontal, this);
    patternEdit = new CodeEdit(this, this);
    patternEdit->applyEditorStyle();
    upperSplitter->addWidget(patternEdit);
    QFile memo(Platform::appFolders().dataFile(QStringLiteral("regexpmemo.html")));
    if (memo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&memo);
        in.setCodec(Platform::textLocaleCodec());
        helpEdit = new QTextEdit(this);
        helpEdit->setHtml(in.readAll());
        helpEdit->document()->setModified(false);
        upperSplitter->addWidget(helpEdit);
    }
    form.horizontalLayout_4->addWidget(upperSplitter);

    lowerSplitter = new QSplitter(Qt::Vertical, this);
    resultsEdit = new CodeEdit(this, this);
    resultsEdit->applyEditorStyle();
    resultsEdit->getHighlighter()->setGrepMode(true);
    highlightVisibleBlocksOnly(resultsEdit, resultsEdit->getHighlighter());
    resultsEdit->getHighlighter()->setLanguage(QString(), QString());
    connect(resultsEdit, SIGNAL(cursorPositionChanged()), this, SLOT(previewFile()));
    connect(resultsEdit, SIGNAL(mouseDoubleClicked(QMouseEvent*)), this, SLOT(onMouseDoubleClick(QMouseEvent*)));
    // Users delete result lines, never type new ones: Enter opens the hit.
    resultsEdit->setEntryView(true);
    connect(resultsEdit, &CodeEdit::lineActivated, this, &MainWindow::openResultInEditor);
    resultsBacklog = new DeferredLines(resultsEdit);
    previewEdit = new CodeEdit(this, this);
    previewEdit->applyEditorStyle();
    lowerSplitter->addWidget(resultsEdit);
    lowerSplitter->addWidget(previewEdit);
    form.verticalLayout2->addWidget(lowerSplitter);

    for (CodeEdit *editor : {patternEdit, resultsEdit, previewEdit})
        connect(editor, &CodeEdit::editModeChanged, this, &MainWindow::showEditMode);
    buildActions();

    busyProgress = new QProgressBar(this);
    busyProgress->setFixedWidth(150);
    // No taller than the status text: the bar must not cost a result line.
    busyProgress->setFixedHeight(busyProgress->fontMetrics().height());
    busyProgress->hide();
    encodingLabel = new QLabel(this);
    lineBreakLabel = new QLabel(this);
    // The focused editor's box or group mode, beside the passing messages
    // that each edit shows.
    modeLabel = new QLabel(this);
    modeLabel->setObjectName(QStringLiteral("modeLabel"));
    statusBar()->addPermanentWidget(modeLabel);
    statusBar()->addPermanentWidget(busyProgress);
    statusBar()->addPermanentWidget(encodingLabel);
    statusBar()->addPermanentWidget(lineBreakLabel);

    refreshActionStates(false);
    form.tabWidget->setCurrentIndex(0);

    // The preview editor is a new document too until a file is shown in it;
    // without this its text would be saved with CR line breaks.
    previewEdit->setDocumentProperties(s.newfile_codeset, s.newfile_lb, s.newfile_bom);

    QString doc = file;
    doc.remove(QLatin1Char('"'));
    curfile.clear();
    if (doc.isEmpty() || !QFileInfo::exists(doc)) {
        newFile(doc);
    } else if (loadFile(doc)) {
        curfile = doc;
    } else {
        // Not under that name: a save would replace the file it could not load.
        newFile(QString());
    }

    QString mask = pathmaskArg;
    mask.replace(QLatin1Char('\\'), QLatin1Char('/'));
    form.le_pathmask->setEditText(mask);
    if (form.le_pathmask->lineEdit())
        form.le_pathmask->lineEdit()->setFont(localFont(s.inpFont));

    connect(form.tabWidget, SIGNAL(currentChanged(int)), this, SLOT(changeFocusTab()));
    connect(qApp, SIGNAL(focusChanged(QWidget*,QWidget*)), this, SLOT(changeFocusTab()));
    installEventFilter(this);
    form.le_pathmask->installEventFilter(this);
    if (QLineEdit *edit = form.le_pathmask->lineEdit()) {
        edit->installEventFilter(this);
        // While the history popup is open it hands Return to the line edit
        // past every event filter: the first Return only closed the popup.
        connect(edit, &QLineEdit::returnPressed, this, &MainWindow::startSearchFromPathBox);
    }
    patternEdit->installEventFilter(this);
    form.pb_doGrep->setDefault(true);

    auto makeBar = [this](int max) {
        auto *bar = new QProgressBar(this);
        bar->setFixedSize(110, 20);
        bar->setRange(0, max);
        bar->hide();
        form.layoutThread->addWidget(bar);
        return bar;
    };
    spoolBar = makeBar(100);
    spoolBar->setStyleSheet(QStringLiteral("QProgressBar { text-align: center; background-color: #770000;}"));
    fileLoadBar = makeBar(50);
    searcherBar = makeBar(50);

    changeFocusTab();
    // Once the window is up, after the messages of its first focus.
    QTimer::singleShot(0, this, &MainWindow::noteInterruptedRun);
}

MainWindow::~MainWindow()
{
    disconnect(qApp, SIGNAL(focusChanged(QWidget*,QWidget*)), this, SLOT(changeFocusTab()));
    removeEventFilter(this);
    form.le_pathmask->removeEventFilter(this);
    if (form.le_pathmask->lineEdit())
        form.le_pathmask->lineEdit()->removeEventFilter(this);
    patternEdit->removeEventFilter(this);

    // A search still running ends here: the relay's destructor waits for the engine.
    abortSearch();
    releaseSearch();
    waitForSearchLog();
    leaveRetiredSearches();

    AppSettings &s = AppSettings::instance();
    s.geometry = saveGeometry();
    s.pos = pos();
    s.size = size();
    s.layoutsplitter = splitterState();
    s.save(settingsdir);
    clearActions();
}

// Marks the blob as this program's two splitters.
static constexpr quint32 kSplitterStateTag = 0x74627370;

QByteArray MainWindow::splitterState() const
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out << quint32(kSplitterStateTag) << upperSplitter->saveState() << lowerSplitter->saveState();
    return state;
}

void MainWindow::restoreSplitters(const QByteArray &state)
{
    QDataStream in(state);
    quint32 tag = 0;
    QByteArray upper, lower;
    in >> tag >> upper >> lower;
    if (in.status() != QDataStream::Ok || tag != kSplitterStateTag)
        return;
    upperSplitter->restoreState(upper);
    lowerSplitter->restoreState(lower);
}

CodeEdit *MainWindow::resultsEditor() const
{
    resultsBacklog->settle();
    return resultsEdit;
}

CodeEdit *MainWindow::documentEditor() const
{
    return form.tabWidget->currentIndex() == 1 ? previewEdit : patternEdit;
}

CodeEdit *MainWindow::focusedEditor() const
{
    if (previewEdit->hasFocus())
        return previewEdit;
    if (resultsEdit->hasFocus())
        return resultsEdit;
    return patternEdit;
}

void MainWindow::beginBusy()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busyProgress->setRange(0, 100);
    busyProgress->setValue(1);
    busyProgress->show();
    statusBar()->showMessage(QStringLiteral("処理中...."));
}

void MainWindow::endBusy(bool aborted)
{
    statusBar()->showMessage(aborted ? QStringLiteral("処理中止") : QStringLiteral("処理終了"), 2000);
    busyProgress->setRange(0, 100);
    busyProgress->setValue(99);
    busyProgress->hide();
    QApplication::restoreOverrideCursor();
}

void MainWindow::showStatusMessage(const QString &text, int timeout)
{
    statusBar()->showMessage(text, timeout);
}

void MainWindow::changeFocusTab()
{
    CodeEdit *doc = documentEditor();
    if (!doc)
        return;
    QString title = tr("torbalo");
    if (doc->isReadOnly())
        title += QLatin1String(" --ReadOnly-- ");
    title += QLatin1String(" - ");
    const QString name = Platform::displayPath(doc->getFileName());
    if (name.isEmpty())
        title += QStringLiteral("新規作成");
    else if (doc->document()->isModified())
        title += QStringLiteral("＊") + name;
    else
        title += name;
    setWindowTitle(title);
    // The labels follow the document editor: a new document and the other
    // tab's editor kept showing the last loaded file's encoding.
    showDocumentProperties(doc);
    refreshActionStates(true);
}

bool MainWindow::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_K && (key->modifiers() & Qt::ControlModifier)) {
            if (patternEdit->hasFocus())
                form.le_pathmask->setFocus();
            else
                patternEdit->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            if (runflg) {
                abortSearch();
                return true;
            }
            return QMainWindow::eventFilter(obj, event);
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && (focus == form.le_pathmask || focus == form.le_pathmask->lineEdit())) {
                startSearchFromPathBox();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(obj, event);
}

// Return in the path box does what the search button does, and like the
// disabled button nothing while a search runs.
void MainWindow::startSearchFromPathBox()
{
    if (runflg)
        return;
    on_pb_doGrep_clicked();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (helpEdit && helpEdit->document()->isModified()) {
        // An installed copy keeps the user's notes as the user's own copy.
        QFile memo(settingsdir + QLatin1String("regexpmemo.html"));
        if (memo.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            QTextStream out(&memo);
            out.setCodec(Platform::textLocaleCodec());
            out << helpEdit->toHtml();
        }
    }
    if (askToSave(previewEdit) && askToSave(patternEdit)) {
        // Reopened in the next session, the files show where they were left.
        rememberPosition(patternEdit);
        rememberPosition(previewEdit);
        event->accept();
    } else {
        event->ignore();
    }
}

bool MainWindow::askToSave(CodeEdit *editor)
{
    if (editor->isReadOnly() || !editor->document()->isModified())
        return true;
    // A document without a file is named after its tab: the user must know
    // which of the two is meant.
    QString name = editor->getFileName();
    if (name.isEmpty())
        name = NavigationMessages::unnamedDocument().arg(form.tabWidget->tabText(editor == previewEdit ? 1 : 0));
    const int answer = QMessageBox::information(this, QStringLiteral("torbalo"),
                                                NavigationMessages::askToSave().arg(name),
                                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                QMessageBox::Yes);
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes)
        return false;
    // save() and saveAsFile() act on the document editor.
    if (editor != documentEditor())
        form.tabWidget->setCurrentIndex(editor == previewEdit ? 1 : 0);
    if (editor->getFileName().isEmpty())
        return saveAsFile();
    save();
    return !editor->document()->isModified();
}

DocumentFile::ReadOptions MainWindow::documentReadOptions() const
{
    const AppSettings &s = AppSettings::instance();
    DocumentFile::ReadOptions options;
    options.detect.sampleSize = s.codechksize;
    options.detect.detectSize = s.newfile_detectsize;
    options.defaults.encoding = TextEncoding::encodingFromInt(s.newfile_codeset);
    options.defaults.lineBreak = TextEncoding::lineBreakFromInt(s.newfile_lb);
    options.defaults.bom = s.newfile_bom;
    return options;
}

DocumentFile::WriteOptions MainWindow::documentWriteOptions() const
{
    const AppSettings &s = AppSettings::instance();
    DocumentFile::WriteOptions options;
    options.numberedBackups = s.backno;
    options.backupFolder = s.backuppath;
    return options;
}

static DocumentProperties propertiesOf(const CodeEdit *editor)
{
    DocumentProperties properties;
    properties.encoding = TextEncoding::encodingFromInt(editor->documentCodec());
    properties.lineBreak = TextEncoding::lineBreakFromInt(editor->documentLineBreak());
    properties.bom = editor->documentBom();
    return properties;
}

void MainWindow::showDocumentProperties(CodeEdit *editor)
{
    encodingLabel->setText(QLatin1String(TextEncoding::EncodingNames[editor->documentCodec()]));
    lineBreakLabel->setText(QLatin1String(TextEncoding::LineBreakNames[editor->documentLineBreak()]));
}

bool MainWindow::loadFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    CodeEdit *editor = documentEditor();
    beginBusy();
    statusBar()->showMessage(DocumentMessages::reading());
    const bool ok = takeDocument(editor, path, DocumentFile::load(path, documentReadOptions()));
    // The labels describe the document shown, which a refused load left as it was.
    showDocumentProperties(editor);
    return ok;
}

bool MainWindow::readDocumentFile(CodeEdit *editor, const QString &path)
{
    if (!editor || path.isEmpty())
        return false;
    beginBusy();
    statusBar()->showMessage(DocumentMessages::reading());
    return takeDocument(editor, path, DocumentFile::read(path, propertiesOf(editor), documentReadOptions()));
}

// Puts what was read into editor, or reports why nothing was; the editor's
// document and undo history are touched only once the file is read whole.
bool MainWindow::takeDocument(CodeEdit *editor, const QString &path, const DocumentFile::ReadResult &read)
{
    switch (read.status) {
    case DocumentFile::ReadStatus::Ok:
        break;
    case DocumentFile::ReadStatus::TooLarge:
        endBusy(false);
        QMessageBox::critical(this, appTitle(), DocumentMessages::tooLarge(), QMessageBox::Ok);
        return false;
    case DocumentFile::ReadStatus::Binary:
        endBusy(false);
        statusBar()->showMessage(DocumentMessages::binaryFile(), 5000);
        QApplication::beep();
        return false;
    case DocumentFile::ReadStatus::Missing:
    case DocumentFile::ReadStatus::Unreadable:
        endBusy(false);
        statusBar()->showMessage(read.status == DocumentFile::ReadStatus::Missing ? DocumentMessages::missing()
                                                                                  : DocumentMessages::readError(),
                                 5000);
        QApplication::beep();
        return false;
    }

    // Also a reload of the same file keeps its caret that way.
    rememberPosition(editor);
    editor->setUpdatesEnabled(false);
    editor->setUndoRedoEnabled(false);
    // Cleared before the language is set, which highlights the whole document again.
    editor->clear();
    editor->getHighlighter()->setLanguage(QFileInfo(path).suffix(), QString());
    editor->setPlainText(read.text);
    editor->document()->setModified(false);
    editor->setUndoRedoEnabled(true);
    editor->setUpdatesEnabled(true);
    editor->setLoadedLength(read.text.size());
    editor->setDocumentProperties(TextEncoding::toInt(read.properties.encoding),
                                  TextEncoding::toInt(read.properties.lineBreak), read.properties.bom);
    editor->setReadOnly(false);
    editor->setLockFlags(read.readOnly ? 1 : 0);
    editor->setUnfaithfulLoad(!read.faithful);
    editor->setMixedLineBreaks(read.mixedLineBreaks);
    // A new document shows all its lines; the filter of the old one is gone.
    editor->setGrepView(false);

    if (!resultsEdit->hasFocus()) {
        editor->moveCursor(1);
        restorePosition(editor, path);
        editor->setFocus();
        editor->ensureCursorVisible();
    }
    refreshActionStates(true);
    endBusy(false);

    QString message = DocumentMessages::loaded().arg(read.text.size());
    if (!read.faithful)
        message += DocumentMessages::notFaithful().arg(QLatin1String(TextEncoding::encodingName(read.properties.encoding)));
    if (read.mixedLineBreaks)
        message += DocumentMessages::mixedLineBreaks().arg(QLatin1String(TextEncoding::lineBreakName(read.properties.lineBreak)));
    statusBar()->showMessage(message, 5000);

    editor->setFileName(path);
    changeFocusTab();
    return true;
}

bool MainWindow::writeFile(const QString &path, CodeEdit *editor)
{
    if (path.isEmpty() || !editor)
        return false;
    // A file made read-only after it was opened, or chosen in "save as", is
    // written over only when the user agrees; it stays read-only.
    if (Platform::fileAttributes(path).readOnly()
        && QMessageBox::question(this, appTitle(), DocumentMessages::askReadOnly().arg(path),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        statusBar()->showMessage(DocumentMessages::saveCancelled(), 2000);
        return false;
    }
    const DocumentProperties properties = propertiesOf(editor);
    const QString encodingName = QLatin1String(TextEncoding::encodingName(properties.encoding));
    beginBusy();
    const DocumentFile::Encoded encoded = DocumentFile::encode(DocumentFile::documentText(*editor->document()), properties);

    // Nothing is changed on disk behind the user's back: characters the
    // encoding lacks, or bytes of the file that never became text, are
    // written differently only when the user agrees.
    // One question at most; the one naming a line goes first (the marks
    // left by invalid bytes are themselves unrepresentable in most encodings).
    QString question;
    if (encoded.firstUnrepresentableLine > 0)
        question = DocumentMessages::askUnrepresentable().arg(encoded.firstUnrepresentableLine).arg(encodingName);
    else if (editor->isUnfaithfulLoad())
        question = DocumentMessages::askNotFaithful().arg(encodingName);
    else if (editor->hasMixedLineBreaks())
        question = DocumentMessages::askMixedLineBreaks().arg(
            QLatin1String(TextEncoding::lineBreakName(properties.lineBreak)));
    if (!question.isEmpty()) {
        endBusy(false);
        const int answer = QMessageBox::question(this, appTitle(), question,
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            statusBar()->showMessage(DocumentMessages::saveCancelled(), 2000);
            return false;
        }
        beginBusy();
    }

    const DocumentFile::WriteResult written = DocumentFile::write(path, encoded.bytes, documentWriteOptions());
    switch (written.status) {
    case DocumentFile::WriteStatus::Ok:
        break;
    case DocumentFile::WriteStatus::BackupFailed:
        endBusy(false);
        QMessageBox::critical(this, appTitle(), DocumentMessages::renameFailed().arg(written.target, written.backup),
                              QMessageBox::Ok);
        return false;
    case DocumentFile::WriteStatus::NotAFile:
    case DocumentFile::WriteStatus::WriteFailed:
    case DocumentFile::WriteStatus::ReplaceFailed:
    case DocumentFile::WriteStatus::Changed:
    case DocumentFile::WriteStatus::NotRecorded:
        endBusy(false);
        statusBar()->showMessage(DocumentMessages::saveError(), 5000);
        QApplication::beep();
        return false;
    }

    editor->document()->setModified(false);
    editor->setUnfaithfulLoad(false);
    editor->setMixedLineBreaks(false);
    endBusy(false);
    if (written.linksSplit)
        statusBar()->showMessage(DocumentMessages::savedLinksSplit(), 8000);
    else
        statusBar()->showMessage(DocumentMessages::saved(), 2000);
    editor->setFileName(path);
    changeFocusTab();
    curfile = path;
    return true;
}

void MainWindow::save()
{
    CodeEdit *doc = documentEditor();
    if (doc->isReadOnly())
        return;
    if (doc->getFileName().isEmpty())
        saveAsFile();
    else
        writeFile(doc->getFileName(), doc);
}

bool MainWindow::saveAsFile()
{
    CodeEdit *doc = documentEditor();
    if (doc->isReadOnly())
        return false;
    QString folder = doc->getFileName().isEmpty() ? QString() : QFileInfo(doc->getFileName()).path();
    if (folder.isEmpty() || folder == QLatin1String(".")) {
        QString mask = form.le_pathmask->currentText();
        mask.replace(QLatin1Char('\\'), QLatin1Char('/'));
        folder = mask.isEmpty() ? AppSettings::instance().defaultpath : QFileInfo(mask).path();
        if (folder.isEmpty())
            folder = QStringLiteral(".");
    }
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("名前を付けて保存"), folder);
    return writeFile(path, doc);
}

void MainWindow::openFile()
{
    CodeEdit *doc = documentEditor();
    const QString folder = doc->getFileName().isEmpty() ? AppSettings::instance().defaultpath
                                                        : QFileInfo(doc->getFileName()).path();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("ファイルを開く"), folder);
    // Edits are not dropped unasked for the file chosen.
    if (path.isEmpty() || !askToSave(doc))
        return;
    loadFile(path);
}

void MainWindow::newFile(const QString &fileName)
{
    const AppSettings &s = AppSettings::instance();
    CodeEdit *doc = documentEditor();
    doc->setFileName(fileName);
    doc->getHighlighter()->setLanguage(QFileInfo(fileName).suffix(), QString());
    doc->setDocumentProperties(s.newfile_codeset, s.newfile_lb, s.newfile_bom);
    doc->setUnfaithfulLoad(false);
    doc->setMixedLineBreaks(false);
    doc->moveCursor(1);
    doc->setFocus();
    doc->ensureCursorVisible();
    // Also enables the editing actions again.
    changeFocusTab();
}

void MainWindow::newFile()
{
    CodeEdit *doc = documentEditor();
    if (!leaveDocument(doc)) {
        changeFocusTab();
        return;
    }
    // Nothing of the document left behind carries over: not its text, not a
    // read-only lock, not its line filter.
    doc->setLockFlags(0);
    doc->setReadOnly(false);
    doc->setGrepView(false);
    doc->clear();
    doc->document()->setModified(false);
    if (doc == previewEdit) {
        prevfile.clear();
        prevline.clear();
        prevblock = -1;
    }
    newFile(QString());
}

void MainWindow::redo() { documentEditor()->redo(); }
void MainWindow::undo() { documentEditor()->undo(); }
void MainWindow::paste() { documentEditor()->paste(); }
void MainWindow::copy() { documentEditor()->copy(); }
void MainWindow::cut() { documentEditor()->cut(); }
void MainWindow::selectAll() { documentEditor()->selectAll(); }
