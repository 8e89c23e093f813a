#pragma once

#include "replace/replacerun.h"

#include <QString>

// What a replace run says when it ends, in the window's box and on
// torbalo-grep's output alike. Each text lives here once.
namespace ReplaceMessages {

// %1: files written, %2: replacements made.
inline QString completed() { return QStringLiteral("%1 ファイル %2 箇所置換しました"); }
// %1: files written before the stop, %2: files left as they were.
inline QString stopped()
{
    return QStringLiteral("中止しました。中止までに %1 ファイルを書き込みました（残り %2 ファイルは変更していません）");
}
// %1: how many.
inline QString skippedFilesHeader() { return QStringLiteral("書き換えなかったファイル %1:"); }
inline QString passedLinesHeader() { return QStringLiteral("置換しなかった行 %1:"); }
// %1: how many more.
inline QString moreFiles() { return QStringLiteral("  ほか %1 ファイル"); }
inline QString moreLines() { return QStringLiteral("  ほか %1 行"); }

// %1: the folder of the run's journal, %2: files left as they were.
inline QString journalFailed()
{
    return QStringLiteral("置換の記録を %1 に書き込めないので、置換を途中で止めました（残り %2 ファイルは変更していません）");
}
// %1: the journal.
inline QString journalEndFailed()
{
    return QStringLiteral("置換の終わりを記録 %1 に書き込めませんでした（元に戻すことはできます）");
}
inline QString waitingForOtherRun() { return QStringLiteral("別の置換が終わるのを待っています"); }
// %1: how many.
inline QString linksSplitHeader()
{
    return QStringLiteral("別の名前(ハードリンク)が元の内容のまま残ったファイル %1:");
}

// Reasons an undo gives as well.
inline QString notAFile() { return QStringLiteral("通常のファイルではありません"); }
inline QString readOnly() { return QStringLiteral("読み取り専用です"); }

// Why, for one entry of a summary.
QString problemText(const ReplaceSummary::Entry &entry);

// The whole text: the counts, then the stop, then at most listLimit skipped
// files and listLimit passed-over lines (all of them with a negative limit).
QString summaryText(const ReplaceSummary &summary, int listLimit);

} // namespace ReplaceMessages
