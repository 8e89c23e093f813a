#include "app/mainwindow.h"

#include "dialogs/aboutdialog.h"
#include "platform/appfolders.h"
#include "platform/platform.h"

#include <QStringList>

void MainWindow::about()
{
    // An installed copy belongs to the package manager: the check only tells
    // of a release, and environment files go to the user's own folder.
    const Platform::AppFolders &folders = Platform::appFolders();
    auto *dialog = new verupdialog(version, this, folders.installed ? folders.settings : appdir);
    dialog->setProgramUpdateOffered(!folders.installed);
    dialog->exec();
    const QString archive = dialog->handoverArchive();
    delete dialog;
    if (archive.isEmpty())
        return;

    // The updater replaces this program's files, so it starts only once the
    // window has asked about unsaved documents, saved the settings and gone.
    // A close the user turns down keeps the program and drops the hand-over.
    if (!close())
        return;
    const QString program = appdir + Platform::executableName(QStringLiteral("verup.exe"));
    const QStringList arguments{Platform::executableName(QStringLiteral("torbalo.exe")), archive,
                                QStringLiteral("reboot")};
    const QString folder = appdir;
    connect(this, &QObject::destroyed, [program, arguments, folder]() {
        Platform::startDetached(program, arguments, folder);
    });
}
