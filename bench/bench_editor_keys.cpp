// Time per keystroke in a large document, including the repaint that shows
// it: typing, Return, group typing and box moves. Goal: under 16 ms a frame.
// Usage: bench_editor_keys [lines] [list folder]
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (an X server, say).
#include "editor/codeedit.h"
#include "highlight/highlighter.h"
#include "highlight/languageconfig.h"
#include "platform/platform.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString generateText(int lines)
{
    static const char *const body[] = {
        "    int count%1 = %1; // 合計を数える",
        "    const char *name = \"項目 %1\";\tif (flag) {",
        "        return static_cast<long>(count%1) * 2;",
        "    }",
        "\tvalues.push_back(std::string(\"全角　空白\"));",
        "",
    };
    const int n = int(sizeof(body) / sizeof(body[0]));
    QStringList out;
    out.reserve(lines);
    for (int i = 0; out.size() < lines; ++i) {
        const QString line = QString::fromUtf8(body[i % n]);
        // arg() warns when a string has no place marker, so lines without %1 are added as they
        // are.
        out << (line.contains(QLatin1String("%1")) ? line.arg(i) : line);
    }
    return out.join(QLatin1Char('\n'));
}

// sendEvent delivers at once and does not take ownership, so the events can live on the stack and
// the key has been handled when press returns.
void press(CodeEdit &edit, int key, Qt::KeyboardModifiers mods, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&edit, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(&edit, &up);
}

struct Figures {
    double median;
    double worst;
};

// Runs step count times; each time covers the key and a full repaint.
Figures measure(CodeEdit &edit, int count, const std::function<void()> &step)
{
    std::vector<double> ms;
    ms.reserve(count);
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        t.start();
        step();
        // repaint() paints before it returns, where update() would only ask for it; processEvents
        // then runs what the key left queued, still inside the measured time.
        edit.viewport()->repaint();
        QApplication::processEvents();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // For an even count this is the upper of the two middle values: with 300 runs, index 150 of
    // the sorted times. count must be at least 1; with one run, median and worst are the same.
    return {ms[ms.size() / 2], ms.back()};
}

void report(const char *what, const Figures &f)
{
    // The worst time decides first: a median of 5 ms with a worst of 20 ms reads "median under 16
    // ms". Exactly 16 ms counts as over.
    std::printf("%-44s median %7.2f ms  worst %7.2f ms  %s\n", what, f.median, f.worst,
                f.worst < 16.0 ? "(under 16 ms)" : (f.median < 16.0 ? "(median under 16 ms)" : "(over 16 ms)"));
}

// line must exist in the document. Right moves by characters and runs on into the next line when
// this one is shorter than column.
void placeCaret(CodeEdit &edit, int line, int column)
{
    QTextCursor c(edit.document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    edit.setTextCursor(c);
    edit.ensureCursorVisible();
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is constructed, so the variable must be set
    // before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line buffering shows each result as soon as it is measured, also when the output goes to a
    // pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    QString listFolder = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : Platform::programFolder() + QLatin1String("../bin/list/");
    if (!listFolder.endsWith(QLatin1Char('/')))
        listFolder += QLatin1Char('/');

    AppSettings &s = AppSettings::instance();
    s.load(Platform::programFolder());
    // Set after load, so that these values hold whatever the stored settings say.
    s.langlistNames = QStringList{QStringLiteral("cpp")};
    s.langlistValues = QStringList{QStringLiteral("cpp/h")};
    s.chk_lfformat = true;   // Return with auto-indent
    // Without the rules file the run goes on uncoloured; the first printed line says which it was,
    // as the times are not comparable.
    const bool coloured = QFileInfo::exists(listFolder + QLatin1String("cpp.lst"));
    if (coloured)
        LanguageConfig::instance().setListFolder(listFolder);

    CodeEdit edit(nullptr);
    edit.applyEditorStyle();
    edit.resize(1000, 700);
    edit.show();
    edit.setPlainText(generateText(lines));
    if (coloured)
        edit.getHighlighter()->setLanguage(QStringLiteral("cpp"), QString());
    // Lets the pending events of showing and filling the editor run now, so that the first
    // measured key does not pay for them.
    QApplication::processEvents();
    std::printf("lines %d, %s, platform %s\n", edit.document()->blockCount(),
                coloured ? "C++ colours" : "no colours (no cpp.lst)", qPrintable(QApplication::platformName()));

    const int middle = lines / 2;
    // The runs from here share one document and follow on from each other: each starts with the
    // caret and text the previous one left.
    placeCaret(edit, middle, 8);
    report("typing a character, middle of the file",
           measure(edit, 300, [&] { press(edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); }));
    // No key code stands for this character; the event's text carries it, and Key_unknown fills
    // the key.
    report("typing a wide character, middle of the file",
           measure(edit, 300, [&] { press(edit, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("あ")); }));
    // As many presses as wide characters were sent just before.
    report("Backspace, middle of the file",
           measure(edit, 300, [&] { press(edit, Qt::Key_Backspace, Qt::NoModifier, QString()); }));
    report("Return with auto-indent, middle of the file",
           measure(edit, 200, [&] { press(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }));
    report("Shift+Return, middle of the file",
           measure(edit, 100, [&] { press(edit, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r")); }));
    report("Ctrl+Right, middle of the file",
           measure(edit, 300, [&] { press(edit, Qt::Key_Right, Qt::ControlModifier, QString()); }));

    // The line count is read again because the Return runs may have added lines since the text was
    // generated.
    placeCaret(edit, edit.document()->blockCount() - 1, 0);
    report("typing a character, last line",
           measure(edit, 300, [&] { press(edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); }));

    // Group of 100 lines where no key has been yet, then one of every line.
    s.chk_emptyline = false;
    // A quarter of the way down lies above the middle, where the keys went so far.
    const int quarter = lines / 4;
    placeCaret(edit, quarter, 4);
    QTextCursor sel = edit.textCursor();
    sel.setPosition(edit.document()->findBlockByNumber(quarter + 99).position() + 4, QTextCursor::KeepAnchor);
    // textCursor() gave a copy, so the selection reaches the editor only through this call, which
    // must come before the group is switched on.
    edit.setTextCursor(sel);
    edit.toggleGroupEdit();
    const int before = edit.document()->characterCount();
    report("group typing, 100 lines",
           measure(edit, 100, [&] { press(edit, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y")); }));
    // The last line is inclusive, hence the + 1. Characters typed equal lines times keys when each
    // key reached each line: 100 keys in 100 lines would give 10000.
    std::printf("  (group of %d lines, %d characters typed)\n", edit.groupLastLine() - edit.groupFirstLine() + 1,
                edit.document()->characterCount() - before);
    // The call is a toggle, so the old group is ended before the next selection is made.
    edit.toggleGroupEdit();
    placeCaret(edit, 0, 0);
    sel = edit.textCursor();
    sel.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    edit.setTextCursor(sel);
    edit.toggleGroupEdit();
    const int beforeAll = edit.document()->characterCount();
    report("group typing, every line",
           measure(edit, 5, [&] { press(edit, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z")); }));
    std::printf("  (group of %d lines, %d characters typed)\n", edit.groupLastLine() - edit.groupFirstLine() + 1,
                edit.document()->characterCount() - beforeAll);
    // As many undo presses as keys typed in the run before, with the group still on.
    report("group undo, every line",
           measure(edit, 5, [&] { press(edit, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z")); }));
    edit.toggleGroupEdit();

    placeCaret(edit, middle, 4);
    edit.setBoxSelectMode(true);
    // The three box runs build on each other: Right and then Down extend the box that the copy
    // takes. The copy is timed once, so its median equals its worst.
    report("box Right", measure(edit, 40, [&] { press(edit, Qt::Key_Right, Qt::NoModifier, QString()); }));
    report("box Down (box grows to 300 lines)",
           measure(edit, 300, [&] { press(edit, Qt::Key_Down, Qt::NoModifier, QString()); }));
    report("box copy, 300 lines",
           measure(edit, 1, [&] { press(edit, Qt::Key_C, Qt::ControlModifier, QString()); }));
    return 0;
}
