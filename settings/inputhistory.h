#pragma once

#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

// The history file of one input purpose ("input" + name + ".ini" in the
// program folder) and the list the input dialog shows from it.
//
// Entries shared from elsewhere (the key history) can be shown in front of the
// file's own entries; they are never written into the file, so a long shared
// list cannot push the entries the user typed out of it.
class InputHistory
{
public:
    static QString filePath(const QString &folder, const QString &name);

    // Reads the file; missing keys (or a missing file) give the defaults.
    void load(const QString &folder, const QString &name);
    // Writes size, cursorLast and the list; false when the file was not written.
    bool save() const;

    // Puts shared in front of the file's entries, each text once.
    void mergeShared(const QStringList &shared);

    // The shown list, newest first.
    const QStringList &entries() const { return list; }
    // The entries written to the file, in shown order.
    QStringList ownEntries() const;

    // Puts typed (trimmed) in front and cuts the file's entries to maxHistory.
    // A blank text changes nothing; returns whether it was learned.
    bool learn(const QString &typed);
    // Removes the entry at index of the shown list; false for no such entry.
    bool removeAt(int index);
    // Swap with the neighbour above or below; false when there is none.
    bool moveUp(int index);
    bool moveDown(int index);

    QSize size{300, 300};
    bool cursorLast = true;
    QString fontFamily;
    int fontPointSize = 12;
    bool fontBold = false;
    bool learnFlag = true;
    int maxHistory = 50;

private:
    QString path;
    QStringList list;
    QSet<QString> own;   // texts that belong in the file
};
