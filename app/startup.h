#pragma once

#include <QByteArray>
#include <QList>
#include <QPalette>
#include <QString>

class QTextCodec;

namespace Startup {

// The document and "-p" path-mask arguments from the first two command-line
// arguments (8-bit, in codec). Backslashes become "/", quotes are removed.
void parseArguments(const QList<QByteArray> &args, QTextCodec *codec, QString &file, QString &pathmask);

// The application palette from the settings' palette colours.
QPalette settingsPalette();

// "stylora.qss" from the program folder with url( paths made absolute;
// empty when there is none.
QString loadStyleSheet(const QString &appdir);

// Windows font names the settings may hold, mapped to the IPA fonts.
void installFontSubstitutes();

} // namespace Startup
