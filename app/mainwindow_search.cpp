#include "app/mainwindow.h"

#include "app/searchprogress.h"
#include "editor/codeedit.h"
#include "editor/deferredlines.h"
#include "grep/patternline.h"
#include "grep/resulttext.h"
#include "grep/searchcheck.h"
#include "grep/signalspool.h"
#include "highlight/highlighter.h"
#include "platform/appfolders.h"
#include "platform/filenames.h"
#include "settings/appsettings.h"
#include "settings/history.h"
#include "settings/searchsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

const int kTickMs = 150;
// Lines found meanwhile are added in chunks for as long as one frame
// allows, then the events run: a fixed few per tick made a large result
// take many times the search's own time. A chunk is one change of the view,
// which costs about as much as laying out a thousand short lines.
const int kLinesPerChunk = 2000;
// Long lines make a chunk of fewer lines: its characters are copied too.
// Not much fewer: each change of the view lays out the lines at its end
// (for the scroll bar), which for lines of thousands of characters costs
// milliseconds.
const int kCharsPerChunk = 2 * 1024 * 1024;
const int kFrameMs = 16;
// Lines the relay holds for the window: beyond them the search waits for the
// window, so a result far larger than the window can show does not pile up.
const int kRelayLines = 200000;
// Characters the results view may hold; a text document cannot hold much
// more than a billion, and one this large already takes gigabytes.
const int kResultCharsMax = 512 * 1024 * 1024;
const unsigned long kLogWaitMs = 100;
const qint64 kLogWaitChars = 1024 * 1024;
// How long a stop waits for the engine before the window gives the search up.
const int kStopGraceMs = 120;
bool g_searchLeftRunning = false;

// The relay goes only after its thread has ended: that thread may still
// deliver queued signals to it. Its destructor waits for the engine.
void deleteSearch(SignalSpool *spool, QThread *thread)
{
    if (thread) {
        if (thread->isRunning()) {
            thread->exit(0);
            thread->wait();
        }
        delete thread;
    }
    delete spool;
}
const int kPathHistoryLimit = 50;

} // namespace

void MainWindow::on_pb_doGrep_clicked()
{
    abortflg = false;
    startSearch();
}

void MainWindow::parsePatterns()
{
    patternlines = patternEdit->toPlainText().split(QLatin1Char('\n'));
    searchlist.clear();
    replacelist.clear();
    const bool wholeWord = form.chk_word->isChecked();
    for (const QString &line : qAsConst(patternlines)) {
        QCoreApplication::processEvents();
        if (abortflg)
            break;
        QString search, replacement;
        if (PatternLine::parse(line, wholeWord, search, replacement)) {
            searchlist << search;
            replacelist << replacement;
        }
    }
}

void MainWindow::startSearch()
{
    AppSettings &s = AppSettings::instance();
    previewflg = false;
    replaceflg = false;
    runflg = true;
    starttime.start();
    searchStartedAt = QDateTime::currentDateTime();
    s.oneHitPerFile = form.chkSearch->isChecked() && form.chk_mfind->isChecked();

    parsePatterns();
    if (abortflg) {
        // Stopped while the pattern lines were read: nothing starts, and
        // there is nothing to complain about.
        runflg = false;
        return;
    }
    if (searchlist.isEmpty()) {
        runflg = false;
        QMessageBox::critical(this, tr("torbalo"),
                              QStringLiteral("検索パターン(/検索文字列/置換文字列/で)を入力してください"),
                              QMessageBox::Ok);
        return;
    }
    // Lines that are no valid expression are left out, and said so.
    searchNotes = SearchCheck::dropInvalidPatterns(searchlist, replacelist);
    pathmask = form.le_pathmask->currentText();
    pathmask.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A list's folder entries need the sub-folder option: left out, but not silently.
    searchNotes += SearchCheck::listFolderNotes(pathmask, form.chk_subdir->isChecked());
    QStringList problems = searchNotes;
    const QString maskProblem = SearchCheck::pathMaskProblem(pathmask);
    if (!maskProblem.isEmpty())
        problems.prepend(maskProblem);
    if (searchlist.isEmpty() || !maskProblem.isEmpty()) {
        // Nothing to search: the reason where the results would be, and below.
        runflg = false;
        statusBar()->showMessage(problems.first(), 5000);
        resultsBacklog->discard();
        resultsEdit->clear();
        appendResultLines(QVector<QString>(problems.begin(), problems.end()));
        resultsEdit->document()->setModified(false);
        form.tabWidget->setCurrentIndex(1);
        return;
    }

    waitForSearchLog();   // the last search's log is replaced before this one's starts
    resultsBacklog->discard();
    resultsEdit->clear();
    // The log is written as the results are shown, so that the end of a
    // large search does not wait for all of it.
    searchLog.reset(new ResultText::LogWriter(searchLogPaths()));
    // Appended results are not an edit to undo; recording each line as one
    // would double the memory of a large result.
    resultsEdit->setUndoRedoEnabled(false);
    // The lines are held and shown by a stand-in until the window is idle or
    // the user acts on them: a document of hundreds of thousands of lines
    // takes longer to build than the search that finds them.
    resultsBacklog->hold();
    for (CodeEdit *view : {resultsEdit, resultsBacklog->sliceEditor()}) {
        if (!view)
            continue;
        Highlighter *hl = view->getHighlighter();
        hl->setLanguage(QString(), QString());
        hl->setFindWords(searchlist, s.word);
    }

    form.tabWidget->setCurrentIndex(1);
    form.pb_doGrep->setEnabled(false);
    form.pb_doReplace->setEnabled(true);
    form.pb_doReplace->setText(stopButtonText());

    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<SearchRequest>("SearchRequest");

    releaseSearch();
    spool = new SignalSpool(this);
    // Every left-out path is named in the summary (the first of each kind).
    spool->setKeepSkipped(true);
    spool->setResultLimit(kRelayLines);
    skippedNamed.clear();
    // The relay lives on the worker thread; its end of search comes back queued.
    connect(spool, &SignalSpool::finished, this, &MainWindow::searchFinished, Qt::QueuedConnection);
    // Lines are taken as soon as a batch waits, not at the next tick: the
    // window then works beside the search instead of after it.
    connect(spool, &SignalSpool::linesWaiting, this, [this] {
        if (!drainQueued)
            drainResults();
    }, Qt::QueuedConnection);

    spoolBar->show();
    fileLoadBar->show();
    searcherBar->show();

    workerThread = new QThread();
    workerThread->start(QThread::InheritPriority);
    spool->moveToThread(workerThread);

    SearchRequest request;
    request.pathmask = SearchCheck::effectivePathMask(pathmask);
    request.searchlist = searchlist;
    request.replacelist = replacelist;
    request.caseflg = form.chk_case->isChecked();
    request.subdir = form.chk_subdir->isChecked();
    // Options inside a group box that is not ticked do not reach the search.
    request.search = form.chkSearch->isChecked();
    request.chkLine = request.search && form.chkLine->isChecked();
    request.chkRet = request.chkLine && form.chkRetLine->isChecked();
    request.nline = form.spnLine->value();
    request.options = searchOptionsFromSettings(s);
    filecnt = 0;
    linecnt = 0;

    if (!QMetaObject::invokeMethod(spool, "scan", Qt::QueuedConnection, Q_ARG(SearchRequest, request))) {
        // Nothing would ever end the search: give the window back at once.
        qWarning("the search could not be started");
        searchFinished(true, QVector<int>(searchlist.size(), 0));
        return;
    }

    progressTimer = new QTimer(this);
    connect(progressTimer, &QTimer::timeout, this, &MainWindow::onTimerProgressReport);
    progressTimer->start(kTickMs);
}

void MainWindow::appendResultLines(const QVector<QString> &lines)
{
    if (lines.isEmpty())
        return;
    // One insertion per batch: each line is its own paragraph, as if appended singly.
    const bool empty = resultsBacklog->characterCount() <= 1;
    QString text;
    int size = lines.size();
    for (const QString &line : lines)
        size += line.size();
    text.reserve(size);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += lines.at(i);
    }
    resultsBacklog->append(text);
    if (searchLog)
        searchLog->append(empty ? text : QLatin1Char('\n') + text);
}

void MainWindow::onTimerProgressReport()
{
    if (!spool)
        return;
    const int loaded = spool->loadCount();
    const int searched = spool->srchCount();
    const int pending = spool->pendingCount();
    spoolmax = qMax(spoolmax, pending);

    SearchProgress::showSpool(spoolBar, pending, spoolmax);
    SearchProgress::showFiles(fileLoadBar, searcherBar, loaded, searched);

    statusBar()->showMessage(spool->currentFile());
    collectSkipped();

    drainResults();
}

// Adds the lines found meanwhile for one frame; run at each tick and when the
// relay has a batch waiting. While more are waiting, the next frame follows
// as soon as the events have run, not a tick later: the search waits for the
// window once the relay is full.
void MainWindow::drainResults()
{
    drainQueued = false;
    if (!spool || !progressTimer)
        return;   // the end of the search takes the rest
    // The user wants the lines in the editor: the relay holds the new ones
    // (the search waits once it is full) until the editor has caught up.
    if (resultsBacklog->isCatchingUp())
        return;
    const bool blocked = resultsEdit->blockSignals(true);
    QElapsedTimer frame;
    frame.start();
    while (!abortflg && appendPendingResults(kLinesPerChunk) > 0 && !frame.hasExpired(kFrameMs)) {
    }
    resultsEdit->blockSignals(blocked);
    stopWhenResultsFull();
    if (!abortflg && !drainQueued && spool->pendingCount() > 0) {
        drainQueued = true;
        QTimer::singleShot(0, this, &MainWindow::drainResults);
    }
}

// Up to maxLines of the relay's lines, formatted straight into one text
// and inserted at once: no string per line, and one change of the view.
int MainWindow::appendPendingResults(int maxLines)
{
    pendingText.resize(0);   // clear() would give its memory back
    const int n = spool->waitForText(pendingText, 0, maxLines, kCharsPerChunk);
    if (n == 0)
        return 0;
    pendingText.chop(1);   // each line came with its line feed
    if (searchLog && resultsBacklog->characterCount() > 1)
        searchLog->append(QStringLiteral("\n"));
    resultsBacklog->append(pendingText);
    if (searchLog)
        searchLog->append(pendingText);
    return n;
}

void MainWindow::stopWhenResultsFull()
{
    if (abortflg || resultsBacklog->characterCount() < kResultCharsMax)
        return;
    searchNotes << ResultText::resultsFullText(resultsBacklog->lineCount());
    abortSearch();
}

void MainWindow::searchFinished(bool abort, QVector<int> vFindcnt)
{
    // A search given up after a stop may still report its end.
    if (sender() && sender() != spool)
        return;
    if (progressTimer) {
        progressTimer->stop();
        delete progressTimer;
        progressTimer = nullptr;
    }
    const bool blocked = resultsEdit->blockSignals(true);
    int unshownLines = 0;

    if (spool) {
        filecnt = spool->hitFileCount();
        linecnt = spool->hitLineCount();
        const int n = spool->pendingCount();
        spoolBar->setRange(0, n);
        // Appended in chunks with the event loop serviced between them, so a
        // large result keeps the window alive. A stop asked for before or
        // meanwhile ends it here too: appending every line found would take
        // seconds, and the stop must be honoured at once. Each chunk is
        // formatted only when appended: the relay's compact form costs less
        // memory than the lines as strings.
        // Events every 30 ms rather than every chunk: each turn repaints the
        // view, which costs as much as appending a thousand lines.
        QElapsedTimer slice;
        for (int i = 0; i < n;) {
            if (i == 0 || slice.hasExpired(30)) {
                QCoreApplication::processEvents();
                slice.start();
            }
            if (abortflg) {
                abort = true;
                unshownLines = n - i;
                break;
            }
            const int taken = appendPendingResults(kLinesPerChunk);
            if (taken == 0)
                break;
            i += taken;
            stopWhenResultsFull();
            spoolBar->setValue(i);
            spoolBar->setFormat(SearchProgress::spoolText(i));
        }
        pendingText = QString();
        spool->abortScan();
    }

    QStringList notes = searchNotes;
    if (spool) {
        const QVector<int> counts = spool->skipCounts();
        notes += ResultText::skipLines(counts);
        // Each left-out file, folder or line is named, as torbalo-grep names
        // them on standard error: a file over the size limit may hold hits.
        collectSkipped();
        // In path order: the engine finishes files in no fixed order.
        std::sort(skippedNamed.begin(), skippedNamed.end());
        for (int reason = 0; reason < SkipReasonCount; ++reason) {
            int named = 0;
            for (const auto &s : qAsConst(skippedNamed)) {
                if (s.first == reason) {
                    notes << ResultText::skippedPathText(s.second, SkipReason(reason));
                    ++named;
                }
            }
            if (counts.value(reason) > named)
                notes << ResultText::moreSkippedText(counts.value(reason) - named, SkipReason(reason));
        }
        skippedNamed.clear();
    }
    if (unshownLines > 0)
        notes << ResultText::unshownLinesText(unshownLines);
    const QStringList summary = ResultText::summaryLines(abort, searchlist, vFindcnt, filecnt, linecnt,
                                                         starttime.elapsed(), notes);
    // The time line, the notes and the closing empty line follow the counts.
    const int countsEnd = summary.size() - 2 - notes.size();
    QVector<QString> head, tail;
    for (int i = 0; i < summary.size(); ++i)
        (i < countsEnd ? head : tail).append(summary.at(i));
    appendResultLines(head);
    if (!resultsEdit->hasFocus())
        resultsEdit->ensureCursorVisible();
    appendResultLines(tail);

    previewflg = true;
    replaceflg = true;
    resultsEdit->setUndoRedoEnabled(true);
    resultsEdit->blockSignals(blocked);

    writeSearchLog();

    if (!pathmask.trimmed().isEmpty()) {
        QStringList &history = AppSettings::instance().pathhistory;
        pushHistory(history, pathmask, kPathHistoryLimit);
        const QString text = form.le_pathmask->currentText();
        form.le_pathmask->clear();
        form.le_pathmask->addItems(history);
        form.le_pathmask->setEditText(text);
    }

    activateWindow();
    raise();

    releaseSearch();

    spoolBar->hide();
    fileLoadBar->hide();
    searcherBar->hide();
    form.pb_doGrep->setEnabled(true);
    form.pb_doReplace->setText(replaceButtonText());
    form.pb_doReplace->setEnabled(!form.chkSearch->isChecked());
    runflg = false;
    // A few lines go in at once; many while the window waits for the user.
    resultsBacklog->settleWhenIdle();
}

void MainWindow::writeSearchLog()
{
    waitForSearchLog();
    std::unique_ptr<ResultText::LogWriter> log = std::move(searchLog);
    // Only what was appended since the search began is in it; anything else
    // written to the view meanwhile, and the log is written again from the view.
    if (!log || log->size() != resultsBacklog->characterCount() - 1) {
        resultsBacklog->settle();
        log.reset(new ResultText::LogWriter(searchLogPaths()));
        const QTextDocument *doc = resultsEdit->document();
        QString text;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            if (b != doc->begin())
                text += QLatin1Char('\n');
            text += b.text();   // toPlainText() would turn U+00A0 into a blank
        }
        log->append(text);
    }
    // The view's text is in the log; an edit from now on makes it differ.
    resultsEdit->document()->setModified(false);
    // Replacing the logs waits for the disk, which can take longer than a
    // stopped search may wait: it is done on a thread of its own, and the
    // window goes on once it is done or after kLogWaitMs. A large log is not
    // waited for at all: its sync takes that long anyway.
    const bool small = log->size() < kLogWaitChars;
    committingLog = std::move(log);
    logCommit = QThread::create([this] { logFailures = committingLog->commit(); });
    connect(logCommit, &QThread::finished, this, &MainWindow::searchLogWritten);
    logCommit->start();
    if (small && logCommit->wait(kLogWaitMs))
        searchLogWritten();
}

void MainWindow::searchLogWritten()
{
    if (!logCommit)
        return;
    logCommit->wait();
    delete logCommit;
    logCommit = nullptr;
    committingLog.reset();
    if (logFailures.isEmpty()) {
        statusBar()->showMessage(ResultText::logWrittenText(), 2000);
    } else {
        statusBar()->showMessage(ResultText::logFailedText(logFailures.first()), 5000);
        logFailures.clear();
    }
}

void MainWindow::waitForSearchLog()
{
    searchLogWritten();
}

QStringList MainWindow::searchLogPaths() const
{
    QStringList paths{Platform::appFolders().state + QLatin1String("torbalo.log")};
    // No path: the document is itself a log and gets no copy.
    if (!curfile.isEmpty())
        paths << ResultText::logPathBeside(curfile);
    return paths;
}

bool MainWindow::searchLeftRunning()
{
    return g_searchLeftRunning;
}

void MainWindow::releaseSearch()
{
    // An engine still inside one line would hold the window until the match
    // returns (minutes for some patterns on a long line): the search is set
    // aside and deleted once its engine reports the end.
    if (spool && !spool->isFinished()) {
        spool->abortScan();
        SignalSpool *retired = spool;
        disconnect(retired, nullptr, this, nullptr);
        connect(retired, &SignalSpool::finished, this, [this, retired] { reapRetiredSearch(retired); },
                Qt::QueuedConnection);
        retiredSearches.append({retired, workerThread});
        spool = nullptr;
        workerThread = nullptr;
        // It may have ended before the connection was made.
        if (retired->isFinished())
            QTimer::singleShot(0, this, [this, retired] { reapRetiredSearch(retired); });
        return;
    }
    deleteSearch(spool, workerThread);
    spool = nullptr;
    workerThread = nullptr;
}

// Drained at every tick, so that a search that leaves out thousands of
// files holds only the few it will name.
void MainWindow::collectSkipped()
{
    if (!spool)
        return;
    QVector<SignalSpool::Skipped> skipped;
    spool->takeSkipped(skipped);
    int kept[SkipReasonCount] = {};
    for (const auto &s : qAsConst(skippedNamed))
        ++kept[s.first];
    for (const SignalSpool::Skipped &s : qAsConst(skipped)) {
        const int reason = int(s.reason);
        if (reason < 0 || reason >= SkipReasonCount)
            continue;
        const int limit = s.reason == SkipReason::TooComplex ? SignalSpool::NamedTooComplex : ResultText::NamedSkipped;
        if (kept[reason] >= limit)
            continue;
        ++kept[reason];
        skippedNamed.append({reason, Platform::displayPath(s.path)});
    }
}

void MainWindow::reapRetiredSearch(SignalSpool *retired)
{
    for (int i = 0; i < retiredSearches.size(); ++i) {
        if (retiredSearches.at(i).first != retired)
            continue;
        if (!retired->isFinished())
            return;
        QThread *thread = retiredSearches.at(i).second;
        retiredSearches.removeAt(i);
        deleteSearch(retired, thread);
        return;
    }
}

void MainWindow::leaveRetiredSearches()
{
    const auto retired = retiredSearches;
    for (const auto &r : retired) {
        if (r.first->isFinished())
            reapRetiredSearch(r.first);
        else
            g_searchLeftRunning = true;
    }
}

void MainWindow::abortSearch()
{
    if (!runflg && !spool)
        return;
    runflg = false;
    abortflg = true;
    form.pb_doGrep->setEnabled(false);
    form.pb_doReplace->setEnabled(false);
    if (spool) {
        spool->abortScan();
        QTimer::singleShot(kStopGraceMs, this, &MainWindow::endStoppedSearch);
    }
}

void MainWindow::endStoppedSearch()
{
    if (spool && abortflg && !spool->isFinished())
        searchFinished(true, QVector<int>());
}

void MainWindow::on_pb_path_clicked()
{
    QString text = form.le_pathmask->currentText();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? text.left(slash) : QString();
    const QString mask = slash >= 0 ? text.mid(slash + 1) : text;
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("フォルダを選択してください"), folder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty())
        return;
    form.le_pathmask->setEditText(chosen + QLatin1Char('/') + mask);
}
