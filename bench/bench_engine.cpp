// Headless engine runner: one search, prints hit count and wall time.
//   bench_engine <pathmask> <literal pattern> [bigsize MB]
#include "grep/textencoding.h"
#include "grep/textgrepcore.h"
#include "settings/appsettings.h"
#include "settings/searchsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegExp>
#include <QTimer>

#include <cstdio>

// Sets up the engine, starts one search and runs the event loop until finished prints the counters
// and quits it. Exit code 2 means missing arguments; an aborted search shows only in the printed
// line.
int main(int argc, char *argv[])
{
    TextEncoding::initJapaneseCodecs();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s <pathmask> <literal> [bigsize MB]\n", argv[0]);
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("torbalo.engine.debug=false"));
    // No settings file is loaded here; the fields that matter are set by hand, and this must come
    // before searchOptionsFromSettings reads them.
    AppSettings &s = AppSettings::instance();
    s.tabcolm = 4;
    s.bigsize = args.size() > 3 ? args[3].toInt() : 64;
    s.codechksize = 8192;
    s.newfile_detectsize = 2048;

    // Every signal is received, queued on this thread, as the relay receives
    // them on its own: the cost of delivering them is part of the engine's.
    TextGrepCore engine;
    // Plain integers suffice because the queued handlers run on this thread, and they outlive the
    // handlers' use since main stays in exec().
    long long lines = 0;
    int files = 0;
    int searched = 0;
    long long entries = 0;
    long long listed = 0;
    int queued = 0;
    QString current;
    // A signal with another index is received but not counted, so hits can be lower than the
    // number of foundAt signals.
    QObject::connect(&engine, &TextGrepCore::foundAt, &app,
                     [&](int index, const QString &, int, int, const QString &) {
                         if (index == 0)
                             ++lines;
                     }, Qt::QueuedConnection);
    QObject::connect(&engine, &TextGrepCore::foundAtFile, &app, [&] { ++files; }, Qt::QueuedConnection);
    QObject::connect(&engine, &TextGrepCore::progressSrchCount, &app, [&] { ++searched; },
                     Qt::QueuedConnection);
    QObject::connect(&engine, &TextGrepCore::progressFileReport, &app,
                     [&](const QString &name) { current = name; }, Qt::QueuedConnection);
    QObject::connect(&engine, &TextGrepCore::progressFileCount, &app, [&] { ++entries; },
                     Qt::QueuedConnection);
    QObject::connect(&engine, &TextGrepCore::progressFileAllCount, &app, [&](int n) { listed += n; },
                     Qt::QueuedConnection);
    QObject::connect(&engine, &TextGrepCore::progressLoadCount, &app, [&] { ++queued; },
                     Qt::QueuedConnection);
    QElapsedTimer timer;
    QObject::connect(&engine, &TextGrepCore::finished, &app, [&](bool aborted) {
        // The time is taken before printing, so the output is not part of it.
        const double secs = timer.nsecsElapsed() / 1e9;
        std::printf("engine hits=%lld files_with_hits=%d files_searched=%d files_queued=%d "
                    "entries=%lld/%lld aborted=%d wall_s=%.3f\n",
                    lines, files, searched, queued, entries, listed, int(aborted), secs);
        app.quit();
    });
    // Started after the connections are made, so that setting them up is not timed.
    timer.start();
    SearchRequest request;
    request.pathmask = args[1];
    // escape makes the argument match literally: a.b becomes a\.b and does not find "axb".
    request.searchlist = QStringList{QRegExp::escape(args[2])};
    request.replacelist = QStringList{QString()};
    request.subdir = true;
    request.options = searchOptionsFromSettings(s);
    engine.scan(request);
    // The queued handlers run only inside this loop.
    return app.exec();
}
