#pragma once

#include <QString>
#include <QStringList>

// What a torbalo-grep command line asks for, read but not yet acted on.

// A search (the command without --apply or --undo).
struct SearchCommand {
    QString patternText;   // the lines of every -e and -f, in their order, joined by "\n"
    QString pathmask;      // as given, "\" turned into "/"
    bool caseflg = false;      // -i
    bool subdir = false;       // -r
    bool wholeWord = false;    // -w
    bool search = true;        // false with -R: each hit line and its replaced line
    bool chkLine = false;      // -n
    bool chkRet = false;       // --to-blank
    int nline = 5;             // -n's value
    bool sortByPath = false;   // --sort
};

// --apply RESULTFILE: the replace of a saved result text.
struct ApplyCommand {
    QString resultFile;
    QString patternText;   // as for a search
    bool caseflg = false;
    bool wholeWord = false;
};

// --undo [JOURNAL]
struct UndoCommand {
    QString journal;   // empty: the newest journal of the log folder
};

struct GrepCommand {
    enum class Kind { Search, Apply, Undo, Help, UsageError };
    Kind kind = Kind::UsageError;
    SearchCommand search;
    ApplyCommand apply;
    UndoCommand undo;
    QString error;   // UsageError: the message for standard error
};

// args as QCoreApplication::arguments() gives them, the program first. Reads
// the -f files.
GrepCommand parseGrepCommandLine(const QStringList &args);

// What --help prints; the manual page is made from it.
const char *grepUsageText();

// The search and replace lists of patternText's pattern lines; empty, or
// why they cannot be used.
QString patternLists(const QString &patternText, bool wholeWord, QStringList &searchlist,
                     QStringList &replacelist);
