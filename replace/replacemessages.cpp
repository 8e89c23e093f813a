/*
 * Turns the outcome of a replace run into Japanese text. summaryText gathers lines in a
 * QStringList, beginning with the totals, and asks problemText for the reason of each skipped file
 * or passed-over line. Both read only the ReplaceSummary or Entry they are given, so the text
 * depends on what ReplaceRun stored there. Nothing is kept between calls.
 */
#include "replace/replacemessages.h"

#include "document/documentmessages.h"
#include "platform/filenames.h"

#include <QStringList>

namespace ReplaceMessages {

QString problemText(const ReplaceSummary::Entry &entry)
{
    // There is no default, so a compiler that checks enum switches can point out a new
    // ReplaceProblem without a text; such a value gets an empty reason.
    switch (entry.problem) {
    case ReplaceProblem::Missing:
        return DocumentMessages::missing();
    case ReplaceProblem::Unreadable:
        return DocumentMessages::readError();
    case ReplaceProblem::TooLarge:
        return DocumentMessages::tooLarge();
    case ReplaceProblem::Binary:
        return DocumentMessages::binaryFile();
    case ReplaceProblem::NotAFile:
        return notAFile();
    case ReplaceProblem::ReadOnly:
        return readOnly();
    case ReplaceProblem::Modified:
        return QStringLiteral("検索の後で変更されています");
    case ReplaceProblem::NotFaithful:
        // detail depends on the problem: prepare() stores the encoding's name here, while for
        // BackupFailed finish() stores the backup's path.
        return QStringLiteral("%1 行目が %2 では元のバイト列どおりに読み書きできません").arg(entry.line).arg(entry.detail);
    case ReplaceProblem::FileNotFaithful:
        return QStringLiteral("%1 では元のバイト列どおりに読み書きできない箇所があります").arg(entry.detail);
    case ReplaceProblem::Unrepresentable:
        return QStringLiteral("%1 行目の置換結果に %2 で保存できない文字があります").arg(entry.line).arg(entry.detail);
    case ReplaceProblem::LineBreakInserted:
        return QStringLiteral("%1 行目の置換結果に改行文字が入ります").arg(entry.line);
    case ReplaceProblem::BackupFailed:
        return QStringLiteral("バックアップ %1 を作れません").arg(entry.detail);
    case ReplaceProblem::WriteFailed:
        return DocumentMessages::saveError();
    case ReplaceProblem::NotRecorded:
        return QStringLiteral("置換の記録を書き込めないので書き換えていません");
    case ReplaceProblem::ControlInName:
        return QStringLiteral("ファイル名に制御文字があるので置換しません");
    case ReplaceProblem::NoSuchLine:
        return QStringLiteral("ファイルにこの行がありません");
    case ReplaceProblem::TextDiffers:
        return QStringLiteral("ファイルの行が検索結果と違います");
    case ReplaceProblem::TooComplex:
        return QStringLiteral("正規表現が複雑すぎるので置換しません");
    }
    return QString();
}

QString summaryText(const ReplaceSummary &summary, int listLimit)
{
    QStringList lines;
    // The second number grows by one for each pattern that matched on a hit line, however many
    // matches replaceWithin reported.
    lines << completed().arg(summary.filesWritten).arg(summary.placesReplaced);
    // Both flags can be set; the journal failure then hides the stop. With 10 files to write and 4
    // done, the remainder shown is 6.
    if (summary.journalFailed)
        lines << journalFailed().arg(summary.journalFolder).arg(summary.filesToWrite - summary.filesDone);
    else if (summary.stopped)
        lines << stopped().arg(summary.filesWritten).arg(summary.filesToWrite - summary.filesDone);
    // run() sets this only when the journal had not failed, so it can follow the stop line but not
    // the journal failure.
    if (summary.endNotRecorded)
        lines << journalEndFailed().arg(summary.journal);
    auto list = [&](const QVector<ReplaceSummary::Entry> &entries, const QString &header, const QString &more,
                    bool withLine) {
        if (entries.isEmpty())
            return;
        lines << header.arg(entries.size());
        // With 5 entries, a limit of 3 shows three and reports 2 more; 0 leaves just the header
        // and the remainder, and -1 shows all 5.
        const int shown = listLimit < 0 ? entries.size() : qMin(listLimit, entries.size());
        for (int i = 0; i < shown; ++i) {
            const ReplaceSummary::Entry &e = entries.at(i);
            const QString path = Platform::displayPath(e.path);
            const QString where = withLine ? QStringLiteral("%1:%2").arg(path).arg(e.line) : path;
            lines << QStringLiteral("  %1: %2").arg(where, problemText(e));
        }
        if (shown < entries.size())
            lines << more.arg(entries.size() - shown);
    };
    list(summary.skippedFiles, skippedFilesHeader(), moreFiles(), false);
    // The reasons for passed lines name no line themselves, so the number goes after the path.
    list(summary.passedLines, passedLinesHeader(), moreLines(), true);
    // Named because a rewrite made them a file of their own: the other
    // names, elsewhere in the tree, still read the old content.
    const QStringList &split = summary.linksSplit;
    // These are bare paths without a reason, so the lambda above, which takes entries, can't list
    // them.
    if (!split.isEmpty()) {
        lines << linksSplitHeader().arg(split.size());
        const int shown = listLimit < 0 ? split.size() : qMin(listLimit, split.size());
        for (int i = 0; i < shown; ++i)
            lines << QStringLiteral("  ") + Platform::displayPath(split.at(i));
        if (shown < split.size())
            lines << moreFiles().arg(split.size() - shown);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace ReplaceMessages
