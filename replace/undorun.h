#pragma once

#include "replace/replacejournal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Why a file of an undone run was left as it is.
enum class UndoProblem {
    Edited,          // its content is no longer what the run wrote
    Missing,         // the file is gone
    NotAFile,
    ReadOnly,
    Unreadable,
    NoBackup,        // the run kept no old content
    BackupMissing,
    BackupChanged,   // the backup no longer holds the old content
    WriteFailed,
    NotABackup,      // the journal names a backup that is not one of this file's names
};

struct UndoSummary {
    enum class Status {
        Done,               // every file was looked at; see restored and skipped
        NoJournal,          // no journal to undo
        JournalUnreadable,
        JournalInvalid,
        AlreadyUndone,      // refused: undoneAt says when
        MarkFailed,         // files restored, but the journal could not say so
        Busy,               // a replace run or undo of the folder is at work
    };
    struct Entry {
        QString path;
        UndoProblem problem = UndoProblem::Edited;
        QString detail;   // the backup concerned
    };
    Status status = Status::Done;
    QString journal;
    QString error;          // why the journal could not be used
    QDateTime undoneAt;     // AlreadyUndone: the earlier undo
    bool unfinished = false;   // the run did not reach its end
    int files = 0;          // files the run wrote
    QStringList restored;   // in the order the run first wrote them
    QVector<Entry> skipped;
    QStringList backupsLeft;   // backups of restored files that could not be removed

    bool complete() const { return status == Status::Done && skipped.isEmpty() && backupsLeft.isEmpty(); }
};

// Undoes a replace run from its journal, also of a run that was cut short:
// each file the run wrote gets its old content back from its backup, but
// only while the file still holds exactly what the run wrote; a file edited
// since is left alone. The backup is renamed over the file (it is the old
// file itself, with its times and owner), or where that cannot be, written
// safely like any other write; either way no backup of its own is made.
// Only a backup named as one of that file's backups is used or removed.
// The run's backups of a restored file are then removed, so the tree reads
// as before the run. Runs and undos of one journal folder take turns. The
// journal is marked as undone once anything was restored, and an undone
// journal is refused. Without widgets: the window and torbalo-grep --undo
// run the same code.
class UndoRun
{
public:
    // progress, when given, is called as each file's outcome is taken (done counted from 0).
    using Progress = std::function<void(int done, int total, const QString &path)>;

    // Reads the journal at path; status Done when it can be undone, else
    // why not (a refusal, for the window to show before asking anything).
    static UndoSummary open(const QString &journalPath, ReplaceJournal &journal);
    static UndoSummary undo(const QString &journalPath, const Progress &progress = {});
    // Files of the journal, each once, in the order the run first wrote them.
    static int fileCount(const ReplaceJournal &journal);
    // The newest journal of folder when its run did not finish (and was
    // not undone) and no run is at work now; else an empty string.
    static QString interruptedRun(const QString &folder, ReplaceJournal *journal = nullptr);
};
