#pragma once

#include <QPair>
#include <QString>

// Classes of characters for word-wise moves and word deletion: a word ends
// where the class changes. previous is the class of the character before ch
// (it decides the prolonged sound marks and the hyphen).
enum CharClass {
    ClassOther = 0,      // ASCII letters, digits, space, "_", "`"
    ClassHiragana = 1,
    ClassKatakana = 2,
    ClassHalfKana = 3,
    ClassWide = 4,       // kanji and every other character from U+0080
    ClassWideSymbol = 5,
    ClassSymbol = 6,
    ClassControl = 7
};

int charClass(QChar ch, int previous);

// The word run from index i of a line, forwards or backwards: spaces when
// the first character is a space, else characters of its class up to a
// space, "_" or a class change. A surrogate pair is one character.
// Returns [from, to); empty at the line end (forwards) or start (backwards).
QPair<int, int> wordSpan(const QString &text, int i, bool forward);
