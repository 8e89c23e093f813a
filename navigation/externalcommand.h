#pragma once

#include <QString>
#include <QStringList>

// The command lines the window hands to programs outside torbalo: an
// external editor on the previewed file and the sibling multi-file search.
// Built as argument lists, never as one string for a shell: a file name with
// blanks or quotes stays one argument.
namespace ExternalCommand {

struct Command {
    QString program;          // empty: nothing to start
    QStringList arguments;
    QString workingFolder;    // empty: the caller's own
    bool isValid() const { return !program.isEmpty(); }
};

// token with %f replaced by file, %l by line and %b and %c by column, in one
// pass: a file name that itself holds "%l" is not touched again.
QString expandPlaceholders(const QString &token, const QString &file, int line, int column);

// The external editor: program from the editor setting (the bundled editor's
// name means the one in programFolder), arguments from the parameter setting
// split as a command line splits (double quotes group) and then expanded.
// Parameters without %f pass no file. Invalid without a program or a file.
Command externalEditor(const QString &editorSetting, const QString &parameters,
                       const QString &programFolder, const QString &file, int line, int column);

// The sibling multi-file search program of programFolder, given a path mask
// (the reference file's folder and every file with its suffix) and the keyword.
// A reference file that is empty stands for any file in defaultPath.
Command siblingSearch(const QString &programFolder, const QString &referenceFile,
                      const QString &defaultPath, const QString &keyword);

} // namespace ExternalCommand
