/*
 * Turns the command line into one GrepCommand, and pattern text into the search and replacement
 * lists a run works with. The command is chosen first by a scan of the whole line; that command's
 * parser then reads the same line again through a CommandLineReader of its own, taking the options
 * in line order so that the leftmost error wins. Helpers and parsers return a message, and an
 * empty one means success; outputs count only then. Patterns are merely collected as text here,
 * joined by "\n"; patternLists splits and checks them when a run asks for it.
 */
#include "grepoptions.h"

#include "commandlinereader.h"

#include "grep/patternline.h"

#include <QCommandLineOption>
#include <QFile>
#include <QRegExp>
#include <QTextCodec>

namespace {

// The --apply exit statuses listed here are the ones runApply returns, so the two must change
// together.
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
    "passed over, and so is a line on which a pattern's match was given up (half a second\n"
    "on a line of 1000 characters or more) and a file whose name holds a control\n"
    "character. Prints what the window's completion box says, every skipped file and\n"
    "passed-over line named.\n"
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

// Applied once, in parseGrepCommandLine, so the parsers return bare messages. Errors from
// patternLists do not pass through here.
QString withHint(const QString &message)
{
    return message + QStringLiteral("\n(--help で使い方を表示します)");
}

QString noPatternMessage()
{
    return QStringLiteral("パターンを -e か -f で指定してください");
}

// option is the spelled form with its dashes, such as "-n", as CommandLineReader::spelling gives
// it.
QString missingValueMessage(const QString &option)
{
    return QStringLiteral("%1 には値が必要です").arg(option);
}

// The pattern lines of a -f file, or a message saying why it cannot be used.
QString readPatternFile(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("パターンファイルを開けません: %1").arg(path);
    const QByteArray bytes = f.readAll();
    // readAll() returns whatever it got before a failure, so only error() tells a partly read file
    // from a complete one.
    if (f.error() != QFileDevice::NoError)
        return QStringLiteral("パターンファイルを読めません: %1 (%2)").arg(path, f.errorString());
    // A zero byte would end every later pattern unseen; binary files end up here too.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        return QStringLiteral("パターンファイルに NUL バイトがあります (%1 行目): %2")
            .arg(bytes.left(nul).count('\n') + 1)
            .arg(path);
    }
    // The state counts invalid sequences. Without it the decoder would put replacement characters
    // into the patterns and nobody would be told.
    QTextCodec::ConverterState state;
    text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0)
        return QStringLiteral("パターンファイルが UTF-8 ではありません: %1").arg(path);
    // An editor's byte-order mark would hide the first line's leading "/".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Otherwise each line of a file with CRLF endings would carry a trailing "\r" into its
    // pattern.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return QString();
}

// -e LINE or -f FILE: the pattern lines it gives go to lines.
QString addPatternArgument(const QString &name, const QString &value, QStringList &lines)
{
    // Any name but "e" is taken for a file, so callers must deal with all their other options
    // before they come here.
    if (name == QLatin1String("e")) {
        lines << value;
        return QString();
    }
    // A file goes in as one entry even when it holds several lines. "-e A" and a file holding
    // "B\nC" make two entries, which the callers' join turns into the three lines A, B, C.
    QString text;
    const QString message = readPatternFile(value, text);
    if (message.isEmpty())
        lines << text;
    return message;
}

// With a valueName the option takes the next argument as its value.
QCommandLineOption option(const QString &name, const QString &valueName = QString())
{
    // The value name is more than a label: CommandLineReader skips the next argument only when it
    // is not empty. An option declared without one would have its value judged as a positional
    // argument.
    return QCommandLineOption(name, QString(), valueName);
}

// The positional argument a command keeps: an empty one never counts.
QString firstNonEmpty(const QStringList &arguments)
{
    for (const QString &a : arguments) {
        if (!a.isEmpty())
            return a;
    }
    // No usable argument gives an empty string. A search reports that as a missing mask, while an
    // undo accepts it, since its journal is optional.
    return QString();
}

// Returns an empty string on success, else the message for standard error.
QString parseSearchArguments(const QStringList &args, SearchCommand &req, bool &help)
{
    // -h and --help are two names of one option, so it is built directly; option() takes a single
    // name. The reader reports the name as typed, which is why the loop below tests both.
    CommandLineReader reader({QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}),
                              option(QStringLiteral("i")), option(QStringLiteral("r")), option(QStringLiteral("w")),
                              option(QStringLiteral("R")), option(QStringLiteral("to-blank")),
                              option(QStringLiteral("sort")), option(QStringLiteral("n"), QStringLiteral("N")),
                              option(QStringLiteral("e"), QStringLiteral("LINE")),
                              option(QStringLiteral("f"), QStringLiteral("FILE"))});
    // Path masks: "-" is one; an empty argument is taken but never counts; a
    // second mask ends the line, an error at its place.
    bool haveMask = false;
    reader.read(args, [&haveMask](const QString &a) {
        if ((a.startsWith(QLatin1Char('-')) && a.size() > 1) || haveMask)
            return false;
        // Reached only while haveMask is false, so an empty argument leaves it false and a real
        // mask may still follow.
        haveMask = !a.isEmpty();
        return true;
    });

    QStringList lines;
    bool havePattern = false;
    bool toBlank = false;
    for (const CommandLineReader::Found &found : reader.found()) {
        const QString &name = found.name;
        // Help ends the parse at once: errors to its left have already returned and the rest of
        // the line is not judged. "-n x --help" reports the bad count, "--help -n x" shows the
        // help.
        if (name == QLatin1String("h") || name == QLatin1String("help")) {
            help = true;
            return QString();
        }
        if (found.takesValue && !found.hasValue)
            return missingValueMessage(CommandLineReader::spelling(name));
        if (name == QLatin1String("i")) {
            req.caseflg = true;
        } else if (name == QLatin1String("r")) {
            req.subdir = true;
        } else if (name == QLatin1String("w")) {
            req.wholeWord = true;
        } else if (name == QLatin1String("R")) {
            // The field runs opposite to the option: -R clears it.
            req.search = false;
        } else if (name == QLatin1String("to-blank")) {
            toBlank = true;
        } else if (name == QLatin1String("sort")) {
            req.sortByPath = true;
        } else if (name == QLatin1String("n")) {
            bool ok = false;
            // toInt() clears ok for text such as "3x" and for a number too large for an int. "-n
            // -3" reaches this point as the value "-3" and is refused as negative; 0 is accepted.
            // When -n is repeated the last count stays.
            req.nline = found.value.toInt(&ok);
            if (!ok || req.nline < 0)
                return QStringLiteral("-n の行数が正しくありません: %1").arg(found.value);
            // Kept apart from the count, so that "-n 0" differs from no -n at all.
            req.chkLine = true;
        } else {
            // Only -e and -f are left. A pattern file is read right here, so one that cannot be
            // used is reported at its place among the other errors.
            const QString message = addPatternArgument(name, found.value, lines);
            if (!message.isEmpty())
                return message;
            // Set for an empty value too. Whether the text holds a pattern is for patternLists to
            // say.
            havePattern = true;
        }
    }
    // Everything in found() stands before the cut, so this error has to wait until the loop has
    // passed.
    if (reader.isCut()) {
        const QString &a = reader.cutAt();
        // The same test as in the lambda above, to tell its two reasons for refusing apart:
        // "--sorted" is an unknown option, while a lone "-" after a first mask is a second mask.
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return QStringLiteral("不明なオプション: %1").arg(a);
        return QStringLiteral("パスマスクは１つだけ指定してください: %1").arg(a);
    }
    req.pathmask = firstNonEmpty(reader.positionalArguments());
    // Checked after the whole line is read, so --to-blank may stand before or after its -n.
    if (toBlank && !req.chkLine)
        return QStringLiteral("--to-blank は -n と一緒に指定してください");
    req.chkRet = toBlank;
    if (!havePattern)
        return noPatternMessage();
    if (req.pathmask.isEmpty())
        return QStringLiteral("パスマスクを指定してください");
    req.pathmask.replace(QLatin1Char('\\'), QLatin1Char('/'));
    req.patternText = lines.join(QLatin1Char('\n'));
    return QString();
}

QString parseApplyArguments(const QStringList &args, ApplyCommand &cmd)
{
    CommandLineReader reader({option(QStringLiteral("i")), option(QStringLiteral("w")),
                              option(QStringLiteral("apply"), QStringLiteral("RESULTFILE")),
                              option(QStringLiteral("e"), QStringLiteral("LINE")),
                              option(QStringLiteral("f"), QStringLiteral("FILE"))});
    // This command takes no positional arguments: RESULTFILE is the value of --apply, so any loose
    // argument cuts the line.
    reader.read(args, [](const QString &) { return false; });

    QStringList lines;
    bool havePattern = false;
    for (const CommandLineReader::Found &found : reader.found()) {
        const QString &name = found.name;
        if (found.takesValue && !found.hasValue)
            return missingValueMessage(CommandLineReader::spelling(name));
        if (name == QLatin1String("i")) {
            cmd.caseflg = true;
        } else if (name == QLatin1String("w")) {
            cmd.wholeWord = true;
        } else if (name == QLatin1String("apply")) {
            // Without this a second --apply would silently take the place of the first file.
            if (!cmd.resultFile.isEmpty())
                return QStringLiteral("--apply は１つだけ指定してください");
            cmd.resultFile = found.value;
        } else {
            const QString message = addPatternArgument(name, found.value, lines);
            if (!message.isEmpty())
                return message;
            havePattern = true;
        }
    }
    // Search options are not declared for this reader, so they end up here even before --apply:
    // "-r --apply out.txt" is cut at "-r", and that is the argument named.
    if (reader.isCut())
        return QStringLiteral("--apply と一緒には使えません: %1").arg(reader.cutAt());
    if (!havePattern)
        return noPatternMessage();
    cmd.patternText = lines.join(QLatin1Char('\n'));
    return QString();
}

QString parseUndoArguments(const QStringList &args, UndoCommand &cmd)
{
    // The journal is a positional argument rather than the option's value, because an option
    // declared with a value could not stand without one.
    CommandLineReader reader({option(QStringLiteral("undo"))});
    // One journal, which never starts with "-"; an empty argument is taken but never counts.
    bool haveJournal = false;
    reader.read(args, [&haveJournal](const QString &a) {
        // Unlike a path mask, a lone "-" is refused as well.
        if (a.startsWith(QLatin1Char('-')) || haveJournal)
            return false;
        haveJournal = !a.isEmpty();
        return true;
    });
    const QString withUndo = QStringLiteral("--undo と一緒には使えません: %1");
    // A second --undo stands before the cut, so it is the first error.
    if (reader.found().size() > 1)
        return withUndo.arg(CommandLineReader::spelling(reader.found().at(1).name));
    if (reader.isCut())
        return withUndo.arg(reader.cutAt());
    cmd.journal = firstNonEmpty(reader.positionalArguments());
    return QString();
}

// Which command's options read the line, decided before any of them does:
// --undo or --apply given as an option, not as the value of a search's -e,
// -f or -n. With --help anywhere else the line is a search's, which shows the
// help unless an error stands before it.
bool hasCommandOption(const QStringList &args, QLatin1String command)
{
    // The scan goes on after a match because a later --help or -h still overrides it.
    bool found = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return false;
        // Steps over the value, so "-e --undo src" searches for the pattern line "--undo" instead
        // of starting an undo.
        if (a == QLatin1String("-e") || a == QLatin1String("-f") || a == QLatin1String("-n"))
            ++i;
        else if (a == command)
            found = true;
    }
    return found;
}

} // namespace

GrepCommand parseGrepCommandLine(const QStringList &args)
{
    GrepCommand command;
    QString error;
    // Undo is asked first, so a line with both commands goes to its parser: "--undo --apply
    // out.txt" is cut at "--apply" and reported as not usable with --undo.
    if (hasCommandOption(args, QLatin1String("--undo"))) {
        command.kind = GrepCommand::Kind::Undo;
        error = parseUndoArguments(args, command.undo);
    } else if (hasCommandOption(args, QLatin1String("--apply"))) {
        command.kind = GrepCommand::Kind::Apply;
        error = parseApplyArguments(args, command.apply);
    } else {
        bool help = false;
        command.kind = GrepCommand::Kind::Search;
        error = parseSearchArguments(args, command.search, help);
        // The parser sets help only where it returns no error, so the check below cannot turn a
        // help request into a usage error.
        if (help)
            command.kind = GrepCommand::Kind::Help;
    }
    if (!error.isEmpty()) {
        command.kind = GrepCommand::Kind::UsageError;
        command.error = withHint(error);
    }
    return command;
}

const char *grepUsageText()
{
    return kUsage;
}

// The lists are filled before they are checked, so after a message they may hold unusable
// patterns. runApply calls this before it opens the result file, so a bad pattern stops the run
// with nothing touched.
QString patternLists(const QString &patternText, bool wholeWord, QStringList &searchlist,
                     QStringList &replacelist)
{
    PatternLine::parseAll(patternText, wholeWord, searchlist, replacelist);
    if (searchlist.isEmpty())
        return QStringLiteral("検索パターン(/検索文字列/置換文字列/で)を入力してください");
    // Only the search side is checked as a regular expression, in the form parseAll left it, and
    // the first invalid one is named. qAsConst keeps the loop from detaching the shared list.
    for (const QString &pattern : qAsConst(searchlist)) {
        if (!QRegExp(pattern).isValid())
            return QStringLiteral("正規表現が正しくありません: %1").arg(pattern);
    }
    return QString();
}
