#pragma once

#include <QString>

// What the window says while following the results and starting other
// programs. Each text lives here once, so that tests compare against it.
namespace NavigationMessages {

inline QString notAResultLine() { return QStringLiteral("この行からはファイルと位置が分かりません"); }
inline QString noEditorSet() { return QStringLiteral("外部エディタが設定されていません（設定：エディタ）"); }
// %1: the program.
inline QString cannotStart() { return QStringLiteral("%1 を起動できません"); }
inline QString started() { return QStringLiteral("%1 を起動しました"); }
// %1: the help page.
inline QString noHelpPage() { return QStringLiteral("ヘルプファイルがありません: %1"); }
inline QString cannotOpenHelp() { return QStringLiteral("ヘルプファイルを開けません: %1"); }
inline QString boxModeOn() { return QStringLiteral("◆箱型選択中◆"); }
inline QString boxModeOff() { return QStringLiteral("箱型選択終了"); }
inline QString groupModeOn() { return QStringLiteral("◆集団編集中◆"); }
inline QString groupModeOff() { return QStringLiteral("集団編集終了"); }
// The ask-to-save question; %1: the document's name.
inline QString askToSave() { return QStringLiteral("%1 \nは修正されています。保存しますか？"); }
// The name of a document without a file in that question; %1: its tab.
inline QString unnamedDocument() { return QStringLiteral("新規作成（%1）"); }

} // namespace NavigationMessages
