#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <memory>
#include <vector>

namespace Platform { class ReadOnlyFile; }
struct SearchOptions;

// Reads a file to search into a buffer: the size limit, the binary check on
// the sample the encoding is guessed from, and files whose size the file
// system does not know.
namespace FileLoader {

// Files up to this size are read in one go, sample included.
constexpr qint64 WholeReadBytes = 1024 * 1024;
// Smallest read buffer (see reserveFresh()).
constexpr qint64 ReadBufferBytes = 32 * 1024;
// Largest file that can be held and decoded whole (a QString holds at most
// about 2^30 characters); a larger one is skipped with a warning whatever
// the size limit says.
constexpr qint64 MaxFileBytes = (qint64(1) << 30) - 4096;

enum class Result { Ok, Unreadable, TooLarge, Binary };

// Whether an open file may be read under the options' size limit.
Result checkSize(const Platform::ReadOnlyFile &file, const SearchOptions &options);

// Reads an open file into buffer; sampleBytes becomes the length of the
// leading part the encoding is to be guessed from.
Result read(Platform::ReadOnlyFile &file, QByteArray &buffer, int &sampleBytes,
            const SearchOptions &options);

// Gives buffer room for size bytes without copying its old content.
void reserveFresh(QByteArray &buffer, qint64 size);

// Bytes a file over WholeReadBytes is read and searched in at a time.
constexpr qint64 PieceBytes = 512 * 1024;

// Reads a large file in pieces that end after a line feed, so that no line
// is split (a line longer than a piece makes its piece longer). Memory stays
// at about two pieces whatever the file's size.
class PieceReader
{
public:
    PieceReader(Platform::ReadOnlyFile &file, QByteArray &buffer, qint64 pieceBytes = PieceBytes);

    // The first bytes of the file, for the binary check and the encoding
    // guess; false when they cannot be read.
    bool readStart(const char *&begin, const char *&end);
    // From then on, the line feed is unitBytes wide (1, 2 or 4), big-endian
    // or not.
    void setUnit(int unitBytes, bool bigEndian);
    // The next piece: [begin, end), the file's start or the start of a line.
    // Before a piece that is not the first, the unitBytes before begin hold
    // the previous piece's line feed. False at the end or on an error.
    bool next(const char *&begin, const char *&end);
    bool atFileStart() const { return m_pieces == 1; }
    bool failed() const { return m_failed; }

private:
    bool fill();
    qint64 lastLineFeedEnd(const char *begin, qint64 size) const;

    Platform::ReadOnlyFile &m_file;
    QByteArray &m_buffer;
    qint64 m_pieceBytes;
    qint64 m_left;          // bytes still to read (the size at opening)
    int m_unit = 1;
    bool m_bigEndian = false;
    int m_from = 0;         // the next piece starts here in m_buffer
    int m_have = 0;         // bytes held in m_buffer
    int m_pieces = 0;
    bool m_failed = false;
};

} // namespace FileLoader

// Read buffers the searcher is done with, for the loader to fill again, so
// reading does not allocate (and fault in) fresh memory for every file.
// Safe from any thread.
class BufferPool
{
public:
    static constexpr qint64 SpareBytesLimit = 2 * 1024 * 1024;
    static constexpr int SpareBufferMaxBytes = 1024 * 1024;

    // Replaces buffer by a spare one, if any.
    void take(QByteArray &buffer);
    // Keeps buffer unless the spares already hold enough.
    void give(QByteArray &buffer);
    void clear();

private:
    QMutex m_lock;
    std::vector<QByteArray> m_spares;   // guarded by m_lock
    qint64 m_bytes = 0;                 // their capacity; guarded by m_lock
};
