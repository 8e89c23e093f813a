/*
 * Turns the outcome of an undo into the text shown to the user, and builds the question asked
 * beforehand. A refused undo yields a single message, while one that went through yields counts
 * followed by lists, where each skipped file gets its reason from problemText. Nothing is kept
 * between calls, so each text depends on its arguments alone.
 */
#include "replace/undomessages.h"

#include "document/documentmessages.h"
#include "platform/filenames.h"
#include "replace/replacemessages.h"

#include <QStringList>

namespace UndoMessages {

QString problemText(const UndoSummary::Entry &entry)
{
    switch (entry.problem) {
    case UndoProblem::Edited:
        return QStringLiteral("置換の後で変更されています");
    case UndoProblem::Missing:
        return DocumentMessages::missing();
    case UndoProblem::NotAFile:
        return ReplaceMessages::notAFile();
    case UndoProblem::ReadOnly:
        return ReplaceMessages::readOnly();
    case UndoProblem::Unreadable:
        return DocumentMessages::readError();
    case UndoProblem::NoBackup:
        return QStringLiteral("バックアップを作らずに置換したので戻せません");
    case UndoProblem::BackupMissing:
        return QStringLiteral("バックアップ %1 がありません").arg(entry.detail);
    case UndoProblem::BackupChanged:
        return QStringLiteral("バックアップ %1 が置換の時の内容ではありません").arg(entry.detail);
    case UndoProblem::WriteFailed:
        return DocumentMessages::saveError();
    case UndoProblem::NotABackup:
        return QStringLiteral("%1 はこのファイルのバックアップの名前ではありません").arg(entry.detail);
    }
    // Reached only by a value outside the enumerators; without a default label the compiler can
    // warn when a new problem has no case.
    return QString();
}

QString summaryText(const UndoSummary &summary, int listLimit)
{
    using Status = UndoSummary::Status;
    switch (summary.status) {
    case Status::NoJournal:
        return noJournal();
    case Status::JournalUnreadable:
        // Both values go in with one arg call, so a "%2" inside the journal's path is not taken
        // for a placeholder.
        return journalUnreadable().arg(summary.journal, summary.error);
    case Status::JournalInvalid:
        // The parser's error starts with the line number.
        return journalInvalid().arg(summary.journal, summary.error);
    case Status::AlreadyUndone:
        return alreadyUndone().arg(summary.undoneAt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), summary.journal);
    case Status::Busy:
        return busy();
    // MarkFailed joins Done because files were restored and the counts still matter.
    case Status::Done:
    case Status::MarkFailed:
        break;
    }
    QStringList lines;
    if (summary.unfinished)
        lines << unfinished();
    lines << restored().arg(summary.restored.size()).arg(summary.files);
    auto list = [&](const QString &header, const QStringList &items) {
        if (items.isEmpty())
            return;
        lines << header.arg(items.size());
        // With 12 items and a limit of 10, the header says 12, ten are listed and the last line
        // says 2 more; a limit of 0 leaves just the header and that last line.
        const int shown = listLimit < 0 ? items.size() : qMin(listLimit, items.size());
        for (int i = 0; i < shown; ++i)
            lines << QStringLiteral("  ") + items.at(i);
        if (shown < items.size())
            lines << moreFiles().arg(items.size() - shown);
    };
    QStringList skipped;
    for (const UndoSummary::Entry &e : summary.skipped)
        skipped << QStringLiteral("%1: %2").arg(Platform::displayPath(e.path), problemText(e));
    list(skippedHeader(), skipped);
    list(backupsLeftHeader(), summary.backupsLeft);
    if (summary.status == Status::MarkFailed)
        lines << markFailed().arg(summary.journal);
    return lines.join(QLatin1Char('\n'));
}

QString confirmText(const ReplaceJournal &journal)
{
    QStringList patterns;
    // value(i) gives an empty replacement when replacelist is the shorter list, where at(i) would
    // be out of range.
    for (int i = 0; i < journal.searchlist.size(); ++i)
        patterns << QStringLiteral("  /%1/%2/").arg(journal.searchlist.at(i), journal.replacelist.value(i));
    // The patterns are filled in last: a "%2" in a pattern would otherwise be replaced by a later
    // arg call.
    const QString text = confirm()
                             .arg(journal.time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")))
                             .arg(UndoRun::fileCount(journal))
                             .arg(patterns.join(QLatin1Char('\n')));
    return journal.finished ? text : unfinished() + QLatin1Char('\n') + text;
}

} // namespace UndoMessages
