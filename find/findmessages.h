#pragma once

#include <QString>

// What the find, replace and jump commands say. Each text lives here once,
// so that tests compare against it.
namespace FindMessages {

inline QString notFound() { return QStringLiteral("見つかりませんでした"); }
inline QString wrappedToTop() { return QStringLiteral("文書の末尾に達したので先頭から検索しました"); }
inline QString wrappedToBottom() { return QStringLiteral("文書の先頭に達したので末尾から検索しました"); }
inline QString badPattern() { return QStringLiteral("正規表現が正しくありません"); }
inline QString readOnly() { return QStringLiteral("この文書は読み取り専用です。置換できません。"); }
inline QString replaceTitle() { return QStringLiteral("torbalo 置換"); }
// %1: the matched text, %2: what replaces it.
inline QString confirmReplace() { return QStringLiteral("%1 -> %2 \nに置換します。よろしいですか？"); }
// %1: how many matches were replaced.
inline QString replacedCount() { return QStringLiteral("%1 箇所を置換しました"); }
// %1: the last line of the document.
inline QString jumpedToLastLine() { return QStringLiteral("最終行（%1 行目）へ移動しました"); }

} // namespace FindMessages
