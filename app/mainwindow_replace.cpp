#include "app/mainwindow.h"

#include "editor/codeedit.h"
#include "replace/replacemessages.h"
#include "replace/replacerun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// How often a long run repaints its progress and looks for Escape.
const int kServiceMs = 50;
// Skipped files and passed-over lines named in the completion box.
const int kListedInBox = 10;

// The window's side of a run: the busy bar counts files, the status names
// the current one, and Escape or the "中止" button stops the run between two
// files. Other input waits until the run ends, so nothing else (a search, an
// edit, closing the window) can start in the middle of it.
class WindowReplaceProgress : public QObject, public ReplaceProgress
{
public:
    WindowReplaceProgress(MainWindow &window, QPushButton *stopButton)
        : m_window(window), m_stopButton(stopButton)
    {
        qApp->installEventFilter(this);
    }
    ~WindowReplaceProgress() override { qApp->removeEventFilter(this); }

    void started(int files) override
    {
        QProgressBar *bar = m_window.busyBar();
        bar->setRange(0, qMax(files, 1));
        bar->setValue(0);
        bar->show();
        QCoreApplication::processEvents();
        m_clock.start();
    }

    void fileStarted(int done, const QString &path) override
    {
        if (done > 0 && m_clock.elapsed() < kServiceMs)
            return;
        m_window.busyBar()->setValue(done);
        m_window.statusBar()->showMessage(path);
        QCoreApplication::processEvents();
        m_clock.restart();
    }

    bool stopRequested() override
    {
        // While waiting for another run nothing else serves the events.
        if (m_waiting)
            QCoreApplication::processEvents();
        return m_window.abortflg;
    }

    void waitingForOtherRun() override
    {
        m_waiting = true;
        m_window.statusBar()->showMessage(ReplaceMessages::waitingForOtherRun());
        QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                m_window.abortflg = true;
            return true;
        case QEvent::MouseButtonPress:
            if (watched == m_stopButton && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                m_window.abortflg = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            if (watched == &m_window) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    MainWindow &m_window;
    QPushButton *m_stopButton;
    QElapsedTimer m_clock;
    bool m_waiting = false;
};

} // namespace

void MainWindow::on_pb_doReplace_clicked()
{
    // While a search runs the button reads "中止".
    if (runflg) {
        abortSearch();
        return;
    }
    if (!replaceflg)
        return;
    // The run rewrites files behind the preview; edits made there would
    // otherwise be lost, or later saved over the replaced file.
    if (!askToSave(previewEdit))
        return;
    abortflg = false;

    form.pb_doGrep->setEnabled(false);
    form.pb_doReplace->setEnabled(true);
    form.pb_doReplace->setText(stopButtonText());
    previewflg = false;
    prevfile.clear();
    filecnt = 0;
    linecnt = 0;

    ReplaceOptions options;
    options.searchlist = searchlist;
    options.replacelist = replacelist;
    options.caseInsensitive = form.chk_case->isChecked();
    options.notModifiedAfter = searchStartedAt;
    options.read = documentReadOptions();
    options.write = documentWriteOptions();
    // The block texts, not toPlainText(): that turns U+00A0 into a blank
    // and U+2028 into a line break, and the hit lines are compared with the files.
    const QVector<ResultFile> files = ReplaceRun::parseResults(DocumentFile::documentText(*resultsEditor()->document()));

    // The journal is written ahead of the changes, for the File menu's undo.
    options.journalFolder = logdir;
    options.startedAt = QDateTime::currentDateTime();

    beginBusy();
    ReplaceSummary summary;
    {
        WindowReplaceProgress progress(*this, form.pb_doReplace);
        ReplaceRun run(options);
        summary = run.run(files, &progress);
    }
    filecnt = summary.filesWritten;
    linecnt = summary.placesReplaced;
    const QString boxText = ReplaceMessages::summaryText(summary, kListedInBox);

    // The preview shows the last file written, as it is now on disk.
    if (!summary.written.isEmpty()) {
        form.tabWidget->setCurrentIndex(1);
        if (loadFile(summary.written.last()))
            prevfile = summary.written.last();
        prevline.clear();
    }
    endBusy(summary.stopped);

    QMessageBox::information(this, QStringLiteral("torbalo"), boxText, QMessageBox::Yes);

    previewflg = true;
    // The same results cannot be replaced twice: their lines may have changed.
    replaceflg = false;
    form.pb_doGrep->setEnabled(true);
    form.pb_doReplace->setEnabled(false);
    form.pb_doReplace->setText(replaceButtonText());
}
