#pragma once

#include "textops/textchange.h"

#include <QStringList>

namespace TextOps {

// The eight character conversions; the numbers are the editor's modes.
enum class Conversion {
    Upper = 0,      // letters to upper case, each keeping its width
    Lower = 1,
    ZenToHan = 2,   // full-width letters to ASCII
    HanToZen = 3,   // ASCII letters to full-width
    Hiragana = 4,   // katakana to hiragana
    Katakana = 5,   // hiragana to katakana
    KataHan = 6,    // full-width katakana to half-width
    KataZen = 7,    // half-width katakana to full-width
};

// Character for character through fixed tables; anything outside them stays.
QString convertCharacters(const QString &text, Conversion mode);

// Converts the selection, or without one the word run at the caret (nothing
// at a line end). The caret goes back to its old position, or to the end of
// the converted text when the text has become shorter than that.
EditResult convertSelection(const QString &text, int anchor, int caret, Conversion mode);

// The table, for tests: katakana with a half-width form.
QStringList katakanaWithHalfWidth();

} // namespace TextOps
