#include "app/mainwindow.h"

#include "replace/undomessages.h"
#include "replace/undorun.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// Files named in the summary box; the rest are counted.
const int kListedInBox = 10;
// How often a long undo repaints its progress.
const int kServiceMs = 50;

} // namespace

void MainWindow::addUndoReplaceAction(QMenu *fileMenu)
{
    if (!fileMenu)
        return;
    // Owned by the menu: rebuilding the menus rebuilds it.
    auto *act = new QAction(UndoMessages::actionText(), fileMenu);
    act->setObjectName(QStringLiteral("actUndoReplace"));
    act->setStatusTip(UndoMessages::actionTip());
    connect(act, &QAction::triggered, this, &MainWindow::undoReplace);
    // Set off from 終了 by a rule of its own.
    QAction *exitAction = action(ActExit);
    fileMenu->insertAction(exitAction, act);
    fileMenu->insertSeparator(exitAction);
}

void MainWindow::noteInterruptedRun()
{
    ReplaceJournal journal;
    if (UndoRun::interruptedRun(logdir, &journal).isEmpty())
        return;
    statusBar()->showMessage(
        UndoMessages::interruptedNotice().arg(journal.time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))));
}

void MainWindow::undoReplace()
{
    // A search reads the files an undo would rewrite.
    if (runflg)
        return;
    const QString path = ReplaceJournal::latest(logdir);
    ReplaceJournal journal;
    const UndoSummary refusal = UndoRun::open(path, journal);
    if (refusal.status != UndoSummary::Status::Done) {
        QMessageBox::information(this, appTitle(), UndoMessages::summaryText(refusal, kListedInBox));
        return;
    }
    if (QMessageBox::question(this, appTitle(), UndoMessages::confirmText(journal),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The preview may hold one of the files with edits of its own.
    if (!askToSave(previewEdit))
        return;

    beginBusy();
    QElapsedTimer clock;
    clock.start();
    // Repaints only: input waits until the undo is done, as during a replace.
    const UndoSummary summary = UndoRun::undo(path, [&](int done, int total, const QString &file) {
        if (done > 0 && clock.elapsed() < kServiceMs)
            return;
        busyProgress->setRange(0, qMax(total, 1));
        busyProgress->setValue(done);
        statusBar()->showMessage(file);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        clock.restart();
    });
    // The preview shows a restored file as it is now on disk.
    if (!prevfile.isEmpty() && summary.restored.contains(QFileInfo(prevfile).absoluteFilePath())) {
        form.tabWidget->setCurrentIndex(1);
        loadFile(prevfile);
    }
    endBusy(false);

    const QString text = UndoMessages::summaryText(summary, kListedInBox);
    if (summary.complete())
        QMessageBox::information(this, appTitle(), text);
    else
        QMessageBox::warning(this, appTitle(), text);
}
