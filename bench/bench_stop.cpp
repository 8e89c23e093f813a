// How fast a stop takes effect: a search in the window is stopped with a real
// Escape key press at random moments; the time from the key press to the end
// of the search (the search button enabled again) is measured.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_stop [PATHMASK] [PATTERN-LINE] [runs]
//        (default '/usr/share/doc/*' /the/ 20; sub-folders are searched)

#include "app/mainwindow.h"
#include "editor/codeedit.h"
#include "grep/textencoding.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    TextEncoding::initJapaneseCodecs();
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);   // lines show as they come, also into a file
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QString mask = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share/doc/*");
    const QString pattern = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/the/");
    const int runs = argc > 3 ? atoi(argv[3]) : 20;

    QTemporaryDir settings;
    AppSettings::instance().load(settings.path() + QLatin1Char('/'));
    MainWindow w{QString(), QString()};
    w.resize(1200, 800);
    w.show();
    auto *grep = w.findChild<QPushButton *>(QStringLiteral("pb_doGrep"));
    w.findChild<QGroupBox *>(QStringLiteral("chkSearch"))->setChecked(true);
    w.findChild<QCheckBox *>(QStringLiteral("chk_subdir"))->setChecked(true);
    QRandomGenerator rng(2026);
    // A box that pops up would wait for a user forever: name it and answer No.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            printf("box: %s (patterns: '%s', focus %s)\n", qPrintable(box->text()),
                   qPrintable(w.patternEditor()->toPlainText()),
                   QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "-");
            box->done(QMessageBox::No);
        }
    });
    boxes.start(100);

    // One full search first: how long the whole takes, and a warm cache.
    QElapsedTimer clock;
    w.patternEditor()->setPlainText(pattern);
    w.patternEditor()->document()->setModified(false);
    w.findChild<QComboBox *>(QStringLiteral("le_pathmask"))->setEditText(mask);
    clock.start();
    QMetaObject::invokeMethod(grep, "click");
    while (!(grep->isEnabled() && !w.runflg))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 whole = clock.elapsed();
    printf("whole search            %lld ms\n", whole);

    QVector<qint64> delays;
    for (int run = 0; run < runs; ++run) {
        const int at = int(rng.bounded(50, int(qMax(qint64(100), whole * 9 / 10))));
        w.resultsEditor()->document()->setModified(false);
        QElapsedTimer stop;
        bool pressed = false;
        // A real key press, to whatever has the focus, as a user's; it may
        // come while the window appends results (inside the search's end).
        QTimer escape;
        escape.setSingleShot(true);
        QObject::connect(&escape, &QTimer::timeout, [&] {
            if (grep->isEnabled() && !w.runflg)
                return;
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            pressed = true;
            stop.start();
            QCoreApplication::sendEvent(target, &press);
        });
        escape.start(at);
        QMetaObject::invokeMethod(grep, "click");
        clock.restart();
        while (!(grep->isEnabled() && !w.runflg) || (!pressed && clock.elapsed() < at + 50))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!pressed) {
            printf("run %2d: ended before the stop at %d ms\n", run, at);
            continue;
        }
        const qint64 took = stop.elapsed();
        const bool banner = w.resultsEditor()->toPlainText().contains(QStringLiteral("中止しました"));
        printf("run %2d: stop at %4d ms, ended %4lld ms later%s\n", run, at, took,
               banner ? "" : "  (no abort banner)");
        delays << took;
    }
    std::sort(delays.begin(), delays.end());
    if (!delays.isEmpty())
        printf("escape -> end: median %lld ms, worst %lld ms over %d stops\n",
               delays.at(delays.size() / 2), delays.last(), int(delays.size()));
    w.resultsEditor()->document()->setModified(false);
    w.patternEditor()->document()->setModified(false);
    return 0;
}
