#pragma once

#include <QString>

// Where the program keeps what it reads and writes. A portable copy (the
// build folder, a copied folder the user may write) keeps everything beside
// the executable. An installed copy (<prefix>/bin beside
// <prefix>/share/torbalo, or a folder the user may not write) keeps settings
// and input histories in $XDG_CONFIG_HOME/torbalo/, logs and replace
// journals in $XDG_STATE_HOME/torbalo/, and reads its own files (language
// lists, manual, memo, style sheet) from <prefix>/share/torbalo/, where a
// copy in the settings folder takes precedence. The window and torbalo-grep
// resolve the same folders, so each finds the other's journals.
namespace Platform {

struct AppFolders {
    bool installed = false;
    QString program;    // the executable's folder
    QString settings;   // torbalo.ini, input histories, the user's copies
    QString state;      // torbalo.log and log/ (journals, backups)
    QString data;       // the program's own read-only files
    // A file of the program's own, relative to data: the user's copy when
    // there is one (installed copies only), else the shipped one.
    QString dataFile(const QString &relativePath) const;
};

// Folders of a copy whose executable lies in programFolder. The other
// arguments stand for $HOME, $XDG_CONFIG_HOME and $XDG_STATE_HOME; all
// results end in "/".
AppFolders resolveAppFolders(const QString &programFolder, const QString &home,
                             const QString &configHome, const QString &stateHome);

// This process's folders, resolved once.
const AppFolders &appFolders();

// Makes the settings and state folders of an installed copy, and gives a
// first start the shipped settings; a portable copy has its folders. False
// with a reason when a folder cannot be made.
bool prepareAppFolders(const AppFolders &folders, QString *error = nullptr);

} // namespace Platform
