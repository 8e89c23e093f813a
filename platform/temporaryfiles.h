#pragma once

#include <QString>

// Temporary files this program makes beside a file it rewrites. Their names
// say so and name the process that made them: a search passes them over,
// and one left by a killed process is removed the next time a file of that
// folder is written.
namespace TemporaryFiles {

// "." + name + "." + pid + "-" + six hex digits of tag + ".torbalo-tmp",
// with name cut to fit.
QString nameFor(const QString &name, quint32 tag);
bool isTemporaryName(const QString &name);
// The process that made a temporary file, or 0 when name is not one.
qint64 owner(const QString &name);
// Removes the temporary files in folder whose process has ended; returns
// how many went.
int removeStale(const QString &folder);

} // namespace TemporaryFiles
