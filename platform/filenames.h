#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// File names here are bytes and need not be UTF-8: archives, CD-ROM copies
// and old shares hold names in Shift-JIS or EUC-JP. Paths are still carried
// as QString, losslessly: a byte that is not part of valid UTF-8 stands for
// itself as the lone surrogate U+DC80..U+DCFF. Once installFileNameCodec()
// has run, that is the form the toolkit's file calls read and write, so a
// path taken from a listing or the command line opens the file it came from.
//
// Those characters are not for people. What is shown, and written into the
// result text, is displayPath(); resolvePath() finds the file a shown path
// stands for.
namespace Platform {

// First thing in main(), before the command line is read. Does nothing when
// the locale's encoding is not UTF-8 (its own codec then names files).
void installFileNameCodec();

// The locale's own codec, for text (the "Default" encoding, the log): the
// file-name codec is not meant for documents.
QTextCodec *textLocaleCodec();

// A path's bytes, and the path held for bytes.
QByteArray pathBytes(const QString &path);
QString pathFromBytes(const QByteArray &bytes);

// True when path holds a byte that is not UTF-8.
bool hasRawBytes(const QString &path);

// path as people read it: a name that is not UTF-8 is decoded as EUC-JP or
// Shift-JIS when it is valid there, otherwise each foreign byte is shown as
// "%XX"; so is each control character (a tab, a line break). Other paths
// come back unchanged.
QString displayPath(const QString &path);

// The path whose displayPath() is shown: shown itself when it names an
// existing entry, otherwise found name by name among the entries of each
// folder. shown unchanged when nothing matches.
QString resolvePath(const QString &shown);

// name cut (between two characters) so that reserve more bytes still fit
// the system's 255-byte limit on a name: a temporary or backup name made
// from a long name would otherwise be refused, and the file with it.
QString fitName(const QString &name, int reserve);

} // namespace Platform
