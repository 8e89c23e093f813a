#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

// Rules that keep what the update server says from reaching further than it
// should. Pure functions: no files are touched.
namespace UpdateRules {

// Sub-folders of the program folder an environment file may live in: the
// language lists and the manual. Nothing else there is the server's to
// replace (the programs, the updater, torbalo.ini, the user's memo).
QStringList environmentFolders();

// name as a path below the program folder, or empty when it is refused: no
// "..", ".", empty or hidden parts, no absolute path, no backslash, colon or
// control character. With folders it must be one file in one of them
// ("list/cpp.lst"); with none, a plain file name.
QString safeRelativePath(const QString &name, const QStringList &folders);

// Whether a transfer may go to url: HTTPS anywhere, plain HTTP to a loopback
// address only (the tests' server).
bool isAllowedUrl(const QUrl &url);

// Whether offered is a later version than current. Both must read wholly as
// version numbers ("3.01"); anything else is never newer.
bool isNewerVersion(const QString &current, const QString &offered);

// Modification time as the catalogue writes it ("yyyy.MM.dd hh:mm:ss");
// invalid when text does not read as one.
QDateTime catalogueTime(const QString &text);

// A SHA-256 digest as 64 hex digits, as raw bytes; empty when it is not one.
QByteArray digestFromHex(const QString &text);

} // namespace UpdateRules
