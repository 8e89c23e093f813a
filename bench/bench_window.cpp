// Window responsiveness during a search with many hits.
//
// Builds a corpus that yields about 100,000 hit lines, runs the search from
// the window (offscreen) and reports:
//  - the longest gap between two ticks of a 10 ms timer on the GUI thread
//    while the search runs (the window's freeze),
//  - the time from the end of the engine's work (the progress timer going
//    away) to all lines shown,
//  - the total time, the processor time it took (all threads, and the
//    window's thread alone), and when the results editor's document held
//    every line (a large result is shown before its document is built),
//  - the longest gap while the document takes the lines ("draining").
//
// Usage: QT_QPA_PLATFORM=offscreen bench_window [files] [hits-per-file]
//        QT_QPA_PLATFORM=offscreen bench_window PATHMASK PATTERN-LINE
// The second form searches a real tree (sub-folders included), for example
// bench_window '/usr/share/doc/*' /the/ ; compare its total with
// torbalo-grep -r -e /the/ '/usr/share/doc/*'.

#include "app/mainwindow.h"
#include "editor/codeedit.h"
#include "editor/deferredlines.h"
#include "grep/textencoding.h"
#include "platform/platform.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>
#include <time.h>

static long peakKb()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

static double threadCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static double processCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char *argv[])
{
    TextEncoding::initJapaneseCodecs();
    Platform::limitHeapRetention();   // as the program's main() does
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const bool tree = argc > 2 && argv[1][0] == '/';
    const int files = argc > 1 && !tree ? atoi(argv[1]) : 400;
    const int hitsPerFile = argc > 2 && !tree ? atoi(argv[2]) : 250;

    QTemporaryDir corpus;
    if (!tree) {
    QByteArray body;
    for (int i = 0; i < hitsPerFile; ++i) {
        body += "    value = compute_needle(" + QByteArray::number(i) + ");  // 日本語のコメント\n";
        body += "    other = unrelated(" + QByteArray::number(i) + ");\n";
    }
    for (int f = 0; f < files; ++f) {
        QFile out(corpus.path() + QStringLiteral("/f%1.cpp").arg(f));
        out.open(QIODevice::WriteOnly);
        out.write(body);
    }
    }

    QTemporaryDir settings;
    AppSettings::instance().load(settings.path() + QLatin1Char('/'));
    MainWindow w{QString(), QString()};
    w.resize(1200, 800);
    w.show();
    w.patternEditor()->setPlainText(tree ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/needle/"));
    w.patternEditor()->document()->setModified(false);
    w.findChild<QComboBox *>(QStringLiteral("le_pathmask"))
        ->setEditText(tree ? QString::fromLocal8Bit(argv[1]) : corpus.path() + QStringLiteral("/*.cpp"));
    w.findChild<QGroupBox *>(QStringLiteral("chkSearch"))->setChecked(true);
    w.findChild<QCheckBox *>(QStringLiteral("chk_subdir"))->setChecked(tree);
    QCoreApplication::processEvents();
    const long idleKb = peakKb();

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 maxGapRunning = 0;
    qint64 maxGapDraining = 0;
    qint64 drainStart = -1;
    qint64 end = -1;
    qint64 documentDone = -1;
    DeferredLines *backlog = w.findChild<DeferredLines *>();
    double guiCpuMs = 0, allCpuMs = 0;
    const double guiCpuStart = threadCpuMs(), allCpuStart = processCpuMs();

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 gap = now - lastTick;
        lastTick = now;
        (drainStart < 0 ? maxGapRunning : maxGapDraining) = qMax(drainStart < 0 ? maxGapRunning : maxGapDraining, gap);
        if (w.findChild<QPushButton *>(QStringLiteral("pb_doGrep"))->isEnabled() && !w.runflg && end < 0) {
            end = now;
            guiCpuMs = threadCpuMs();
            allCpuMs = processCpuMs();
            // The lines are shown; the editor's document may take them later.
            if (backlog->isHolding())
                QObject::connect(backlog, &DeferredLines::settled, [&] {
                    documentDone = clock.elapsed();
                    app.quit();
                });
            else
                app.quit();
        }
    });

    QTimer::singleShot(0, [&] {
        clock.start();
        lastTick = 0;
        ticker.start(10);
        QMetaObject::invokeMethod(w.findChild<QPushButton *>(QStringLiteral("pb_doGrep")), "click");
        // The progress timer goes away when the search's end arrives.
        if (auto *progress = w.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
            QObject::connect(progress, &QObject::destroyed, [&] {
                drainStart = clock.elapsed();
            });
        }
    });
    app.exec();

    const int shown = w.resultsEditor()->document()->blockCount();
    const qint64 textBytes = w.resultsEditor()->document()->characterCount() * 2;
    if (!tree)
        printf("hit lines expected      %d\n", files * hitsPerFile);
    printf("result view lines       %d\n", shown);
    printf("max GUI gap, running    %lld ms\n", maxGapRunning);
    printf("max GUI gap, draining   %lld ms\n", maxGapDraining);
    printf("end of search -> shown  %lld ms\n", drainStart >= 0 ? end - drainStart : -1);
    printf("total                   %lld ms\n", end);
    printf("all lines in the editor %lld ms\n", documentDone >= 0 ? documentDone : end);
    printf("processor time          %.0f ms, of it the window's thread %.0f ms\n", allCpuMs - allCpuStart,
           guiCpuMs - guiCpuStart);
    printf("memory idle / peak      %ld / %ld KB (result text %lld KB as UTF-16)\n", idleKb, peakKb(),
           textBytes / 1024);

    // The floor under the window's time: the same lines put into a text
    // document of their own (no view, no undo) in runs of a thousand, as the
    // window puts them into its results editor.
    const QStringList lines = w.resultsEditor()->toPlainText().split(QLatin1Char('\n'));
    QTextDocument alone;
    alone.setUndoRedoEnabled(false);
    QElapsedTimer floor;
    floor.start();
    QTextCursor cursor(&alone);
    for (int i = 0; i < lines.size(); i += 1000) {
        QString run;
        for (int j = i; j < qMin(lines.size(), i + 1000); ++j) {
            if (j > 0)
                run += QLatin1Char('\n');
            run += lines.at(j);
        }
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(run);
    }
    printf("same lines, document    %lld ms (a text document alone)\n", floor.elapsed());
    w.resultsEditor()->document()->setModified(false);
    return 0;
}
