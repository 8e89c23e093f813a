#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// What one search is asked to do, as values: the engine reads nothing else.
// The window and torbalo-grep fill the settings part with
// searchOptionsFromSettings() (settings/searchsettings.h).
struct SearchOptions {
    int tabColumns = 4;                    // "tabcolm": hit columns count tabs to this width
    qint64 sizeLimitBytes = 1024 * 1024;   // "bigsize": larger files are skipped
    int sampleBytes = 8192;                // "codechksize": bytes the encoding is guessed from
    int detectSize = 2048;                 // "newfile/detectsize": see TextEncoding::DetectOptions
    bool oneHitPerFile = false;            // a file's search ends after its first reported hit
    QStringList excludeFiles;              // "excusionfile": a name holding one is skipped
    QStringList excludeDirs;               // "excusiondir": folders of these names are skipped
};

struct SearchRequest {
    QString pathmask;         // folder and masks, or "@" and a list file
    QStringList searchlist;   // QRegExp patterns
    QStringList replacelist;  // a replacement per pattern
    bool caseflg = false;     // ignore case
    bool subdir = false;      // walk sub-folders
    bool search = true;       // search only; false reports each hit's replaced line too
    bool chkLine = false;     // report the lines after each hit (search mode only)
    bool chkRet = false;      // ... up to the first blank one
    int nline = 0;            // how many lines after a hit
    SearchOptions options;

    // Multi-line reports belong to search mode: in replace mode each hit is
    // followed by its replaced line instead.
    bool multiLine() const { return chkLine && search; }
};

Q_DECLARE_METATYPE(SearchRequest)

// Why a file or folder the search should have looked at was left out.
// Binary files are not among them: leaving those out is what a search does.
enum class SkipReason : int {
    TooLarge = 0,          // over the size limit ("bigsize")
    Unreadable = 1,        // a file that could not be opened or read
    FolderUnreadable = 2,  // a folder that could not be listed
    NotRegular = 3,        // a FIFO, socket, device or dangling link the masks name
    TooComplex = 4,        // a line on which a pattern would backtrack without end ("path:line")
};
constexpr int SkipReasonCount = 5;

// The kinds of line the engine reports (the first argument of foundAt).
enum class ReportKind : int {
    Hit = 0,         // a hit line; in replace mode the unchanged line
    Replaced = 1,    // the same line after replacement (follows its Hit)
    MultiLine = 2,   // a line after a hit in a multi-line report
};
