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
