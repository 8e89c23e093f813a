#pragma once

#include "grep/byteliteral.h"
#include "grep/hitreporter.h"
#include "grep/linematcher.h"
#include "grep/textencoding.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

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

    // The encoding guessed from the first sampleBytes of raw, or nothing when
    // the bytes show that no line of the file can match. The guess is left
    // out when the bytes tell without it. Any thread may ask: the answer
    // depends on the patterns alone.
    std::optional<TextEncoding::Encoding> screen(const QByteArray &raw, int sampleBytes,
                                                 const TextEncoding::DetectOptions &options) const;
    // Whether the literals' bytes alone tell if a file with this sample can
    // hold a hit, whatever its encoding turns out to be; then a file in
    // which mayHoldBytes() finds no literal anywhere cannot.
    bool screensBytes(const char *sample, int sampleBytes) const;
    bool mayHoldBytes(const char *begin, const char *end) const;
    // The longest literal in bytes: a literal can straddle two pieces of a
    // file read piece by piece by one byte less.
    int literalBytes() const;
    // Searches a file screen() has let through, in the encoding it gave.
    void search(const QString &path, const QByteArray &raw, TextEncoding::Encoding encoding);

    // One file searched in pieces: its line count and report state.
    class FileSearch
    {
    public:
        FileSearch(const BlockSearcher &searcher, const QString &path, TextEncoding::Encoding encoding)
            : m_path(path), m_encoding(encoding), m_reporter(searcher.m_sink, path, searcher.m_request)
        {
        }
        bool ended() const { return m_ended; }

    private:
        friend class BlockSearcher;
        const QString &m_path;
        TextEncoding::Encoding m_encoding;
        HitReporter m_reporter;
        int m_linesBefore = 0;   // lines of the pieces before
        bool m_ended = false;    // stopped or one hit per file reported
    };
    // Whether a file in this encoding can be searched in pieces that end
    // after a line feed of unitBytes (multi-line reports need the whole text).
    bool searchesInPieces(TextEncoding::Encoding encoding, int &unitBytes, bool &bigEndian) const;
    // Searches [begin, end): the start of the file, or a piece that begins
    // after the line feed held in the bytes before begin. Pieces come in
    // order; every piece but the last ends after a line feed.
    void searchPiece(FileSearch &file, const char *begin, const char *end, bool atFileStart);
    // Counts a piece that cannot hold a hit (ASCII-compatible encodings
    // whose line breaks the bytes show) and is true; false when the piece
    // is to be searched with searchPiece().
    bool passPiece(FileSearch &file, const char *begin, const char *end) const;

    const QVector<int> &hitCounts() const { return m_matcher.hitCounts(); }

private:
    // Each returns the lines the piece ends (its line breaks).
    int searchLinesFromBytes(FileSearch &file, const char *begin, const char *end, bool atFileStart);
    int searchDecoded(FileSearch &file, const char *begin, const char *end, bool atFileStart);

    const SearchRequest &m_request;
    HitSink &m_sink;
    LineMatcher m_matcher;
    QVector<ByteLiteral> m_literals;
    bool m_sameInAsciiCompatible = false;   // see ByteLiterals::sameInAsciiCompatible()
    QString m_replaced;   // reused from line to line
    QString m_line;       // a hit line's text, reused when it is ASCII
};
