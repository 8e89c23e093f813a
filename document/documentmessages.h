#pragma once

#include <QString>

// What the window says about reading and writing documents. Each text lives
// here once, so that tests compare against the same constant.
namespace DocumentMessages {

inline QString tooLarge() { return QStringLiteral("２０Ｍ以上のファイルは開けません。"); }
inline QString readError() { return QStringLiteral("読み込み中にエラーが発生しました"); }
inline QString missing() { return QStringLiteral("ファイルがありません"); }
inline QString reading() { return QStringLiteral("読み込み中...."); }
// %1: characters read (UTF-16 units).
inline QString loaded() { return QStringLiteral("%1 byte 読み込みました"); }
inline QString binaryFile() { return QStringLiteral("バイナリファイルは開けません"); }
// Appended to loaded(); %1: the encoding name.
inline QString notFaithful()
{
    return QStringLiteral("（%1 では元のバイト列どおりに保存できない箇所があります）");
}
// Appended to loaded(); %1: the line-break name.
inline QString mixedLineBreaks()
{
    return QStringLiteral("（改行コードが混在しています。保存すると %1 に統一されます）");
}

// %1: the file, %2: its backup name. The blanks around the arrow are U+3000.
inline QString renameFailed()
{
    return QStringLiteral(" %1\n　　　　　　↓　　　　　\n %2\nリネーム失敗しました。");
}
inline QString saveError() { return QStringLiteral("セーブ中にエラーが発生しました"); }
inline QString saved() { return QStringLiteral("セーブしました"); }
// The file had other names (hard links), which now keep the old content.
inline QString savedLinksSplit()
{
    return QStringLiteral("セーブしました（このファイルの別の名前(ハードリンク)は元の内容のままです）");
}
inline QString saveCancelled() { return QStringLiteral("保存を中止しました"); }
// %1: line number, %2: the encoding name.
inline QString askUnrepresentable()
{
    return QStringLiteral("%1 行目に %2 で保存できない文字があります。\n"
                          "その文字を「?」などに置き換えて保存しますか？");
}
// %1: the encoding name.
inline QString askNotFaithful()
{
    return QStringLiteral("このファイルには %1 では元のバイト列どおりに保存できない箇所があります。\n"
                          "保存するとその箇所は元に戻りません。保存しますか？");
}

// %1: the line-break name.
inline QString askMixedLineBreaks()
{
    return QStringLiteral("このファイルは改行コードが混在しています。\n"
                          "保存すると改行コードが %1 に統一されます。保存しますか？");
}

// %1: the file.
inline QString askReadOnly()
{
    return QStringLiteral("%1 は読み取り専用です。\n上書きして保存しますか？（読み取り専用のまま残ります）");
}

} // namespace DocumentMessages
