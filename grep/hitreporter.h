#pragma once

#include "grep/linematcher.h"
#include "grep/searchrequest.h"

#include <QString>

// Where reported lines go (the engine turns them into its signals).
// Called from the searcher's thread.
class HitSink
{
public:
    virtual ~HitSink() = default;
    virtual bool searchAborted() const = 0;
    // The first reported line of path follows.
    virtual void fileHit(const QString &path) = 0;
    virtual void lineReported(ReportKind kind, const QString &path, int lineno, int column,
                              const QString &text) = 0;
    // A pattern gave up on line lineno of path (its step limit): the line
    // was not searched whole.
    virtual void lineTooComplex(const QString &path, int lineno) = 0;
};

// Reports the hit lines of one file: the file once before its first line,
// then each hit as one line, a hit and its replaced line, or a multi-line
// report; tells when the file's search is to end.
class HitReporter
{
public:
    HitReporter(HitSink &sink, const QString &path, const SearchRequest &request);

    // A single-line report (search mode without multi-line output, or
    // replace mode); false when the file's search ends here.
    bool report(int lineno, const QString &line, int hitPos, const QString &replaced);
    // A multi-line report: the hit line as a hit, then the lines after it that
    // nextLine gives (false when there are none), up to nline of them and,
    // with chkRet, up to the first blank one. False when the file's search ends.
    template <typename NextLine>
    bool reportWithFollowing(int lineno, const QString &line, int hitPos, NextLine nextLine);

private:
    void announce();

    HitSink &m_sink;
    const QString &m_path;
    const SearchRequest &m_request;
    bool m_announced = false;
};

template <typename NextLine>
bool HitReporter::reportWithFollowing(int lineno, const QString &line, int hitPos, NextLine nextLine)
{
    announce();
    // The hit line itself is a hit, with its number and column, so that it is
    // counted and can be found again; only the lines after it continue it.
    m_sink.lineReported(ReportKind::Hit, m_path, lineno,
                        LineMatcher::displayColumn(line, hitPos, m_request.options.tabColumns), line);
    QString next;
    for (int i = 1; i <= m_request.nline && nextLine(next); ++i) {
        m_sink.lineReported(ReportKind::MultiLine, m_path, lineno + i, 0, next);
        if (m_request.chkRet && next.trimmed().isEmpty())
            break;
    }
    return !m_request.options.oneHitPerFile;
}
