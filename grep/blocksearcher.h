#pragma once

#include "grep/byteliteral.h"
#include "grep/linematcher.h"
#include "grep/textencoding.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class HitSink;
struct SearchRequest;

// Searches one loaded file: decides how its lines are found, matches them and
// reports the hits. Belongs to the searcher's thread.
//
// When every pattern has a literal whose bytes can be looked for, a line can
// only match where those bytes occur: such lines are found in the file's
// bytes, counted there, and only they are decoded. Otherwise the file is
// decoded whole; when every pattern has a literal, lines in which none of
// them occurs are still only counted.
class BlockSearcher
{
public:
    BlockSearcher(const SearchRequest &request, HitSink &sink);

    // raw holds the file's bytes, encoding its detected encoding.
    void search(const QString &path, const QByteArray &raw, TextEncoding::Encoding encoding);

    const QVector<int> &hitCounts() const { return m_matcher.hitCounts(); }

private:
    void searchLinesFromBytes(const QString &path, const QByteArray &raw, TextEncoding::Encoding encoding);
    void searchDecoded(const QString &path, const QByteArray &raw, TextEncoding::Encoding encoding);

    const SearchRequest &m_request;
    HitSink &m_sink;
    LineMatcher m_matcher;
    QVector<ByteLiteral> m_literals;
    QString m_replaced;   // reused from line to line
};
