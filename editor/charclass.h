#pragma once

#include <QPair>
#include <QString>

// The word run from index i of a line, forwards or backwards: spaces when
// the first character is a space, else characters of its class (see
// TextOps::charClass) up to a space, "_" or a class change. A surrogate pair
// is one character. Returns [from, to); empty at the line end (forwards) or
// start (backwards).
QPair<int, int> wordSpan(const QString &text, int i, bool forward);
