#pragma once

#include <QFont>
#include <QString>

// Settings files written on Windows name fonts that Linux does not have;
// fontconfig would then pick any font, often one without Japanese glyphs
// or with a different width. These give the local equivalent.

// The installed family for a Windows family name; other names unchanged.
QString localFontFamily(const QString &family);

// Point sizes outside this range make the editor unusable (an empty or
// damaged settings file gives 0 or huge values).
constexpr int kMinFontPoints = 6;
constexpr int kMaxFontPoints = 72;
int readablePointSize(int points);

// font with its family mapped and its size clamped.
QFont localFont(const QFont &font);
