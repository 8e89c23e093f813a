#pragma once

#include <QByteArray>
#include <QList>
#include <QPalette>
#include <QRect>
#include <QString>

class MainWindow;
class QCoreApplication;
class QTextCodec;
class QTranslator;

namespace Startup {

// The document and "-p" path-mask arguments from the first two command-line
// arguments (8-bit, in codec). Backslashes become "/", quotes are removed.
void parseArguments(const QList<QByteArray> &args, QTextCodec *codec, QString &file, QString &pathmask);

// The application palette from the settings' palette colours, with a
// disabled group that reads as disabled and a readable tool-tip pair.
QPalette settingsPalette();

// Contrast of two colours as the ratio of their relative luminances (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);

// The style sheet at path ("stylora.qss") with url( paths made absolute
// from its folder; empty when there is none.
QString loadStyleSheet(const QString &path);

// Windows font names the settings may hold, mapped to the IPA fonts.
void installFontSubstitutes();

// Qt's own Japanese texts (standard buttons, file chooser); the installed
// translator, or null when the translation is not installed.
QTranslator *installQtTranslation(QCoreApplication *app);

// Without a stored window geometry: a size and place on the screen area
// available that show the whole search form and a long results list.
// False when a stored geometry decides instead.
bool applyFirstStartGeometry(MainWindow &window, const QRect &available);

// A stored window geometry as shown: unchanged when a good part of it lies on
// one of the screens' available areas; otherwise (a screen since unplugged,
// a damaged settings file) at the top left of the first area, no larger
// than it, where the user can reach it.
QRect reachableGeometry(const QRect &window, const QList<QRect> &screens);

// Heights of the results and preview panes for a splitter of total pixels:
// the results get resultLines lines where there is room, the preview keeps a few.
QList<int> resultPaneHeights(int total, int lineHeight, int chrome, int resultLines);

// Shares the lower splitter between results and preview as above; the
// window must be shown, so that its pages have their final height.
void shareResultPanes(MainWindow &window);

// When a dialog or message box closes and no window is active (an X
// session without a window manager gives the focus back to nobody), the
// window below it is activated again, so that its shortcuts and mnemonics
// work without a click. A main window shown while no window is active is
// activated the same way.
void installFocusReturn(QCoreApplication *app);

} // namespace Startup
