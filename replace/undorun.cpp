#include "replace/undorun.h"

#include "document/documentfile.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// The whole content of a regular file; false when it cannot be read.
bool readContent(const QString &path, QByteArray &bytes)
{
    Platform::ReadOnlyFile file(path);
    if (!file.isOpen())
        return false;
    bytes.clear();
    // The size is a hint only: the file may have changed since it was opened.
    bytes.resize(int(qMin<qint64>(file.size(), 0x7FFF0000) + 1));
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() >= 0x7FFF0000)
                return false;
            bytes.resize(int(qMin<qint64>(qint64(bytes.size()) * 2, 0x7FFF0000)));
        }
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(int(got));
    return true;
}

bool holds(const QString &path, const QByteArray &digest)
{
    QByteArray bytes;
    return readContent(path, bytes) && ReplaceJournal::digest(bytes) == digest;
}

using FileWrite = ReplaceJournal::FileWrite;

// The writes of one file, oldest first: a file named twice in the results
// was written twice, and its first backup holds the content before the run.
QVector<QVector<FileWrite>> byFile(const ReplaceJournal &journal)
{
    QVector<QVector<FileWrite>> chains;
    QHash<QString, int> index;
    for (const FileWrite &write : journal.files) {
        const auto it = index.constFind(write.path);
        if (it == index.constEnd()) {
            index.insert(write.path, chains.size());
            chains.append({write});
        } else {
            chains[*it].append(write);
        }
    }
    return chains;
}

// Removes the backups the run made of a file now restored; a backup that no
// longer holds what the run moved there is someone else's and stays. A
// backup folder left empty goes too: the run made it.
void removeBackups(const QVector<FileWrite> &chain, UndoSummary &summary)
{
    for (const FileWrite &write : chain) {
        if (write.backup.isEmpty() || !QFileInfo(write.backup).isFile() || !holds(write.backup, write.before))
            continue;
        if (!QFile::remove(write.backup)) {
            summary.backupsLeft << write.backup;
            continue;
        }
        const QString folder = QFileInfo(write.backup).absolutePath();
        if (folder != QFileInfo(write.path).absolutePath())
            QDir().rmdir(folder);
    }
}

} // namespace

int UndoRun::fileCount(const ReplaceJournal &journal)
{
    return byFile(journal).size();
}

UndoSummary UndoRun::open(const QString &journalPath, ReplaceJournal &journal)
{
    UndoSummary summary;
    summary.journal = journalPath;
    if (journalPath.isEmpty()) {
        summary.status = UndoSummary::Status::NoJournal;
        return summary;
    }
    switch (ReplaceJournal::load(journalPath, journal, &summary.error)) {
    case ReplaceJournal::LoadStatus::Ok:
        break;
    case ReplaceJournal::LoadStatus::Unreadable:
        summary.status = UndoSummary::Status::JournalUnreadable;
        return summary;
    case ReplaceJournal::LoadStatus::Invalid:
        summary.status = UndoSummary::Status::JournalInvalid;
        return summary;
    }
    if (journal.undoneAt.isValid()) {
        summary.status = UndoSummary::Status::AlreadyUndone;
        summary.undoneAt = journal.undoneAt;
    }
    return summary;
}

UndoSummary UndoRun::undo(const QString &journalPath, const Progress &progress)
{
    ReplaceJournal journal;
    UndoSummary summary = open(journalPath, journal);
    if (summary.status != UndoSummary::Status::Done)
        return summary;

    const QVector<QVector<FileWrite>> chains = byFile(journal);
    summary.files = chains.size();
    DocumentFile::WriteOptions restore;
    restore.backup = false;
    const QByteArray emptyDigest = ReplaceJournal::digest(QByteArray());
    for (int i = 0; i < chains.size(); ++i) {
        const QVector<FileWrite> &chain = chains.at(i);
        const FileWrite &first = chain.first();
        const QString &path = first.path;
        if (progress)
            progress(i, chains.size(), path);
        auto skip = [&](UndoProblem problem, const QString &detail = QString()) {
            summary.skipped.append(UndoSummary::Entry{path, problem, detail});
        };

        const QFileInfo info(path);
        if (!info.exists()) {
            skip(info.isSymLink() ? UndoProblem::NotAFile : UndoProblem::Missing);
            continue;
        }
        if (!info.isFile()) {
            skip(UndoProblem::NotAFile);
            continue;
        }
        // As the replace run does: a file its owner made read-only stays.
        if (!(info.permissions() & QFile::WriteOwner)) {
            skip(UndoProblem::ReadOnly);
            continue;
        }
        QByteArray current;
        if (!readContent(path, current)) {
            skip(UndoProblem::Unreadable);
            continue;
        }
        const QByteArray now = ReplaceJournal::digest(current);
        if (now == first.before) {
            // Already as before the run (an undo that was cut short).
            summary.restored << path;
            removeBackups(chain, summary);
            continue;
        }
        if (now != chain.last().after) {
            skip(UndoProblem::Edited);
            continue;
        }

        QByteArray original;
        if (first.backup.isEmpty()) {
            // An empty file gets no backup; anything else needed one.
            if (first.before != emptyDigest) {
                skip(UndoProblem::NoBackup);
                continue;
            }
        } else {
            const QFileInfo backup(first.backup);
            if (!backup.exists() && !backup.isSymLink()) {
                skip(UndoProblem::BackupMissing, first.backup);
                continue;
            }
            if (!backup.isFile() || !readContent(first.backup, original)
                || ReplaceJournal::digest(original) != first.before) {
                skip(UndoProblem::BackupChanged, first.backup);
                continue;
            }
        }
        const DocumentFile::WriteResult written = DocumentFile::write(path, original, restore);
        if (written.status != DocumentFile::WriteStatus::Ok) {
            skip(UndoProblem::WriteFailed);
            continue;
        }
        summary.restored << path;
        removeBackups(chain, summary);
    }

    // Nothing restored: the journal stays as it was, so the undo can be
    // tried again once what stood in the way is cleared.
    if (summary.restored.isEmpty())
        return summary;
    journal.undoneAt = QDateTime::currentDateTime();
    if (!journal.save(journalPath))
        summary.status = UndoSummary::Status::MarkFailed;
    return summary;
}
