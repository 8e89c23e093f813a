#pragma once

#include "replace/undorun.h"

#include <QString>

// What an undo of a replace run says, in the window's boxes and on
// torbalo-grep's output alike. Each text lives here once.
namespace UndoMessages {

// The File menu's entry.
inline QString actionText() { return QStringLiteral("(&R) 置換を元に戻す"); }
inline QString actionTip() { return QStringLiteral("直前の置換で書き換えたファイルをバックアップから元に戻します"); }

inline QString noJournal() { return QStringLiteral("元に戻せる置換の記録がありません"); }
// %1: the journal, %2: why.
inline QString journalUnreadable() { return QStringLiteral("置換の記録を読めません: %1 (%2)"); }
inline QString journalInvalid() { return QStringLiteral("置換の記録の形式が正しくありません: %1 (%2 行目)"); }
// %1: when it was undone, %2: the journal.
inline QString alreadyUndone()
{
    return QStringLiteral("この置換は %1 に元に戻してあります。二度は戻せません\n(%2)");
}
// %1: the run's time, %2: files it wrote, %3: its patterns, one per line.
inline QString confirm()
{
    return QStringLiteral("%1 の置換を元に戻しますか？\n"
                          "書き換えた %2 ファイルをバックアップから元に戻します。"
                          "置換の後で変更されたファイルはそのままにします。\n%3");
}

// A journal without its end: the run was killed or stopped by a full disk.
inline QString unfinished()
{
    return QStringLiteral("この置換は途中で終わっています（中断されたか、記録を書き込めませんでした）。"
                          "記録のあるファイルを元に戻します。");
}
inline QString busy() { return QStringLiteral("別の置換か、元に戻す処理を実行中です。終わってからもう一度どうぞ"); }
// %1: the run's time. Said when the window starts.
inline QString interruptedNotice()
{
    return QStringLiteral("%1 の置換は途中で終わっています。ファイル(F)の「置換を元に戻す」で元に戻せます");
}

// %1: files restored, %2: files the run wrote.
inline QString restored() { return QStringLiteral("%2 ファイル中 %1 ファイルを元に戻しました"); }
// %1: how many.
inline QString skippedHeader() { return QStringLiteral("元に戻さなかったファイル %1:"); }
inline QString backupsLeftHeader() { return QStringLiteral("削除できなかったバックアップ %1:"); }
// %1: the journal.
inline QString markFailed() { return QStringLiteral("置換の記録 %1 に元に戻したことを書き込めませんでした"); }
// %1: how many more.
inline QString moreFiles() { return QStringLiteral("  ほか %1 ファイル"); }

// Why, for one file left as it is.
QString problemText(const UndoSummary::Entry &entry);

// The whole text: the counts or the refusal, then at most listLimit files
// of each list (all of them with a negative limit).
QString summaryText(const UndoSummary &summary, int listLimit);

// The run a journal holds, for the confirmation: time, files, patterns.
QString confirmText(const ReplaceJournal &journal);

} // namespace UndoMessages
