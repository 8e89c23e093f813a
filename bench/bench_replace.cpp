// The window's replace over a real tree: searches PATHMASK (sub-folders
// included, replace mode) for PATTERN-LINE from the window (offscreen), then
// presses the replace button and reports:
//  - the search time,
//  - the replace time (button to completion box) and files written per second,
//  - the longest gap between two ticks of a 10 ms timer during the replace
//    (how long the window is deaf to Escape),
//  - the completion box's first lines.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_replace PATHMASK PATTERN-LINE
// The files are rewritten (with backups): run it on a copy. bench_replace.sh
// does, beside torbalo-grep --apply and sed -i.

#include "app/mainwindow.h"
#include "editor/codeedit.h"
#include "grep/textencoding.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    TextEncoding::initJapaneseCodecs();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (argc < 3) {
        fprintf(stderr, "usage: bench_replace PATHMASK PATTERN-LINE\n");
        return 2;
    }

    QTemporaryDir settings;
    AppSettings &s = AppSettings::instance();
    s.load(settings.path() + QLatin1Char('/'));
    s.bigsize = 256;   // every file of the tree, as the other tools read them
    s.backno = true;
    MainWindow w{QString(), QString()};
    w.resize(1200, 800);
    w.show();
    w.patternEditor()->setPlainText(QString::fromLocal8Bit(argv[2]));
    w.patternEditor()->document()->setModified(false);
    w.findChild<QComboBox *>(QStringLiteral("le_pathmask"))->setEditText(QString::fromLocal8Bit(argv[1]));
    w.findChild<QGroupBox *>(QStringLiteral("chkSearch"))->setChecked(false);
    w.findChild<QCheckBox *>(QStringLiteral("chk_subdir"))->setChecked(true);
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    QMetaObject::invokeMethod(w.findChild<QPushButton *>(QStringLiteral("pb_doGrep")), "click");
    while (w.runflg || !w.findChild<QPushButton *>(QStringLiteral("pb_doGrep"))->isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 searchMs = clock.elapsed();

    qint64 replaceMs = -1;
    qint64 lastTick = 0;
    qint64 maxGap = 0;
    QString boxText;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (replaceMs < 0) {
                replaceMs = now;
                boxText = box->text();
            }
            box->done(QMessageBox::Yes);
            return;
        }
        if (replaceMs < 0)
            maxGap = qMax(maxGap, now - lastTick);
        lastTick = now;
    });
    QTimer::singleShot(0, [&] {
        clock.restart();
        lastTick = 0;
        ticker.start(10);
        QMetaObject::invokeMethod(w.findChild<QPushButton *>(QStringLiteral("pb_doReplace")), "click");
        app.quit();
    });
    app.exec();

    const QStringList lines = boxText.split(QLatin1Char('\n'));
    const int files = lines.value(0).section(QLatin1Char(' '), 0, 0).toInt();
    printf("window search           %lld ms\n", searchMs);
    printf("window replace          %d files in %lld ms, %.0f files/s\n", files, replaceMs,
           replaceMs > 0 ? files * 1000.0 / replaceMs : 0.0);
    printf("max GUI gap, replacing  %lld ms\n", maxGap);
    for (int i = 0; i < qMin(3, lines.size()); ++i)
        printf("box: %s\n", qPrintable(lines.at(i)));
    w.resultsEditor()->document()->setModified(false);
    return 0;
}
