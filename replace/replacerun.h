#pragma once

#include "document/documentfile.h"
#include "replace/replacejournal.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVector>

#include <future>
#include <memory>

class QFileInfo;

// One hit line of a result text.
struct ResultHit {
    int line = 0;      // from 1
    int column = 0;    // as shown: where the hit starts, display column + 1
    QString text;      // the line as the search read it (after the second colon)
    bool hasText = false;
};

// Hit lines that follow each other in a result text under one file: the
// file is read and written once for them.
struct ResultFile {
    QString path;
    QVector<ResultHit> hits;
};

// How a replace run reports on itself; the window shows it and can stop it.
class ReplaceProgress
{
public:
    virtual ~ReplaceProgress() = default;
    virtual void started(int files) = 0;
    // Before file number done (from 0) of the files to write.
    virtual void fileStarted(int done, const QString &path) = 0;
    // Asked between two files, and while waiting for another run.
    virtual bool stopRequested() = 0;
    // Another run (or undo) of the same journal folder is working; this one
    // waits for it, asking stopRequested() now and then.
    virtual void waitingForOtherRun() {}
};

struct ReplaceOptions {
    QStringList searchlist;    // QRegExp patterns, as the search had them
    QStringList replacelist;   // a replacement per pattern; "$n" and "\n" refer to groups
    bool caseInsensitive = false;
    // A file changed after this time is not written: its line numbers may
    // no longer be the search's. Invalid: no such check.
    QDateTime notModifiedAfter;
    DocumentFile::ReadOptions read;
    DocumentFile::WriteOptions write;
    // Where the run's journal goes, written ahead of the changes; empty: no
    // journal. Runs with the same folder take turns.
    QString journalFolder;
    QDateTime startedAt;   // the journal's time; invalid: when run() starts
};

// Why a file was left as it was, or a hit line passed over.
enum class ReplaceProblem {
    Unreadable,
    TooLarge,
    Binary,
    NotAFile,
    ReadOnly,
    Modified,           // changed after the search
    NotFaithful,        // a hit line does not come back to its bytes
    Unrepresentable,    // the replaced line has a character the encoding lacks
    LineBreakInserted,  // the replaced line would hold a line break
    BackupFailed,
    WriteFailed,
    // Hit lines:
    NoSuchLine,         // the file has no line of that number
    TextDiffers,        // the file's line is not the one the results show
    // Files again:
    Missing,            // deleted since the search
    FileNotFaithful,    // new characters, and the file's bytes do not come back through its encoding
    NotRecorded,        // the journal could not record the write
    ControlInName,      // a control character in the name: not a name the results can carry
    // Hit lines again:
    TooComplex,         // a pattern's match on the line took too long and was given up
};

struct ReplaceSummary {
    struct Entry {
        QString path;
        ReplaceProblem problem = ReplaceProblem::Unreadable;
        int line = 0;        // the line concerned, or 0
        QString detail;      // encoding name, backup name
    };
    int filesToWrite = 0;    // runs of hit lines, one read and write each
    int filesDone = 0;       // of those, looked at before the end or a stop
    int filesWritten = 0;
    int placesReplaced = 0;  // pattern replacements made in the files written
    bool stopped = false;
    QVector<Entry> skippedFiles;   // read but not written, and why
    QVector<Entry> passedLines;    // hit lines not replaced, and why
    QStringList written;           // files written, in order
    QStringList backups;           // backups made, in order
    QVector<ReplaceJournal::FileWrite> writes;   // what the run's journal records
    QStringList linksSplit;   // files written whose other names kept the old content
    QString journal;          // the journal written, or empty
    QString journalFolder;
    // A record of the journal could not be written: the run stopped before
    // the next file (filesDone counts the files looked at until then).
    bool journalFailed = false;
    bool endNotRecorded = false;   // every write recorded, but not the run's end
};

// The replace of a result text: every remaining hit line of every file named
// in it is replaced by the search's patterns and each changed file is
// written back, its old content moved to a backup first. Without widgets:
// the window and torbalo-grep --apply run the same code.
class ReplaceRun
{
public:
    // The run of a result text: a line longer than 4 characters starting
    // with ":" names a file (from its third character on); a line of at
    // least 7 characters starting with blanks, digits, ":", blanks and
    // digits is a hit line of that file. Every other line is passed over.
    // A hit line before any file line belongs to no file and is dropped.
    static QVector<ResultFile> parseResults(const QString &text);
    static bool isFileLine(const QString &line);
    static bool isHitLine(const QString &line);
    static ResultHit parseHitLine(const QString &line);

    explicit ReplaceRun(const ReplaceOptions &options);
    ~ReplaceRun();

    // Applies every pattern in order to text, each to what the one before
    // left: a pattern that matches somewhere replaces every match as the
    // preview does (LineMatcher::replaceMatches). Returns how many patterns
    // matched.
    // insertsNonAscii (when given) becomes true when a pattern that matched
    // has a replacement with a character outside ASCII. -1, and text as it
    // was, when a pattern's match was given up (LineMatcher::replaceWithin).
    int applyPatterns(QString &text, bool *insertsNonAscii = nullptr) const;

    ReplaceSummary run(const QVector<ResultFile> &files, ReplaceProgress *progress = nullptr);

private:
    struct Written {
        Platform::FileIdentity identity;   // as the write left it
        QHash<int, QString> originalLines;   // the search's text of lines rewritten so far
    };
    struct WriteDone;
    struct Outcome;
    static constexpr int kWriters = 16;
    // Writes in flight before the oldest is waited for, and the new content
    // they may hold (large files wait sooner).
    static constexpr int kMaxPendingWrites = 32;
    static constexpr qint64 kMaxPendingBytes = 64 * 1024 * 1024;

    Outcome prepare(const ResultFile &file, const QString &realPath);
    void finish(Outcome &outcome, ReplaceSummary &summary);
    bool changedSinceSearch(const QString &path, const Platform::FileIdentity &file) const;

    ReplaceOptions m_options;
    QVector<QRegExp> m_patterns;
    // Files this run wrote, by the name the results give: a file named again
    // later in the results is written again and is not "changed after the
    // search".
    QHash<QString, Written> m_written;
    // Files (links followed) backed up by this run: one backup each, of
    // the content before the run.
    QSet<QString> m_backedUp;
    // With numbered backups off: the backup name each file of this run took.
    // A second file whose backup would get the same name (a backup folder
    // outside the files' folders) gets a numbered one instead.
    QHash<QString, QString> m_backupOwners;
    std::shared_ptr<ReplaceJournal::Writer> m_journal;
    QThreadPool m_writers;
};
