/*
 * Builds the Japanese texts shown to the user, a fresh QString on each call, with no state kept
 * between calls. Most are fixed; the others put a version, name, path, address or detail into
 * numbered places. Some short ones are fragments meant to be set inside or beside a longer text,
 * so they carry no closing punctuation.
 */
#include "update/updatetexts.h"

namespace UpdateTexts {

QString aboutText(const QString &version)
{
    // The result is read as HTML, so version is escaped: "<3>" shows as typed instead of vanishing
    // as a tag.
    return QStringLiteral("<p>このプログラムは Ｑｔライブラリ(LGPL版)を使って開発しています。</p>"
                          "<p>PCRE2 ライブラリを利用させて頂いています。</p>")
        + QStringLiteral("torbalo ver ") + version.toHtmlEscaped();
}

QString newVersionLabel() { return QStringLiteral("新バージョンが見つかりました"); }
QString checkButton() { return QStringLiteral("新バージョンチェック"); }
QString downloadButton() { return QStringLiteral("ダウンロード"); }
QString cancelButton() { return QStringLiteral("中止"); }

QString upToDate() { return QStringLiteral("最新バージョンです"); }
QString newVersionFound(const QString &version) { return QStringLiteral("新バージョン %1 が見つかりました").arg(version); }
QString newFilesFound() { return QStringLiteral("環境ファイルの更新が見つかりました"); }
QString newVersionByPackage(const QString &version)
{
    return QStringLiteral("新バージョン %1 が見つかりました。パッケージマネージャーで更新してください").arg(version);
}
// Names the setting update/baseurl for the user, so this text must change along with that key.
QString checkOff() { return QStringLiteral("更新サーバーが設定されていないため、バージョンチェックはできません (torbalo.ini の update/baseurl)"); }
QString busy() { return QStringLiteral("バージョンチェック中です"); }
// detail may hold percent signs, as in an address with "%20"; the single arg() does not look at
// inserted text again.
QString downloadFailed(const QString &detail) { return QStringLiteral("ダウンロードできませんでした: %1").arg(detail); }
QString saveFailed(const QString &path, const QString &detail)
{
    // Both values go in with one arg() call, so a "%2" within path stays as it is and is not
    // replaced by detail.
    return QStringLiteral("ファイル %1 を保存できません: %2").arg(path, detail);
}
QString timedOut() { return QStringLiteral("更新サーバーから応答がありません"); }
QString unreadable(const QString &detail) { return QStringLiteral("更新情報を読み取れません: %1").arg(detail); }
QString refusedName(const QString &name) { return QStringLiteral("更新情報のファイル名を受け付けません: %1").arg(name); }
QString refusedAddress(const QString &url) { return QStringLiteral("このアドレスからは取得しません: %1").arg(url); }
QString notEnvironmentFile(const QString &name)
{
    return QStringLiteral("%1 は環境ファイルではないため更新しません").arg(name);
}
QString refusedSize(const QString &name, qint64 limit)
{
    // limit is in bytes and the division rounds down: 20971520 shows as 20, and anything under
    // 1048576 as 0.
    return QStringLiteral("%1 は大きすぎるため取得しません (上限 %2 MB)").arg(name).arg(limit / (1024 * 1024));
}
QString notAsListed(const QString &name) { return QStringLiteral("%1 の内容が更新情報と一致しません").arg(name); }
QString cancelled() { return QStringLiteral("ダウンロードを中止しました"); }
QString filesUpdated() { return QStringLiteral("環境ファイルを更新しました"); }
QString tooLarge() { return QStringLiteral("大きすぎます"); }
QString outsideProgramFolder() { return QStringLiteral("プログラムフォルダの外です"); }
// UpdateDownloader::run() appends ": " and the address to this, so it must read well before a
// colon.
QString tooManyRedirects() { return QStringLiteral("転送が多すぎます"); }
// Serves as the detail of a SaveError when the finished download cannot take the target's place.
QString cannotReplace() { return QStringLiteral("ファイルを置き換えられません"); }
QString doctypeRefused() { return QStringLiteral("文書型宣言は受け付けません"); }
QString noRelease() { return QStringLiteral("プログラムのリリースが載っていません"); }
QString windowTitle() { return QStringLiteral("バージョン情報"); }
QString updaterMissing(const QString &path) { return QStringLiteral("更新プログラム %1 が見つかりません").arg(path); }

} // namespace UpdateTexts
