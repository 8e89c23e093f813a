#pragma once

#include <QString>
#include <QVector>

// Editing operations as plain functions over a text whose lines are joined by
// "\n". They return what to change; the editor applies it as one undo step.
namespace TextOps {

// Replace `removed` units from `start` (a position in the old text) by `inserted`.
struct TextChange {
    int start = 0;
    int removed = 0;
    QString inserted;
};

// The result of one operation. Changes are ascending and do not overlap;
// their positions are in the old text. caret, anchor and groupEnd are in the
// new text.
struct EditResult {
    QVector<TextChange> changes;
    int caret = 0;
    int anchor = 0;      // equal to caret: nothing selected
    int groupEnd = -1;   // group operations: end of the group's last line
    int count = 0;       // replacements made, where an operation counts them
    bool isEmpty() const { return changes.isEmpty(); }
};

QString applyChanges(const QString &text, const QVector<TextChange> &changes);
// The smallest change turning oldText (found at start) into newText; none
// when they are equal.
bool minimalChange(int start, const QString &oldText, const QString &newText, TextChange *change);
// Where position p of the old text lands in the new one. An insertion exactly
// at p moves p along with it when moveAtInsert is set.
int mapPosition(int p, const QVector<TextChange> &changes, bool moveAtInsert);
// Surrogate pairs: a pair is one character and no cut falls between its halves.
// text[i] and text[i + 1] form a pair.
inline bool isPairAt(const QString &text, int i)
{
    return i >= 0 && i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate();
}
// Code units of the character that starts at i / ends just before i.
inline int unitsAt(const QString &text, int i) { return isPairAt(text, i) ? 2 : 1; }
inline int unitsBefore(const QString &text, int i) { return isPairAt(text, i - 2) ? 2 : 1; }
// Position i falls between the halves of a pair.
inline bool splitsPair(const QString &text, int i) { return i > 0 && isPairAt(text, i - 1); }
// p moved back off the low half of a surrogate pair.
int notInsidePair(const QString &text, int p);

// Start positions of the lines; a text always has at least one line.
QVector<int> lineStarts(const QString &text);
int lineOf(const QVector<int> &starts, int pos);
// Length of line i without its line break.
inline int lineLength(const QString &text, const QVector<int> &starts, int i)
{
    return (i + 1 < starts.size() ? starts.at(i + 1) - 1 : text.size()) - starts.at(i);
}

// Screen cells: code units from U+0080 count 2 except half-width katakana,
// tabs run to the next multiple of tab; column counts from 1.
int charWidth(QChar ch, int column, int tab);
int displayColumn(const QString &line, int pos, int tab);

// Where a column lands on a line: the last position whose column does not
// exceed it (never inside a surrogate pair), or the line end.
struct ColumnHit {
    int pos = 0;        // index in the line
    int column = 1;     // display column at pos
    bool atEnd = false; // the line ended first
    // The line is too short to reach the column.
    bool isShort(int wanted) const { return atEnd && column < wanted; }
};
ColumnHit columnHit(const QString &line, int column, int tab);

// Character classes for word runs: 0 ASCII word characters and space,
// 1 hiragana, 2 katakana, 3 half-width katakana, 4 other wide characters,
// 5 full-width symbols, 6 ASCII symbols, 7 control characters. The marks
// "-", "ー" and "－" take the class of the character before them where it
// fits (before: that class, or -1).
int charClass(QChar ch, int before);
// Class of line[i] in its context.
int classAt(const QString &line, int i);
// End of the word run that starts at pos: a run of spaces when line[pos] is
// a space, else characters of one class up to a space, "_" or another class.
int wordRightEnd(const QString &line, int pos);
// Start of the mirror run that ends at pos.
int wordLeftStart(const QString &line, int pos);

} // namespace TextOps
