#include "navigation/filehistory.h"

namespace FileHistory {

namespace {

// The name is compared as text: a file name may hold ".", "+" or brackets,
// and one file's entry must never be taken for another's.
bool isEntryOf(const QString &candidate, const QString &file)
{
    if (candidate.size() <= file.size() + 1 || !candidate.startsWith(file)
        || candidate.at(file.size()) != QLatin1Char('.'))
        return false;
    for (int i = file.size() + 1; i < candidate.size(); ++i) {
        const ushort c = candidate.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

QString entry(const QString &file, int line, int column)
{
    return file + QStringLiteral(".%1%2").arg(line, 7, 10, QLatin1Char('0')).arg(column, 4, 10, QLatin1Char('0'));
}

QString find(const QStringList &history, const QString &file)
{
    for (const QString &candidate : history) {
        if (isEntryOf(candidate, file))
            return candidate;
    }
    return QString();
}

Position position(const QStringList &history, const QString &file)
{
    Position p;
    const QString found = find(history, file);
    // The line's digits, then always four for the column; an entry too short
    // to hold both was not written by record().
    const QString digits = found.mid(file.size() + 1);
    if (digits.size() < 5)
        return p;
    bool lineOk = false;
    bool columnOk = false;
    const int line = digits.leftRef(digits.size() - 4).toInt(&lineOk);
    const int column = digits.rightRef(4).toInt(&columnOk);
    if (!lineOk || !columnOk || line < 1)
        return p;
    p.line = line;
    p.column = qMax(1, column);
    return p;
}

void record(QStringList &history, const QString &file, int line, int column, int limit)
{
    if (file.isEmpty())
        return;
    for (int i = 0; i < history.size(); ++i) {
        if (isEntryOf(history.at(i), file)) {
            history.removeAt(i);
            break;
        }
    }
    while (!history.isEmpty() && history.size() >= limit)
        history.removeFirst();
    history.append(entry(file, line, column));
}

} // namespace FileHistory
