/*
 * Converts text typed for the options into stored values, and a list back into text.
 */
#include "settings/optionvalues.h"

namespace OptionValues {

QStringList splitList(const QString &text)
{
    QStringList out;
    // Trimming only tests for blanks: "a,  b" gives "a" and " b", while "a,b" stays one entry.
    for (const QString &part : text.split(QStringLiteral(", "))) {
        if (!part.trimmed().isEmpty())
            out << part;
    }
    return out;
}

QString joinList(const QStringList &list)
{
    return list.join(QStringLiteral(", "));
}

QString defaultPathFromInput(const QString &text)
{
    QString path = text;
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString backupFolderFromInput(const QString &text)
{
    QString name = text;
    return name.remove(QLatin1Char('\\'));
}

} // namespace OptionValues
