#include "editor/charclass.h"

#include "textops/textchange.h"

#include <QVector>

using TextOps::unitsBefore;

QPair<int, int> wordSpan(const QString &text, int i, bool forward)
{
    if (forward)
        return qMakePair(i, TextOps::wordRightEnd(text, i));
    if (i <= 0)
        return qMakePair(i, i);
    // Backwards each character keeps the class it has after its own left
    // neighbour, so a prolonged sound mark belongs to the word before it.
    QVector<int> classes(i);
    int prev = 0;
    for (int k = 0; k < i; ++k)
        prev = classes[k] = TextOps::charClass(text.at(k), prev);
    const auto stops = [&](int first, int next) {
        if (text.at(first) == QLatin1Char(' '))
            return text.at(next) != QLatin1Char(' ');
        return text.at(next) == QLatin1Char(' ') || text.at(next) == QLatin1Char('_')
            || classes.at(next) != classes.at(first);
    };
    const int first = i - unitsBefore(text, i);
    int j = first;
    while (j > 0 && !stops(first, j - unitsBefore(text, j)))
        j -= unitsBefore(text, j);
    return qMakePair(j, i);
}
