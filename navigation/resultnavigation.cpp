#include "navigation/resultnavigation.h"

#include "grep/resulttext.h"
#include "platform/filenames.h"

#include <QStringRef>

namespace ResultNavigation {

namespace {

// A number between blanks, as the result text writes it; 0 when it is not one.
int readNumber(const QStringRef &field)
{
    bool ok = false;
    const int n = field.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

bool isFileLine(const QString &line)
{
    return line.startsWith(QLatin1String("::"));
}

bool isResultLine(const QString &line)
{
    return isFileLine(line) || line.startsWith(QLatin1Char(' '));
}

bool readHitPosition(const QString &line, int *lineno, int *column)
{
    if (!line.startsWith(QLatin1Char(' ')))
        return false;
    const int first = line.indexOf(QLatin1Char(':'));
    if (first < 0)
        return false;
    const int n = readNumber(line.midRef(0, first));
    if (n <= 0)
        return false;
    int c = 1;
    const int second = line.indexOf(QLatin1Char(':'), first + 1);
    if (second > first)
        c = readNumber(line.midRef(first + 1, second - first - 1));
    *lineno = n;
    *column = qMax(1, c);
    return true;
}

Target locate(const std::function<QString(int)> &lineAt, int index)
{
    Target target;
    if (index < 0)
        return target;
    const QString chosen = lineAt(index);
    if (isFileLine(chosen)) {
        target.path = ResultText::filePath(chosen);
        return target;
    }
    if (!chosen.startsWith(QLatin1Char(' ')))
        return target;

    // Up to the hit line: continuation lines carry no position of their own.
    // A file line first means the hit line was deleted: the file from its start.
    int hit = index;
    int lineno = 0, column = 1;
    for (; hit >= 0; --hit) {
        const QString text = lineAt(hit);
        if (isFileLine(text)) {
            target.path = ResultText::filePath(text);
            return target;
        }
        if (!text.startsWith(QLatin1Char(' ')))
            return target;   // the summary or hand-written text: no file above
        if (readHitPosition(text, &lineno, &column))
            break;
    }
    if (hit < 0)
        return target;

    // Then up to the line that names the hit's file.
    for (int i = hit - 1; i >= 0; --i) {
        const QString text = lineAt(i);
        if (isFileLine(text)) {
            target.path = ResultText::filePath(text);
            target.line = lineno;
            target.column = column;
            return target;
        }
        if (!text.startsWith(QLatin1Char(' ')))
            break;
    }
    return target;
}

QString statusText(const Target &target)
{
    return Platform::displayPath(target.path) + QStringLiteral("  ---- %1:%2").arg(target.line).arg(target.column);
}

} // namespace ResultNavigation
