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
