#include "update/updatetexts.h"

namespace UpdateTexts {

QString aboutText(const QString &version)
{
    return QStringLiteral("<p>このプログラムは Ｑｔライブラリ(LGPL版)を使って開発しています。</p>"
                          "<p>7-zip64.dllを利用させて頂いています。</p>")
        + QStringLiteral("torbalo ver ") + version.toHtmlEscaped();
}

QString newVersionLabel() { return QStringLiteral("新バージョンが見つかりました"); }
QString checkButton() { return QStringLiteral("新バージョンチェック"); }
QString downloadButton() { return QStringLiteral("ダウンロード"); }
QString cancelButton() { return QStringLiteral("中止"); }

QString upToDate() { return QStringLiteral("最新バージョンです"); }
QString newVersionFound(const QString &version) { return QStringLiteral("新バージョン %1 が見つかりました").arg(version); }
QString newFilesFound() { return QStringLiteral("環境ファイルの更新が見つかりました"); }
QString checkOff() { return QStringLiteral("更新サーバーが設定されていないため、バージョンチェックはできません (torbalo.ini の update/baseurl)"); }
QString busy() { return QStringLiteral("バージョンチェック中です"); }
QString downloadFailed(const QString &detail) { return QStringLiteral("Download failed: %1.").arg(detail); }
QString saveFailed(const QString &path, const QString &detail)
{
    return QStringLiteral("Unable to save the file %1: %2.").arg(path, detail);
}
QString timedOut() { return QStringLiteral("更新サーバーから応答がありません"); }
QString unreadable(const QString &detail) { return QStringLiteral("更新情報を読み取れません: %1").arg(detail); }
QString refusedName(const QString &name) { return QStringLiteral("更新情報のファイル名を受け付けません: %1").arg(name); }
QString refusedAddress(const QString &url) { return QStringLiteral("このアドレスからは取得しません: %1").arg(url); }
QString notAsListed(const QString &name) { return QStringLiteral("%1 の内容が更新情報と一致しません").arg(name); }
QString cancelled() { return QStringLiteral("ダウンロードを中止しました"); }
QString filesUpdated() { return QStringLiteral("環境ファイルを更新しました"); }
QString updaterMissing(const QString &path) { return QStringLiteral("更新プログラム %1 が見つかりません").arg(path); }

} // namespace UpdateTexts
