/*
 * Builds a search's options from the settings, raising a negative size limit or sample size to 0.
 */
#include "settings/searchsettings.h"

#include "settings/appsettings.h"

SearchOptions searchOptionsFromSettings(const AppSettings &s)
{
    SearchOptions o;
    o.tabColumns = s.tabcolm;
    // Widened before multiplying: 2048 * 1048576 overflows a 32-bit int.
    o.sizeLimitBytes = qint64(qMax(0, s.bigsize)) * 1048576;
    o.sampleBytes = qMax(0, s.codechksize);
    o.detectSize = s.newfile_detectsize;
    o.oneHitPerFile = s.oneHitPerFile;
    o.excludeFiles = s.excusionfile;
    o.excludeDirs = s.excusiondir;
    return o;
}
