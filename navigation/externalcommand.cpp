/*
 * Builds the program, argument list and working folder for two outside commands; starting them is
 * left to the caller. externalEditor settles the program path first, then splits the parameter
 * setting and expands it token by token, while siblingSearch turns a file or folder into a path
 * mask. Both take the working folder from the finished program path, and no state is kept between
 * calls.
 */
#include "navigation/externalcommand.h"

#include "platform/platform.h"

#include <QProcess>

namespace ExternalCommand {

namespace {

QString inFolder(const QString &folder, const QString &name)
{
    // An empty folder adds no slash, which would turn a relative name into one at the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Everything up to the last "/" that is not the final character.
QString folderOf(const QString &path)
{
    // The search starts before the last character, so "/opt/x/" gives "/opt"; "/x" gives "/" and a
    // bare name gives an empty folder.
    const int slash = path.lastIndexOf(QLatin1Char('/'), path.size() - 2);
    return slash > 0 ? path.left(slash) : slash == 0 ? QStringLiteral("/") : QString();
}

} // namespace

QString expandPlaceholders(const QString &token, const QString &file, int line, int column)
{
    QString out;
    out.reserve(token.size() + file.size());
    for (int i = 0; i < token.size(); ++i) {
        const QChar ch = token.at(i);
        if (ch == QLatin1Char('%') && i + 1 < token.size()) {
            const QChar key = token.at(i + 1);
            if (key == QLatin1Char('f')) {
                out += file;
                ++i;
                continue;
            }
            if (key == QLatin1Char('l')) {
                out += QString::number(line);
                ++i;
                continue;
            }
            if (key == QLatin1Char('b') || key == QLatin1Char('c')) {
                out += QString::number(column);
                ++i;
                continue;
            }
        }
        // A "%" at the end or before another letter is copied as it stands; there is no escape, so
        // "%%f" becomes "%" and the file name.
        out += ch;
    }
    return out;
}

Command externalEditor(const QString &editorSetting, const QString &parameters,
                       const QString &programFolder, const QString &file, int line, int column)
{
    Command command;
    QString program = editorSetting.trimmed();
    // A path written in double quotes, as a command line would need it.
    if (program.size() >= 2 && program.startsWith(QLatin1Char('"')) && program.endsWith(QLatin1Char('"')))
        program = program.mid(1, program.size() - 2);
    // Tested after unquoting, so a setting of just two quotes counts as no program.
    if (program.isEmpty() || file.isEmpty())
        return command;
    const QString bundled = Platform::executableName(QStringLiteral("dorvith.exe"));
    if (program == QLatin1String("dorvith.exe") || program == bundled)
        program = inFolder(programFolder, bundled);

    command.program = program;
    for (const QString &token : QProcess::splitCommand(parameters))
        command.arguments << expandPlaceholders(token, file, line, column);
    command.workingFolder = folderOf(program);
    return command;
}

Command siblingSearch(const QString &programFolder, const QString &referenceFile,
                      const QString &defaultPath, const QString &keyword)
{
    Command command;
    command.program = inFolder(programFolder, Platform::executableName(QStringLiteral("pellack.exe")));
    const QString reference = referenceFile.isEmpty()
        ? (defaultPath.isEmpty() ? QStringLiteral("a.*") : inFolder(defaultPath, QStringLiteral("a.*")))
        : referenceFile;
    const int slash = reference.lastIndexOf(QLatin1Char('/'));
    const QString folder = reference.left(slash + 1);
    const QString name = reference.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    command.arguments << folder + QStringLiteral("*.") + suffix << keyword;
    command.workingFolder = folderOf(command.program);
    return command;
}

} // namespace ExternalCommand
