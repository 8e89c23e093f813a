#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The update server's catalogue: which program release and which environment
// files it offers. Element and attribute names are compared ignoring case.
namespace UpdateCatalogue {

enum class Kind { Program, EnvironmentFile };

// One element, read afresh: nothing is taken over from the element before.
// Only attributes before "update" count; an element without "update" is no
// entry at all.
struct Entry {
    Kind kind = Kind::Program;
    QString element;        // as written, for the history
    QString version;        // "ver"
    QString name;           // "name": archive file name or path below the program folder
    QString time;           // "time" as written
    QString update;         // change notes
    qint64 size = -1;       // "size" in bytes; -1 when missing or not a number
    QByteArray sha256;      // "sha256" as raw bytes; empty when missing or malformed
};

struct Catalogue {
    bool ok = false;
    QString error;          // why it could not be read
    QVector<Entry> entries;
};

// Reads xml. Not ok when it is not well-formed, carries a document type
// declaration (no entity tricks) or offers no program release: a server's
// error page must never read as "nothing new".
Catalogue parse(const QByteArray &xml);

// History line of an entry as a check lists it.
QString historyLine(const Entry &entry);
// The program releases' notes as the About box shows them from the last
// stored catalogue: each "・" starts a line.
QString releaseHistory(const Catalogue &catalogue);

} // namespace UpdateCatalogue
