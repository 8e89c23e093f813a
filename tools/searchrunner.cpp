#include "searchrunner.h"

#include "grepoutput.h"
#include "sortedoutput.h"

#include "grep/resulttext.h"
#include "grep/searchcheck.h"
#include "grep/signalspool.h"
#include "grep/textencoding.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "settings/appsettings.h"
#include "settings/searchsettings.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

// Lines the relay holds for us before the search waits: a slow reader of our
// output slows the search instead of growing memory.
const int kResultLimit = 8192;

} // namespace

int runSearch(const SearchCommand &options)
{
    QStringList searchlist, replacelist;
    const QString patternError = patternLists(options.patternText, options.wholeWord, searchlist, replacelist);
    if (!patternError.isEmpty())
        return usageError(patternError);
    // A mask without a folder ("notes.txt", "*.c") is in the current folder, as
    // for every command line tool; without one the engine would walk the
    // current folder with the mask of an earlier run.
    QString pathmask = options.pathmask;
    if (!pathmask.startsWith(QLatin1Char('@')) && !pathmask.contains(QLatin1Char('/')))
        pathmask.prepend(QStringLiteral("./"));
    const QString maskError = SearchCheck::pathMaskProblem(pathmask);
    if (!maskError.isEmpty())
        return usageError(maskError);

    // A list's folder entries need -r: left out, but not silently.
    const QStringList listNotes = SearchCheck::listFolderNotes(pathmask, options.subdir);
    for (const QString &note : listNotes)
        writeMessage(note);

    AppSettings::instance().oneHitPerFile = false;
    SearchRequest request;
    request.pathmask = SearchCheck::effectivePathMask(pathmask);
    request.searchlist = searchlist;
    request.replacelist = replacelist;
    request.caseflg = options.caseflg;
    request.subdir = options.subdir;
    request.search = options.search;
    request.chkLine = options.chkLine;
    request.chkRet = options.chkRet;
    request.nline = options.nline;
    request.options = searchOptionsFromSettings(AppSettings::instance());

    QElapsedTimer elapsed;
    elapsed.start();
    Platform::widenOutputPipe();

    auto *spool = new SignalSpool(nullptr);
    spool->setResultLimit(kResultLimit);
    spool->setKeepSkipped(true);
    QThread worker;
    worker.start(QThread::InheritPriority);
    spool->moveToThread(&worker);

    if (!QMetaObject::invokeMethod(spool, "scan", Qt::QueuedConnection, Q_ARG(SearchRequest, request))) {
        worker.exit(0);
        worker.wait();
        delete spool;
        return usageError(QStringLiteral("検索を開始できませんでした"));
    }

    // Lines are written as they come (or held for --sort); the relay holds at most kResultLimit.
    int reported = 0;
    SortedOutput sorted;
    QVector<QString> batch;
    QByteArray bytes;
    // What was left out goes to standard error as it comes, as grep does.
    QVector<SignalSpool::Skipped> skipped;
    bool unreadable = false;
    auto reportSkipped = [&] {
        skipped.clear();
        spool->takeSkipped(skipped);
        for (const SignalSpool::Skipped &s : qAsConst(skipped)) {
            unreadable = unreadable || s.reason == SkipReason::Unreadable
                || s.reason == SkipReason::FolderUnreadable;
            writeMessage(QStringLiteral("%1: %2").arg(Platform::displayPath(s.path), ResultText::skipReasonText(s.reason)));
        }
    };
    QString text;   // unsorted lines, formatted by the relay into one reused buffer
    for (;;) {
        const bool done = spool->isFinished();   // before the take: nothing follows finished
        if (options.sortByPath) {
            reported += spool->waitForResults(batch, 0, done ? 0 : 100);
            sorted.add(batch);
        } else {
            text.resize(0);
            reported += spool->waitForText(text, done ? 0 : 100);
            if (!text.isEmpty()) {
                bytes.resize(0);
                TextEncoding::appendUtf8(bytes, text.constData(), text.size());
                fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
                if (text.capacity() > (1 << 22)) {
                    text = QString();   // after a long line
                    bytes = QByteArray();
                }
            }
        }
        reportSkipped();
        if (done && spool->pendingCount() == 0)
            break;
    }
    const bool aborted = spool->wasAborted();
    const QVector<int> counts = spool->finalCounts();
    const int hitFiles = spool->hitFileCount();
    const int hitLines = spool->hitLineCount();
    const QVector<int> skipCounts = spool->skipCounts();
    spool->abortScan();
    worker.exit(0);
    worker.wait();
    delete spool;
    sorted.write();

    // Joined like the view's paragraphs: the closing empty line ends the text with one line break.
    writeOut(ResultText::summaryLines(aborted, searchlist, counts, hitFiles, hitLines,
                                      int(elapsed.elapsed()), listNotes + ResultText::skipLines(skipCounts))
                 .join(QLatin1Char('\n')));
    fflush(stdout);
    if (unreadable)
        return 2;   // the result is partial: a file or folder could not be read
    return reported > 0 ? 0 : 1;
}
