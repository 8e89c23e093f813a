/*
 * Builds and recognises the names of temporary files and clears out leftovers. nameFor() puts the
 * process number into the name, owner() reads it back, and removeStale() deletes files whose
 * process is gone. The first two must agree on the format: a change to one alone would leave files
 * unrecognised.
 */
#include "platform/temporaryfiles.h"

#include "platform/filenames.h"
#include "platform/platform.h"

namespace {

const QLatin1String kSuffix(".torbalo-tmp");

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

} // namespace

namespace TemporaryFiles {

QString nameFor(const QString &name, quint32 tag)
{
    const QString pid = QString::number(Platform::processId());
    // Keeps the low 24 bits, padded with zeros: 0xABCDEF12 gives "cdef12", 10 gives "00000a".
    const QString hex = QStringLiteral("%1").arg(tag & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    const int reserve = 1 + 1 + pid.size() + 1 + 6 + kSuffix.size();
    return QLatin1Char('.') + Platform::fitName(name, reserve) + QLatin1Char('.') + pid + QLatin1Char('-') + hex
           + kSuffix;
}

qint64 owner(const QString &name)
{
    // "." name "." digits "-" hex6 suffix; the name itself may hold anything.
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(kSuffix))
        return 0;
    const int end = name.size() - kSuffix.size();
    const int dash = end - 7;
    if (dash < 3 || name.at(dash) != QLatin1Char('-'))
        return 0;
    for (int i = dash + 1; i < end; ++i) {
        if (!isHex(name.at(i)))
            return 0;
    }
    // Walks back over the digits: in ".a.12-00ab3f.torbalo-tmp" the dash is at 5 and dot stops at
    // 2, giving 12.
    int dot = dash - 1;
    while (dot > 0 && name.at(dot).isDigit() && name.at(dot).unicode() < 0x80)
        --dot;
    if (dot == dash - 1 || dot < 1 || name.at(dot) != QLatin1Char('.'))
        return 0;
    bool ok = false;
    const qint64 pid = name.midRef(dot + 1, dash - dot - 1).toLongLong(&ok);
    return ok ? pid : 0;
}

bool isTemporaryName(const QString &name)
{
    return name.endsWith(kSuffix) && owner(name) > 0;
}

int removeStale(const QString &folder)
{
    int removed = 0;
    for (const Platform::FolderEntry &e : Platform::listFolderEntries(folder)) {
        if (e.kind != Platform::EntryKind::File || !e.name.endsWith(kSuffix))
            continue;
        const qint64 pid = owner(e.name);
        // A number since reused by a running process keeps the file until a later call.
        if (pid <= 0 || pid == Platform::processId() || Platform::processAlive(pid))
            continue;
        if (Platform::removeName(folder + QLatin1Char('/') + e.name))
            ++removed;
    }
    return removed;
}

} // namespace TemporaryFiles
