#pragma once

#include "grep/textencoding.h"
#include "platform/platform.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QTextDocument;

// How a document's text becomes bytes.
struct DocumentProperties {
    TextEncoding::Encoding encoding = TextEncoding::Encoding::ShiftJis;
    TextEncoding::LineBreak lineBreak = TextEncoding::LineBreak::CRLF;
    bool bom = false;
};

// Reading and writing document files, without widgets: the window and the
// replace run show what these return.
class DocumentFile
{
public:
    // Larger files are not loaded (20 MiB).
    static constexpr qint64 SizeLimit = 20 * 1024 * 1024;

    struct ReadOptions {
        qint64 sizeLimit = SizeLimit;
        TextEncoding::DetectOptions detect;
        TextEncoding::DocumentDefaults defaults;
    };

    enum class ReadStatus {
        Ok,
        Binary,       // four zero bytes in a row near the start: not text
        TooLarge,
        Unreadable,   // a folder or special file, or a read error
        Missing,      // no file of that name (deleted since it was listed)
    };

    struct ReadResult {
        ReadStatus status = ReadStatus::Unreadable;
        QString text;   // line breaks as they are in the file
        DocumentProperties properties;
        bool readOnly = false;   // the file's permissions forbid writing it
        // False when the text does not encode back to the bytes read:
        // invalid sequences, or ones the encoding writes differently.
        bool faithful = true;
        // More than one kind of line break (or a character the editor takes
        // for one): a save writes them all as properties.lineBreak.
        bool mixedLineBreaks = false;
    };

    // Guesses encoding, line break and BOM, then reads. A file whose line
    // breaks are all of one kind keeps that kind whatever the sample said
    // (a sample of a few bytes says CRLF).
    static ReadResult load(const QString &path, const ReadOptions &options);
    // Reads with the given properties; nothing is guessed.
    static ReadResult read(const QString &path, const DocumentProperties &properties,
                           const ReadOptions &options);
    // Reads again with an encoding the user chose for a file that was opened
    // with the wrong one. A byte-order mark of that encoding at the start is
    // a mark, not text: properties.bom of the result is then set.
    static ReadResult reread(const QString &path, const DocumentProperties &properties,
                             const ReadOptions &options);

    // The guess saw a file's first bytes only. A guess of an eight-bit
    // encoding for a file that is UTF-8 with multi-byte characters all
    // through becomes UTF-8: writing the guessed encoding's bytes into it
    // would corrupt it. An encoding the user chose is never settled.
    static void settleGuess(const QByteArray &bytes, DocumentProperties &properties);

    // Line (from 1) of the first character of text (lines joined by "\n")
    // that encoding cannot hold, or 0 when all of it can be saved as is.
    static int firstUnrepresentableLine(const QString &text, TextEncoding::Encoding encoding);

    // A file's whole content as text. A leading byte-order mark is dropped
    // when properties.bom is set; any other is kept as a character, so that
    // it is written back.
    static QString decode(const QByteArray &bytes, const DocumentProperties &properties,
                          bool *faithful = nullptr);

    struct Encoded {
        QByteArray bytes;
        // Line (from 1) of the first character the encoding cannot hold
        // (written as "?" or altered), or 0.
        int firstUnrepresentableLine = 0;
    };
    // text breaks its lines with "\n"; they become properties.lineBreak.
    static Encoded encode(const QString &text, const DocumentProperties &properties);

    // The text of a document, lines joined by "\n", each exactly as its
    // block holds it: toPlainText() turns U+00A0 into a blank and U+2028
    // into a line break.
    static QString documentText(const QTextDocument &document);

    // The byte-order mark written for an encoding; empty for those without one.
    static QByteArray byteOrderMark(TextEncoding::Encoding encoding);

    enum class WriteStatus {
        Ok,
        NotAFile,        // the path names a folder or a special file
        BackupFailed,    // no backup of the old file could be made
        WriteFailed,     // the new content could not be written whole
        ReplaceFailed,   // the new file could not be put in place
        Changed,         // not the file that was read (expected)
        NotRecorded,     // beforeReplace refused
    };

    struct WriteResult {
        WriteStatus status = WriteStatus::WriteFailed;
        QString target;   // the file written, links followed
        QString backup;   // where the old content is kept, when a backup was due
        // The file had other names (hard links): they keep the old content,
        // since the new content is a new file.
        bool linksSplit = false;
    };

    struct WriteOptions {
        bool numberedBackups = true;   // backno
        QString backupFolder;          // backuppath, relative to the file's folder
        // Off when the old content is kept elsewhere already (a restore
        // from a backup, a second write of one file in a run).
        bool backup = true;
        // When valid, the file must still be this one (as it was read): a
        // file changed meanwhile is left alone.
        Platform::FileIdentity expected;
        // Called once the new content is on disk and the backup made, just
        // before the new file takes the name; false leaves the file as it
        // was (and removes the backup). A journal is written here.
        std::function<bool(const WriteResult &)> beforeReplace;
    };

    // Replaces the file at path by bytes, so that the name holds the old
    // file or the new one at every moment, never a part or nothing. The new
    // content goes to a temporary file beside it first, with the old file's
    // owner, mode and extended attributes, and is flushed to disk; the old
    // file gets a second name as its backup (a link, or a flushed copy where
    // the file system has no links); then the new file is renamed over the
    // name. A backup never replaces a file of another's: a numbered name
    // that is taken is passed for the next. On any failure the old file is
    // where it was, unchanged.
    static WriteResult write(const QString &path, const QByteArray &bytes,
                             const WriteOptions &options);

    // Removes the temporary files a killed process left in folder, once per
    // folder and process (every write does it for its folders).
    static void removeStaleTemporaries(const QString &folder);

    // Folder the file at path is backed up to, and the backup name before
    // any number.
    static QString backupFolder(const QString &path, const WriteOptions &options);
    static QString backupBase(const QString &path, const WriteOptions &options);
    // True when backup is a name the file at path can be backed up to, its
    // base name or that with a number; in the folder of backupFolder (a
    // path relative to the file's folder) unless anyFolder is set.
    static bool isBackupName(const QString &backup, const QString &path, const QString &backupFolder,
                             bool anyFolder = false);
};
