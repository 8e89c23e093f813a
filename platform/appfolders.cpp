/*
 * Works out which folders this copy of the program uses. resolveAppFolders looks at the disk
 * beside the executable but creates nothing; appFolders keeps its result for the whole process. In
 * an installed copy prepareAppFolders has to succeed before settings or state can be relied on to
 * exist. dataFile chooses between the user's and the shipped file anew at each call.
 */
#include "platform/appfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace Platform {

namespace {

const char kName[] = "torbalo";

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// An XDG variable counts only when it holds an absolute path.
QString xdgFolder(const QString &value, const QString &home, const char *fallback)
{
    if (value.startsWith(QLatin1Char('/')))
        return withSlash(value);
    // An unset variable arrives as an empty string and also ends here. The fallback carries its
    // own final slash because callers append the program's name directly.
    return withSlash(home) + QLatin1String(fallback);
}

bool userMayWrite(const QString &folder)
{
    // Creating a file in a folder takes write and search permission together; a folder that does
    // not exist also fails this test.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString AppFolders::dataFile(const QString &relativePath) const
{
    if (installed) {
        const QString own = settings + relativePath;
        if (QFileInfo(own).isFile())
            return own;
    }
    return data + relativePath;
}

AppFolders resolveAppFolders(const QString &programFolder, const QString &home,
                             const QString &configHome, const QString &stateHome)
{
    AppFolders f;
    f.program = withSlash(programFolder);
    // cleanPath removes the ".." and the final slash, so "/usr/bin/" leads to "/usr/share/torbalo"
    // and withSlash restores the ending.
    const QString shared = withSlash(QDir::cleanPath(f.program + QLatin1String("../share/")
                                                     + QLatin1String(kName)));
    // Root may write to /usr/bin; the shared folder beside it still says
    // the copy was installed.
    f.installed = QFileInfo(shared).isDir() || !userMayWrite(f.program);
    if (!f.installed) {
        f.settings = f.state = f.data = f.program;
        return f;
    }
    f.settings = xdgFolder(configHome, home, ".config/") + QLatin1String(kName) + QLatin1Char('/');
    f.state = xdgFolder(stateHome, home, ".local/state/") + QLatin1String(kName) + QLatin1Char('/');
    // A copy counted as installed only because its folder is not writable has no shared folder and
    // reads its files beside the executable.
    f.data = QFileInfo(shared).isDir() ? shared : f.program;
    return f;
}

const AppFolders &appFolders()
{
    // Filled by the first call, which must come after the application object exists; later changes
    // to the environment have no effect.
    static const AppFolders folders = resolveAppFolders(
        QCoreApplication::applicationDirPath(), QDir::homePath(),
        qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_STATE_HOME"));
    return folders;
}

bool prepareAppFolders(const AppFolders &folders, QString *error)
{
    if (!folders.installed)
        return true;
    for (const QString &folder : {folders.settings, folders.state}) {
        // mkpath also succeeds when the folder is already there, so later starts pass through
        // unchanged.
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = folder;
            return false;
        }
    }
    // The shipped settings name the languages; a first start begins with them.
    const QString ini = folders.settings + QLatin1String("torbalo.ini");
    const QString shipped = folders.data + QLatin1String("torbalo.ini");
    if (!QFileInfo::exists(ini) && QFileInfo::exists(shipped)) {
        // The copy takes over the shipped file's permissions, which may be read-only, so the owner
        // is given write access. A failed copy does not fail the start.
        if (QFile::copy(shipped, ini))
            QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

} // namespace Platform
