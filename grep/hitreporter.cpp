/*
 * Turns one file's hits into sink calls: the path once, ahead of its first line, then a Hit line
 * and, in replace mode, a Replaced line with the same number and column.
 */
#include "grep/hitreporter.h"

HitReporter::HitReporter(HitSink &sink, const QString &path, const SearchRequest &request)
    : m_sink(sink), m_path(path), m_request(request)
{
}

void HitReporter::announce()
{
    if (!m_announced) {
        m_sink.fileHit(m_path);
        m_announced = true;
    }
}

bool HitReporter::report(int lineno, const QString &line, int hitPos, const QString &replaced)
{
    announce();
    const int column = LineMatcher::displayColumn(line, hitPos, m_request.options.tabColumns);
    m_sink.lineReported(ReportKind::Hit, m_path, lineno, column, line);
    if (!m_request.search)
        m_sink.lineReported(ReportKind::Replaced, m_path, lineno, column, replaced);
    // With oneHitPerFile even the first hit returns false.
    return !m_request.options.oneHitPerFile;
}
