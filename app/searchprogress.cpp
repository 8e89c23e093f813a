#include "app/searchprogress.h"

#include <QProgressBar>

namespace SearchProgress {

void setBar(QProgressBar *bar, int minimum, int maximum, int value, const QString &text)
{
    bar->setRange(minimum, maximum);
    bar->setValue(qBound(minimum, value, maximum));
    bar->setFormat(text);
}

QString spoolText(int pending) { return QStringLiteral("表示待ち %1 ").arg(pending); }
QString loadText(int loaded) { return QStringLiteral("読込 %1 ").arg(loaded); }
QString searcherText(int searched) { return QStringLiteral("検索 %1 ").arg(searched); }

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
    setBar(bar, minimum, maximum, pending, spoolText(pending));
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
    setBar(loadBar, minimum, maximum, loaded, loadText(loaded));
    // The searchers may lag the loading by more than the range shows.
    setBar(searchBar, minimum, maximum, searched, searcherText(searched));
}

} // namespace SearchProgress
