#pragma once

#include <QString>

class QProgressBar;

// The three search progress bars of the results tab, set at every progress tick.
namespace SearchProgress {

// Range first, then the value, kept inside it: a value outside the range is
// dropped, and a range that leaves the old value outside resets the bar,
// which then draws empty and without its text.
void setBar(QProgressBar *bar, int minimum, int maximum, int value, const QString &text);

// The bars' texts: result lines waiting for the view, files loaded, files searched.
QString spoolText(int pending);
QString loadText(int loaded);
QString searcherText(int searched);

// Spool bar: 0 to 100 or 0 to 1000 while few lines wait, else from the
// pending count up to the most lines ever pending.
void showSpool(QProgressBar *bar, int pending, int spoolmax);

// File-load and searcher bars share a range that follows the files loaded.
void showFiles(QProgressBar *loadBar, QProgressBar *searchBar, int loaded, int searched);

} // namespace SearchProgress
