// torbalo-grep: the window's search without a window, for scripts and for
// measuring the engine. Prints exactly what the results view would hold.

#include "grep/batchingdispatcher.h"
#include "grep/patternline.h"
#include "grep/resulttext.h"
#include "grep/signalspool.h"
#include "grep/textencoding.h"
#include "grep/filefilter.h"
#include "grep/searchcheck.h"
#include "platform/appfolders.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "replace/replacemessages.h"
#include "replace/replacerun.h"
#include "replace/undomessages.h"
#include "replace/undorun.h"
#include "settings/appsettings.h"
#include "settings/searchsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegExp>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const kUsage =
    "Usage: torbalo-grep [-i] [-r] [-w] [-R] [-n N [--to-blank]] [--sort] (-e LINE | -f FILE)... PATHMASK\n"
    "       torbalo-grep --apply RESULTFILE [-i] [-w] (-e LINE | -f FILE)...\n"
    "       torbalo-grep --undo [JOURNAL]\n"
    "\n"
    "  -e LINE      a pattern line as typed in the pattern editor, e.g. '/foo/bar/' (repeatable)\n"
    "  -f FILE      pattern lines from a UTF-8 file (repeatable); a file that is not\n"
    "               UTF-8 text (a zero byte, an invalid sequence) is refused\n"
    "  -i           ignore case\n"
    "  -r           search sub-folders\n"
    "  -w           whole words\n"
    "  -R           replacement preview: each hit line followed by its replaced line\n"
    "  -n N         multi-line output: each hit with the N lines that follow it\n"
    "  --to-blank   with -n, stop the following lines at the first blank line\n"
    "  --sort       files in path order, as rg --sort path (folder by folder, names\n"
    "               compared byte by byte), instead of the order the search finishes\n"
    "               them in, which varies; the whole output is then held in memory and\n"
    "               printed when the search ends\n"
    "  PATHMASK     folder and masks (\"/src/*.cpp *.h\"), or \"@\" and a list file\n"
    "\n"
    "Output is UTF-8: file lines, hit lines, continuation lines, then the summary.\n"
    "Files and folders left out (unreadable, over the size limit, not regular files) are\n"
    "named on standard error and counted in the summary.\n"
    "Exit status: 0 lines were reported, 1 none, 2 usage error, unusable path mask, or a file\n"
    "or folder that could not be read.\n"
    "\n"
    "--apply RESULTFILE replaces instead of searching: every hit line left in RESULTFILE, a\n"
    "result text such as the output of -R (UTF-8; delete the hit lines you do not want\n"
    "replaced), is replaced in its file by the patterns, as the window's replace does. Give\n"
    "the patterns and -i, -w of the search. Each changed file keeps its old content as a\n"
    "backup (settings backno, backuppath; a numbered backup never replaces another file) and\n"
    "is replaced in one step, with its owner, mode and extended attributes: at every moment\n"
    "the file holds its old content or its new one. Only the replaced lines change, every\n"
    "other byte stays. A file changed after RESULTFILE was written, one whose hit lines do\n"
    "not read back to their bytes in its encoding, and a replacement its encoding cannot\n"
    "hold leave that file as it was; a hit line that no longer reads as in RESULTFILE is\n"
    "passed over, and so is a file whose name holds a control character. Prints what the\n"
    "window's completion box says, every skipped file and passed-over line named.\n"
    "Each run that writes a file keeps a journal in the log folder (log/replace-TIME.journal,\n"
    "TIME in UTC; the log folder is beside the program, or for an installed copy in\n"
    "$XDG_STATE_HOME/torbalo/, ~/.local/state/torbalo/ by default, where the window keeps\n"
    "its journals too), which --undo reads: each file's record is on\n"
    "disk before the file is replaced, so a run that is killed can be undone as well. When\n"
    "a record cannot be written (a full disk) the run stops before the next file. Runs\n"
    "(and undos) of one log folder take turns: a second one waits for the first.\n"
    "Exit status: 0 done, 2 usage error or unreadable RESULTFILE, 3 files skipped or hit\n"
    "lines passed over, or the journal could not be written.\n"
    "\n"
    "--undo [JOURNAL] undoes a replace run: JOURNAL, or the newest journal of the log\n"
    "folder, also of a run that did not finish. Each file the run wrote gets its old\n"
    "content back from its backup (a new file written beside it and renamed into place,\n"
    "owner, mode and attributes kept), and the run's backups of it are removed; a file\n"
    "changed since the run, or whose backup is gone or changed or is not named as a backup\n"
    "of that file, is left as it is and named. A run is undone once: the journal records it.\n"
    "Exit status: 0 every file restored, 2 usage error or no usable journal, 3 files left\n"
    "as they were, 4 the run was undone before, 5 a replace run or undo is at work.\n";

// Lines the relay holds for us before the search waits: a slow reader of our
// output slows the search instead of growing memory.
const int kResultLimit = 8192;

void writeOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int usageError(const QString &message)
{
    const QByteArray bytes = (QStringLiteral("torbalo-grep: ") + message + QLatin1Char('\n')).toUtf8();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    return 2;
}

struct CommandLine {
    QString patternText;
    QString pathmask;
    bool caseflg = false;
    bool subdir = false;
    bool wholeWord = false;
    bool search = true;
    bool chkLine = false;
    bool chkRet = false;
    int nline = 5;
    bool sortByPath = false;
};

// The pattern lines of a -f file, or a message saying why it cannot be used.
QString readPatternFile(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("パターンファイルを開けません: %1").arg(path);
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return QStringLiteral("パターンファイルを読めません: %1 (%2)").arg(path, f.errorString());
    // A zero byte would end every later pattern unseen; binary files end up here too.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        return QStringLiteral("パターンファイルに NUL バイトがあります (%1 行目): %2")
            .arg(bytes.left(nul).count('\n') + 1)
            .arg(path);
    }
    QTextCodec::ConverterState state;
    text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0)
        return QStringLiteral("パターンファイルが UTF-8 ではありません: %1").arg(path);
    // An editor's byte-order mark would hide the first line's leading "/".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return QString();
}

// -e LINE or -f FILE: the pattern lines it gives go to lines.
QString addPatternArgument(const QString &option, const QString &value, QStringList &lines)
{
    if (option == QLatin1String("-e")) {
        lines << value;
        return QString();
    }
    QString text;
    const QString message = readPatternFile(value, text);
    if (message.isEmpty())
        lines << text;
    return message;
}

// Returns an empty string on success, else the message for standard error.
QString parseArguments(const QStringList &args, CommandLine &req, bool &help)
{
    QStringList lines;
    bool havePattern = false;
    bool toBlank = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            help = true;
            return QString();
        } else if (a == QLatin1String("-i")) {
            req.caseflg = true;
        } else if (a == QLatin1String("-r")) {
            req.subdir = true;
        } else if (a == QLatin1String("-w")) {
            req.wholeWord = true;
        } else if (a == QLatin1String("-R")) {
            req.search = false;
        } else if (a == QLatin1String("--to-blank")) {
            toBlank = true;
        } else if (a == QLatin1String("--sort")) {
            req.sortByPath = true;
        } else if (a == QLatin1String("-n") || a == QLatin1String("-e") || a == QLatin1String("-f")) {
            if (i + 1 >= args.size())
                return QStringLiteral("%1 には値が必要です").arg(a);
            const QString value = args.at(++i);
            if (a == QLatin1String("-n")) {
                bool ok = false;
                req.nline = value.toInt(&ok);
                if (!ok || req.nline < 0)
                    return QStringLiteral("-n の行数が正しくありません: %1").arg(value);
                req.chkLine = true;
            } else {
                const QString message = addPatternArgument(a, value, lines);
                if (!message.isEmpty())
                    return message;
                havePattern = true;
            }
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return QStringLiteral("不明なオプション: %1").arg(a);
        } else if (req.pathmask.isEmpty()) {
            req.pathmask = a;
        } else {
            return QStringLiteral("パスマスクは１つだけ指定してください: %1").arg(a);
        }
    }
    if (toBlank && !req.chkLine)
        return QStringLiteral("--to-blank は -n と一緒に指定してください");
    req.chkRet = toBlank;
    if (!havePattern)
        return QStringLiteral("パターンを -e か -f で指定してください");
    if (req.pathmask.isEmpty())
        return QStringLiteral("パスマスクを指定してください");
    req.pathmask.replace(QLatin1Char('\\'), QLatin1Char('/'));
    req.patternText = lines.join(QLatin1Char('\n'));
    return QString();
}

// --sort: the output held as one block per file and written in path order.
class SortedOutput
{
public:
    void add(QVector<QString> &lines)
    {
        for (QString &line : lines) {
            // A file's lines follow its file line; nothing else starts with "::".
            if (line.startsWith(QLatin1String("::")) || m_blocks.empty()) {
                Block block;
                if (line.startsWith(QLatin1String("::"))) {
                    // "/" as the lowest byte: a folder's files and sub-folders in name
                    // order, as a walk of the tree would list them ("a/b" before "a.txt").
                    block.key = line.midRef(2).toUtf8();
                    block.key.replace('/', '\0');
                }
                m_blocks.push_back(std::move(block));
            }
            QByteArray &text = m_blocks.back().text;
            text += line.toUtf8();
            text += '\n';
            line = QString();
        }
        lines.clear();
    }
    void write()
    {
        // Stable: a file listed twice keeps its blocks in the order they came.
        std::stable_sort(m_blocks.begin(), m_blocks.end(),
                         [](const Block &a, const Block &b) { return a.key < b.key; });
        for (Block &block : m_blocks) {
            fwrite(block.text.constData(), 1, size_t(block.text.size()), stdout);
            block = Block();
        }
        m_blocks.clear();
    }

private:
    struct Block {
        QByteArray key;    // the path in UTF-8, "/" as a zero byte
        QByteArray text;   // the file's lines, each ended by "\n"
    };
    std::vector<Block> m_blocks;
};

// --apply: the replace of a saved result text.
struct ApplyCommand {
    QString resultFile;
    QString patternText;
    bool caseflg = false;
    bool wholeWord = false;
};

QString parseApplyArguments(const QStringList &args, ApplyCommand &cmd)
{
    QStringList lines;
    bool havePattern = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("-i")) {
            cmd.caseflg = true;
        } else if (a == QLatin1String("-w")) {
            cmd.wholeWord = true;
        } else if (a == QLatin1String("--apply") || a == QLatin1String("-e") || a == QLatin1String("-f")) {
            if (i + 1 >= args.size())
                return QStringLiteral("%1 には値が必要です").arg(a);
            const QString value = args.at(++i);
            if (a == QLatin1String("--apply")) {
                if (!cmd.resultFile.isEmpty())
                    return QStringLiteral("--apply は１つだけ指定してください");
                cmd.resultFile = value;
            } else {
                const QString message = addPatternArgument(a, value, lines);
                if (!message.isEmpty())
                    return message;
                havePattern = true;
            }
        } else {
            return QStringLiteral("--apply と一緒には使えません: %1").arg(a);
        }
    }
    if (!havePattern)
        return QStringLiteral("パターンを -e か -f で指定してください");
    cmd.patternText = lines.join(QLatin1Char('\n'));
    return QString();
}

// The result text of a file: UTF-8, as torbalo-grep writes it.
QString readResultFile(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("結果ファイルを開けません: %1").arg(path);
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return QStringLiteral("結果ファイルを読めません: %1 (%2)").arg(path, f.errorString());
    QTextCodec::ConverterState state;
    text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // Paths and lines read wrongly would name other files and lines. (A
    // zero byte is a character of a hit line like any other; in a file line
    // it makes a name the replace refuses.)
    if (state.invalidChars > 0)
        return QStringLiteral("結果ファイルが UTF-8 のテキストではありません: %1").arg(path);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return QString();
}

// The command (--apply, --undo) given as an option, not as the value of -e,
// -f or -n; --help wins.
bool hasCommandOption(const QStringList &args, QLatin1String command)
{
    bool found = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return false;
        if (a == QLatin1String("-e") || a == QLatin1String("-f") || a == QLatin1String("-n"))
            ++i;
        else if (a == command)
            found = true;
    }
    return found;
}

int runApply(const QStringList &args)
{
    ApplyCommand cmd;
    const QString error = parseApplyArguments(args, cmd);
    if (!error.isEmpty())
        return usageError(error + QStringLiteral("\n(--help で使い方を表示します)"));
    QStringList searchlist, replacelist;
    PatternLine::parseAll(cmd.patternText, cmd.wholeWord, searchlist, replacelist);
    if (searchlist.isEmpty())
        return usageError(QStringLiteral("検索パターン(/検索文字列/置換文字列/で)を入力してください"));
    for (const QString &pattern : qAsConst(searchlist)) {
        if (!QRegExp(pattern).isValid())
            return usageError(QStringLiteral("正規表現が正しくありません: %1").arg(pattern));
    }
    QString text;
    const QString readError = readResultFile(cmd.resultFile, text);
    if (!readError.isEmpty())
        return usageError(readError);

    const AppSettings &s = AppSettings::instance();
    ReplaceOptions options;
    options.searchlist = searchlist;
    options.replacelist = replacelist;
    options.caseInsensitive = cmd.caseflg;
    // What the results name was read before they were written; a file
    // changed since may have other lines under those numbers.
    options.notModifiedAfter = QFileInfo(cmd.resultFile).lastModified();
    options.read.detect.sampleSize = s.codechksize;
    options.read.detect.detectSize = s.newfile_detectsize;
    options.write.numberedBackups = s.backno;
    options.write.backupFolder = s.backuppath;

    options.journalFolder = ReplaceJournal::defaultFolder();
    options.startedAt = QDateTime::currentDateTime();

    // Told once, on the error output, when another run holds the journal folder.
    struct WaitNote : ReplaceProgress {
        void started(int) override {}
        void fileStarted(int, const QString &) override {}
        bool stopRequested() override { return false; }
        void waitingForOtherRun() override
        {
            const QByteArray bytes = (QStringLiteral("torbalo-grep: ") + ReplaceMessages::waitingForOtherRun() + QLatin1Char('\n')).toUtf8();
            fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        }
    } note;
    ReplaceRun run(options);
    const ReplaceSummary summary = run.run(ReplaceRun::parseResults(text), &note);
    writeOut(ReplaceMessages::summaryText(summary, -1) + QLatin1Char('\n'));
    fflush(stdout);
    const bool clean = summary.skippedFiles.isEmpty() && summary.passedLines.isEmpty() && !summary.journalFailed
                       && !summary.endNotRecorded;
    return clean ? 0 : 3;
}

int runUndo(const QStringList &args)
{
    QString journal;
    bool undoSeen = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--undo") && !undoSeen) {
            undoSeen = true;
        } else if (!a.startsWith(QLatin1Char('-')) && journal.isEmpty()) {
            journal = a;
        } else {
            return usageError(QStringLiteral("--undo と一緒には使えません: %1").arg(a)
                              + QStringLiteral("\n(--help で使い方を表示します)"));
        }
    }
    if (journal.isEmpty())
        journal = ReplaceJournal::latest(ReplaceJournal::defaultFolder());
    const UndoSummary summary = UndoRun::undo(journal);
    const QString text = UndoMessages::summaryText(summary, -1) + QLatin1Char('\n');
    switch (summary.status) {
    case UndoSummary::Status::NoJournal:
    case UndoSummary::Status::JournalUnreadable:
    case UndoSummary::Status::JournalInvalid:
        return usageError(text.trimmed());
    case UndoSummary::Status::AlreadyUndone:
        writeOut(text);
        return 4;
    case UndoSummary::Status::Busy:
        usageError(text.trimmed());
        return 5;
    case UndoSummary::Status::Done:
    case UndoSummary::Status::MarkFailed:
        break;
    }
    writeOut(text);
    fflush(stdout);
    return summary.complete() ? 0 : 3;
}

} // namespace

int main(int argc, char *argv[])
{
    TextEncoding::initJapaneseCodecs();
    Platform::installFileNameCodec();
    Platform::limitHeapRetention();
    // Without widgets nothing needs the glib event loop, and Qt's own one wakes a
    // thread once per batch of queued signals instead of once per signal.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    // The engine's trace lines are for developers (QT_LOGGING_RULES turns them back on).
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // The window's folders: its settings, and its journals for --undo.
    const Platform::AppFolders &folders = Platform::appFolders();
    Platform::prepareAppFolders(folders);
    AppSettings::instance().load(folders.settings);

    const QStringList args = QCoreApplication::arguments();
    if (hasCommandOption(args, QLatin1String("--undo")))
        return runUndo(args);
    if (hasCommandOption(args, QLatin1String("--apply")))
        return runApply(args);

    CommandLine req;
    bool help = false;
    const QString error = parseArguments(QCoreApplication::arguments(), req, help);
    if (help) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (!error.isEmpty())
        return usageError(error + QStringLiteral("\n(--help で使い方を表示します)"));

    QStringList searchlist, replacelist;
    PatternLine::parseAll(req.patternText, req.wholeWord, searchlist, replacelist);
    if (searchlist.isEmpty())
        return usageError(QStringLiteral("検索パターン(/検索文字列/置換文字列/で)を入力してください"));
    for (const QString &pattern : qAsConst(searchlist)) {
        if (!QRegExp(pattern).isValid())
            return usageError(QStringLiteral("正規表現が正しくありません: %1").arg(pattern));
    }
    // A mask without a folder ("notes.txt", "*.c") is in the current folder, as
    // for every command line tool; without one the engine would walk the
    // current folder with the mask of an earlier run.
    if (!req.pathmask.startsWith(QLatin1Char('@')) && !req.pathmask.contains(QLatin1Char('/')))
        req.pathmask.prepend(QStringLiteral("./"));
    const QString maskError = SearchCheck::pathMaskProblem(req.pathmask);
    if (!maskError.isEmpty())
        return usageError(maskError);

    // A list's folder entries need -r: left out, but not silently.
    const QStringList listNotes = SearchCheck::listFolderNotes(req.pathmask, req.subdir);
    for (const QString &note : listNotes) {
        const QByteArray line = (QStringLiteral("torbalo-grep: ") + note + QLatin1Char('\n')).toUtf8();
        fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }

    AppSettings::instance().oneHitPerFile = false;
    SearchRequest request;
    request.pathmask = SearchCheck::effectivePathMask(req.pathmask);
    request.searchlist = searchlist;
    request.replacelist = replacelist;
    request.caseflg = req.caseflg;
    request.subdir = req.subdir;
    request.search = req.search;
    request.chkLine = req.chkLine;
    request.chkRet = req.chkRet;
    request.nline = req.nline;
    request.options = searchOptionsFromSettings(AppSettings::instance());

    QElapsedTimer elapsed;
    elapsed.start();

    auto *spool = new SignalSpool(nullptr);
    spool->setResultLimit(kResultLimit);
    spool->setKeepSkipped(true);
    QThread worker;
    worker.setEventDispatcher(new BatchingEventDispatcher);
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
            const QByteArray line = (QStringLiteral("torbalo-grep: %1: %2\n")
                                         .arg(Platform::displayPath(s.path), ResultText::skipReasonText(s.reason))).toUtf8();
            fwrite(line.constData(), 1, size_t(line.size()), stderr);
        }
    };
    QString text;   // unsorted lines, formatted by the relay into one reused buffer
    for (;;) {
        const bool done = spool->isFinished();   // before the take: nothing follows finished
        if (req.sortByPath) {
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
