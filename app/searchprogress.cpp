#include "app/searchprogress.h"

#include <QProgressBar>

namespace SearchProgress {

void setBar(QProgressBar *bar, int minimum, int maximum, int value, const QString &text)
{
    bar->setRange(minimum, maximum);
    bar->setValue(qBound(minimum, value, maximum));
    bar->setFormat(text);
}

void showSpool(QProgressBar *bar, int pending, int spoolmax)
{
    int minimum = 0;
    int maximum = 100;
    if (pending >= 1000) {
        minimum = pending;
        maximum = qMax(pending, spoolmax);
    } else if (pending >= 100) {
        maximum = 1000;
    }
    setBar(bar, minimum, maximum, pending, QStringLiteral("spool %1 ").arg(pending));
}

void showFiles(QProgressBar *loadBar, QProgressBar *searchBar, int loaded, int searched)
{
    // A new search starts from the first range again, whatever the last one ended with.
    int minimum = 0;
    int maximum = 50;
    if (loaded > 20) {
        minimum = loaded / 4;
        maximum = loaded + 10;
    }
    setBar(loadBar, minimum, maximum, loaded, QStringLiteral("file load %1 ").arg(loaded));
    // The searchers may lag the loading by more than the range shows.
    setBar(searchBar, minimum, maximum, searched, QStringLiteral("searcher %1 ").arg(searched));
}

} // namespace SearchProgress
