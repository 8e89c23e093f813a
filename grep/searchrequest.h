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
    bool chkLine = false;     // report the lines after each hit
    bool chkRet = false;      // ... up to the first blank one
    int nline = 0;            // how many lines after a hit
    SearchOptions options;
};

Q_DECLARE_METATYPE(SearchRequest)

// The kinds of line the engine reports (the first argument of foundAt).
enum class ReportKind : int {
    Hit = 0,         // a hit line; in replace mode the unchanged line
    Replaced = 1,    // the same line after replacement (follows its Hit)
    MultiLine = 2,   // a line of a multi-line report: the hit line and those after it
};
