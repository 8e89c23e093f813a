#pragma once

#include <QString>
#include <QStringList>

// How the option dialog's entries become settings, and the ranges that keep
// the window usable. No widgets: the dialog and the tests share these.
namespace OptionValues {

struct Range {
    int minimum;
    int maximum;
    int step;
};

constexpr Range InputFontSize{9, 14, 1};
constexpr Range EditorFontSize{9, 24, 1};
constexpr Range TabColumns{2, 12, 1};
constexpr Range FileHistoryMax{10, 200, 10};
constexpr Range CodeCheckSize{4096, 65537, 1024};
constexpr Range SizeLimitMegabytes{1, 99, 1};
constexpr Range CaretWidth{1, 8, 1};
constexpr Range IniBackups{1, 10, 1};
// Samples longer than this get the further encoding tests; 0 tests every one.
constexpr Range DetectSize{0, 65536, 512};
// Tab mark styles: arrow, angle, stroke and angle.
constexpr int TabMarkStyles = 3;

constexpr int clamped(const Range &range, int value)
{
    return value < range.minimum ? range.minimum : value > range.maximum ? range.maximum : value;
}

// An exclusion list as the user edits it: entries separated by ", ".
// Blank entries are dropped, so an empty text is no entries at all (one
// empty entry would exclude every name, or none).
QStringList splitList(const QString &text);
QString joinList(const QStringList &list);

// Paths are held with "/"; a backup folder name loses its backslashes.
QString defaultPathFromInput(const QString &text);
QString backupFolderFromInput(const QString &text);

} // namespace OptionValues
