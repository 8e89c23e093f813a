#pragma once

#include <QString>

// The texts of the About box and the version check, each in one place.
namespace UpdateTexts {

QString aboutText(const QString &version);      // rich text of our own making
QString newVersionLabel();      // the label's text before a check
QString checkButton();
QString downloadButton();
QString cancelButton();

QString upToDate();
QString newVersionFound(const QString &version);
QString newFilesFound();
// A newer release of a copy the package manager installed.
QString newVersionByPackage(const QString &version);
QString checkOff();
QString busy();
QString downloadFailed(const QString &detail);
QString saveFailed(const QString &path, const QString &detail);
QString timedOut();
QString unreadable(const QString &detail);
QString refusedName(const QString &name);
QString refusedAddress(const QString &url);
QString notEnvironmentFile(const QString &name);    // a note: the check goes on
QString refusedSize(const QString &name, qint64 limit);
QString notAsListed(const QString &name);
QString cancelled();
QString filesUpdated();
QString updaterMissing(const QString &path);
// Details within the messages above.
QString tooLarge();
QString outsideProgramFolder();
QString tooManyRedirects();
QString cannotReplace();
QString doctypeRefused();
QString noRelease();
QString windowTitle();   // of the About box

} // namespace UpdateTexts
