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
};

struct UndoSummary {
    enum class Status {
        Done,               // every file was looked at; see restored and skipped
        NoJournal,          // no journal to undo
        JournalUnreadable,
        JournalInvalid,
        AlreadyUndone,      // refused: undoneAt says when
        MarkFailed,         // files restored, but the journal could not say so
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
    int files = 0;          // files the run wrote
    QStringList restored;   // in the order the run first wrote them
    QVector<Entry> skipped;
    QStringList backupsLeft;   // backups of restored files that could not be removed

    bool complete() const { return status == Status::Done && skipped.isEmpty() && backupsLeft.isEmpty(); }
};

// Undoes a replace run from its journal: each file the run wrote gets its
// old content back from its backup, but only while the file still holds
// exactly what the run wrote; a file edited since is left alone. A restore
// is a safe write (a temporary file beside it, then a rename, the file's
// permissions kept) and makes no backup of its own; the run's backups of a
// restored file are then removed, so the tree reads as before the run. The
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
};
