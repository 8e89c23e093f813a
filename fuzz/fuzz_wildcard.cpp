#include "grep/wildcardmatcher.h"

#include <QRegExp>
#include <QString>

#include <cstddef>
#include <cstdint>

// The matcher must answer as QRegExp's wildcard mode does. The first byte
// splits the input into mask and name (both UTF-8).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t split = qMin<size_t>(data[0], size - 1);
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const QString mask = QString::fromUtf8(bytes, int(split));
    const QString name = QString::fromUtf8(bytes + split, int(size - 1 - split));
    // QRegExp backtracks exponentially over many stars: keep it quick.
    if (mask.count(QLatin1Char('*')) > 6)
        return 0;
    const bool expected = QRegExp(mask, Qt::CaseInsensitive, QRegExp::Wildcard).exactMatch(name);
    if (WildcardMatcher(mask).matches(name) != expected)
        __builtin_trap();
    return 0;
}
