#include "grep/fileloader.h"

#include "grep/enginesync.h"
#include "grep/searchrequest.h"
#include "grep/textencoding.h"
#include "platform/platform.h"

#include <QLoggingCategory>

#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcGrepEngine)

namespace FileLoader {

// Growing a used buffer would copy its old bytes (realloc); a buffer that is
// too small is replaced instead. Buffers have at least ReadBufferBytes, so
// that most files fit any buffer in circulation and reading rarely touches
// new memory (each new page costs a fault in the kernel's copy).
void reserveFresh(QByteArray &buffer, qint64 size)
{
    if (size < buffer.capacity() || size > WholeReadBytes)
        return;
    QByteArray fresh;
    fresh.reserve(int(qMax(size + size / 4, ReadBufferBytes)));
    buffer.swap(fresh);
}

Result checkSize(const Platform::ReadOnlyFile &file, const SearchOptions &options)
{
    if (!file.isOpen())
        return Result::Unreadable;
    if (file.size() > options.sizeLimitBytes)
        return Result::TooLarge;
    if (file.size() > MaxFileBytes) {
        qCWarning(lcGrepEngine, "a file of %lld bytes is too large to search", file.size());
        return Result::TooLarge;
    }
    return Result::Ok;
}

// A small file is read whole at once (one system call), a large one sample
// first, so that a large binary file is not read in vain. The encoding is
// guessed from the first sampleBytes of the same buffer, so nothing is read twice.
Result read(Platform::ReadOnlyFile &file, QByteArray &buffer, int &sampleBytes,
            const SearchOptions &options)
{
    const Result sized = checkSize(file, options);
    if (sized != Result::Ok)
        return sized;
    const qint64 size = file.size();
    const qint64 limit = qMin(options.sizeLimitBytes, MaxFileBytes);
    const qint64 want = qMin(size, qint64(options.sampleBytes));
    const qint64 first = size <= WholeReadBytes ? size : want;
    reserveFresh(buffer, size);
    buffer.resize(int(first));
    qint64 got = file.read(buffer.data(), first);
    if (got < 0)
        return Result::Unreadable;   // a failed read is an unreadable file, never a guess

    if (size > 0) {
        // Checked before the rest of a large file is read.
        const qint64 sample = qMin(got, want);
        if (TextEncoding::looksBinary(buffer.constData(), sample))
            return Result::Binary;
        sampleBytes = int(sample);
        if (got < first) {
            buffer.truncate(int(got));   // the file shrank since it was opened
        } else if (got < size) {
            buffer.resize(int(size));
            const qint64 rest = file.read(buffer.data() + got, size - got);
            if (rest < 0)
                return Result::Unreadable;
            buffer.truncate(int(got + rest));
        }
        return Result::Ok;
    }
    // No size known (a file of a pseudo file system such as /proc): read to
    // the end, but never more than a file may hold, then apply the same
    // binary rule as to every other file.
    const int chunk = 64 * 1024;
    for (;;) {
        const int have = buffer.size();
        if (have > limit)
            return Result::TooLarge;
        buffer.resize(have + chunk);
        const qint64 n = file.read(buffer.data() + have, chunk);
        if (n < 0)
            return Result::Unreadable;
        buffer.truncate(int(have + n));
        if (n < chunk)
            break;
    }
    const qint64 sample = qMin(qint64(buffer.size()), qint64(options.sampleBytes));
    if (TextEncoding::looksBinary(buffer.constData(), sample))
        return Result::Binary;
    sampleBytes = int(sample);
    return Result::Ok;
}

PieceReader::PieceReader(Platform::ReadOnlyFile &file, QByteArray &buffer, qint64 pieceBytes)
    : m_file(file), m_buffer(buffer), m_pieceBytes(pieceBytes), m_left(file.size())
{
}

bool PieceReader::readStart(const char *&begin, const char *&end)
{
    // Room for the longest line feed before the carried bytes (see next()).
    if (m_buffer.capacity() < m_pieceBytes + 4)
        reserveFresh(m_buffer, m_pieceBytes + 4);
    m_buffer.resize(int(m_pieceBytes + 4));
    m_from = m_have = 4;
    if (!fill())
        return false;
    begin = m_buffer.constData() + m_from;
    end = m_buffer.constData() + m_have;
    return true;
}

void PieceReader::setUnit(int unitBytes, bool bigEndian)
{
    m_unit = unitBytes;
    m_bigEndian = bigEndian;
}

bool PieceReader::fill()
{
    while (m_left > 0 && m_have < m_buffer.size()) {
        const qint64 n = m_file.read(m_buffer.data() + m_have, qMin(m_left, qint64(m_buffer.size() - m_have)));
        if (n < 0) {
            m_failed = true;
            return false;
        }
        if (n == 0) {
            m_left = 0;   // the file shrank since it was opened
            break;
        }
        m_have += int(n);
        m_left -= n;
    }
    return true;
}

// The offset just past the last line feed of [begin, begin + size) that
// starts on a unit boundary, or 0.
qint64 PieceReader::lastLineFeedEnd(const char *begin, qint64 size) const
{
    if (m_unit == 1) {
        const void *lf = memrchr(begin, '\n', size_t(size));
        return lf ? static_cast<const char *>(lf) - begin + 1 : 0;
    }
    const int low = m_bigEndian ? m_unit - 1 : 0;
    for (qint64 at = (size / m_unit - 1) * m_unit; at >= 0; at -= m_unit) {
        if (begin[at + low] != '\n')
            continue;
        bool zero = true;
        for (int i = 0; i < m_unit; ++i)
            zero = zero && (i == low || begin[at + i] == 0);
        if (zero)
            return at + m_unit;
    }
    return 0;
}

bool PieceReader::next(const char *&begin, const char *&end)
{
    if (m_failed)
        return false;
    if (m_pieces > 0) {
        if (m_from >= m_have && m_left == 0)
            return false;
        // The rest of the last piece moves to the front, with the line feed
        // before it, so that its first line decodes as it does in the whole file.
        const int keep = m_have - m_from + m_unit;
        const int at = 4 - m_unit;
        std::memmove(m_buffer.data() + at, m_buffer.constData() + m_from - m_unit, size_t(keep));
        m_from = 4;
        m_have = at + keep;
    }
    for (;;) {
        if (!fill())
            return false;
        const char *base = m_buffer.constData() + m_from;
        const qint64 size = m_have - m_from;
        if (m_left == 0) {
            if (size == 0 && m_pieces > 0)
                return false;
            begin = base;
            end = base + size;
            m_from = m_have;
            ++m_pieces;
            return true;
        }
        const qint64 cut = lastLineFeedEnd(base, size);
        if (cut > 0) {
            begin = base;
            end = base + cut;
            m_from += int(cut);
            ++m_pieces;
            return true;
        }
        // One line longer than the buffer: the piece grows to hold it.
        if (m_buffer.size() >= MaxFileBytes) {
            m_failed = true;
            return false;
        }
        m_buffer.resize(int(qMin(qint64(m_buffer.size()) * 2, MaxFileBytes)));
    }
}

} // namespace FileLoader

void BufferPool::take(QByteArray &buffer)
{
    EngineSync::Locker locker(&m_lock);
    if (m_spares.empty())
        return;
    buffer = std::move(m_spares.back());
    m_spares.pop_back();
    m_bytes -= buffer.capacity();
}

void BufferPool::give(QByteArray &buffer)
{
    if (buffer.capacity() == 0 || buffer.capacity() > SpareBufferMaxBytes)
        return;
    EngineSync::Locker locker(&m_lock);
    if (m_bytes + buffer.capacity() <= SpareBytesLimit) {
        m_bytes += buffer.capacity();
        m_spares.push_back(std::move(buffer));
    }
}

void BufferPool::clear()
{
    EngineSync::Locker locker(&m_lock);
    m_spares.clear();
    m_bytes = 0;
}
