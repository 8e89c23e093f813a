#include "replace/undorun.h"

#include "document/documentfile.h"
#include "platform/platform.h"
#include "platform/temporaryfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThreadPool>

#include <future>
#include <memory>
#include <vector>

namespace {

// The whole content of a regular file; false when it cannot be read.
bool readContent(const QString &path, QByteArray &bytes)
{
    return Platform::readWholeFile(path, 0x7FFF0000, bytes) == Platform::WholeFileStatus::Ok;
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
// The journal's backup rule: where and under which names the run's backups
// of a file can be. A journal of an older version does not say where.
struct BackupRule {
    QString folder;
    bool anyFolder = true;
    bool allows(const FileWrite &write) const
    {
        return DocumentFile::isBackupName(write.backup, write.path, folder, anyFolder);
    }
};

// A regular file itself, not a link to one elsewhere.
bool isPlainFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

void removeBackups(const QVector<FileWrite> &chain, const BackupRule &rule, QStringList &left)
{
    for (const FileWrite &write : chain) {
        if (write.backup.isEmpty() || !rule.allows(write) || !isPlainFile(write.backup)
            || !holds(write.backup, write.before))
            continue;
        if (!QFile::remove(write.backup)) {
            left << write.backup;
            continue;
        }
        const QString folder = QFileInfo(write.backup).absolutePath();
        if (folder != QFileInfo(write.path).absolutePath())
            QDir().rmdir(folder);
    }
}

// What became of one file.
struct FileOutcome {
    bool restored = false;
    UndoSummary::Entry skip;   // when not restored
    QStringList backupsLeft;
};

FileOutcome restoreFile(const QVector<FileWrite> &chain, const BackupRule &rule)
{
    FileOutcome outcome;
    const FileWrite &first = chain.first();
    const QString &path = first.path;
    auto skip = [&](UndoProblem problem, const QString &detail = QString()) {
        outcome.skip = UndoSummary::Entry{path, problem, detail};
        return outcome;
    };
    auto restored = [&] {
        outcome.restored = true;
        removeBackups(chain, rule, outcome.backupsLeft);
        // A backup folder of the run's goes once empty, also when its
        // backup went back under the file's name.
        if (!first.backup.isEmpty()) {
            const QString folder = QFileInfo(first.backup).absolutePath();
            if (folder != QFileInfo(path).absolutePath())
                QDir().rmdir(folder);
        }
        return outcome;
    };

    const QFileInfo info(path);
    if (!info.exists())
        return skip(info.isSymLink() ? UndoProblem::NotAFile : UndoProblem::Missing);
    if (!info.isFile())
        return skip(UndoProblem::NotAFile);
    // As the replace run does: a file its owner made read-only stays.
    if (!info.permission(QFile::WriteOwner))
        return skip(UndoProblem::ReadOnly);
    QByteArray current;
    if (!readContent(path, current))
        return skip(UndoProblem::Unreadable);
    const QByteArray now = ReplaceJournal::digest(current);
    // Already as before the run: an undo that was cut short.
    if (now == first.before)
        return restored();
    if (now != chain.last().after)
        return skip(UndoProblem::Edited);

    QByteArray original;
    if (first.backup.isEmpty()) {
        // An empty file gets no backup; anything else needed one.
        if (first.before != ReplaceJournal::digest(QByteArray()))
            return skip(UndoProblem::NoBackup);
    } else {
        // Never another file in its place, whatever the journal says.
        if (!rule.allows(first))
            return skip(UndoProblem::NotABackup, first.backup);
        const QFileInfo backup(first.backup);
        if (!backup.exists() && !backup.isSymLink())
            return skip(UndoProblem::BackupMissing, first.backup);
        const Platform::FileIdentity checked = Platform::fileIdentity(first.backup);
        if (!isPlainFile(first.backup) || !readContent(first.backup, original)
            || ReplaceJournal::digest(original) != first.before)
            return skip(UndoProblem::BackupChanged, first.backup);
        // The backup is the old file (a link to it, or a copy with its
        // owner, mode and times): it goes back under its name in one step.
        // Across file systems it cannot; its content is written instead.
        if (Platform::fileIdentity(first.backup) == checked && Platform::replaceFile(first.backup, path))
            return restored();
    }
    DocumentFile::WriteOptions restore;
    restore.backup = false;
    if (DocumentFile::write(path, original, restore).status != DocumentFile::WriteStatus::Ok)
        return skip(UndoProblem::WriteFailed);
    return restored();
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
    // Not while a run of the folder is at work, nor beside another undo.
    Platform::FileLock lock(ReplaceJournal::lockPath(QFileInfo(journalPath).absolutePath()));
    if (!lock.tryLock() && !lock.failed()) {
        summary.status = UndoSummary::Status::Busy;
        return summary;
    }
    // Read again under the lock: a run or undo may have changed it meanwhile.
    summary = open(journalPath, journal);
    if (summary.status != UndoSummary::Status::Done)
        return summary;
    summary.unfinished = !journal.finished;

    BackupRule rule;
    rule.anyFolder = !journal.backupRuleKnown;
    rule.folder = journal.backupFolder;
    const QVector<QVector<FileWrite>> chains = byFile(journal);
    summary.files = chains.size();
    // A run that was killed left temporary files beside the files it wrote
    // (and beside their backups).
    QSet<QString> folders;
    for (const QVector<FileWrite> &chain : chains) {
        folders.insert(QFileInfo(chain.first().path).absolutePath());
        if (!chain.first().backup.isEmpty())
            folders.insert(QFileInfo(chain.first().backup).absolutePath());
    }
    for (const QString &folder : qAsConst(folders))
        TemporaryFiles::removeStale(folder);
    // Most of a restore is waiting for the disk (each file is flushed before
    // it is renamed into place); a few at once overlap those waits, as the
    // replace run's writers do. Outcomes are taken in the journal's order.
    QThreadPool restorers;
    restorers.setMaxThreadCount(4);
    std::vector<std::future<FileOutcome>> outcomes;
    outcomes.reserve(size_t(chains.size()));
    for (const QVector<FileWrite> &chain : chains) {
        auto promise = std::make_shared<std::promise<FileOutcome>>();
        outcomes.push_back(promise->get_future());
        restorers.start([promise, chain, rule] { promise->set_value(restoreFile(chain, rule)); });
    }
    for (int i = 0; i < chains.size(); ++i) {
        if (progress)
            progress(i, chains.size(), chains.at(i).first().path);
        const FileOutcome outcome = outcomes[size_t(i)].get();
        if (outcome.restored)
            summary.restored << chains.at(i).first().path;
        else
            summary.skipped.append(outcome.skip);
        summary.backupsLeft += outcome.backupsLeft;
    }

    // Nothing restored: the journal stays as it was, so the undo can be
    // tried again once what stood in the way is cleared. (A run cut short
    // before its first file is all restored as it stands.)
    if (summary.restored.isEmpty() && !chains.isEmpty())
        return summary;
    journal.undoneAt = QDateTime::currentDateTime();
    if (!journal.save(journalPath))
        summary.status = UndoSummary::Status::MarkFailed;
    return summary;
}

QString UndoRun::interruptedRun(const QString &folder, ReplaceJournal *journal)
{
    const QString path = ReplaceJournal::latest(folder);
    if (path.isEmpty())
        return QString();
    ReplaceJournal read;
    if (ReplaceJournal::load(path, read) != ReplaceJournal::LoadStatus::Ok || read.finished || read.undoneAt.isValid())
        return QString();
    // Held: the run is still at work, in this process or another.
    Platform::FileLock lock(ReplaceJournal::lockPath(folder));
    if (!lock.tryLock())
        return QString();
    if (journal)
        *journal = read;
    return path;
}
