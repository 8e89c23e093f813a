// Time of each editing operation and conversion over a large text: the text
// functions alone, then applied by an editor (offscreen), undo step included.
// Usage: bench_textops [lines]
#include "editor/codeedit.h"
#include "platform/platform.h"
#include "settings/appsettings.h"
#include "textops/charconvert.h"
#include "textops/groupops.h"
#include "textops/lineops.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QStringList>

#include <cstdio>
#include <functional>

using namespace TextOps;

namespace {

// Cycles through six rows that mix tabs, runs of spaces, a blank line and full-width and
// half-width characters, so that each operation finds something to work on. The result has exactly
// the given number of lines and no newline at the end; 0 gives an empty text.
QString generateText(int lines)
{
    static const char *const body[] = {
        "\tint value%1 = %1;\t// カウンター %1",
        "    const char *name = \"item\t%1\";    x = y;",
        "ひらがなとカタカナ、ｶﾀｶﾅ-ﾃﾞｰﾀ %1 ABC abc Ｆｕｌｌ",
        "        return value%1 * 2;",
        "",
        "key%1 = ガギグゲゴ パピプペポ ーー ヴァイオリン",
    };
    const int n = int(sizeof(body) / sizeof(body[0]));
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        const QString line = QString::fromUtf8(body[i % n]);
        out << (line.contains(QLatin1String("%1")) ? line.arg(i) : line);
    }
    return out.join(QLatin1Char('\n'));
}

// run returns what it made (changes, lines, blocks), printed after the time.
void report(const char *name, const std::function<int()> &run, const char *unit = "changes")
{
    QElapsedTimer t;
    t.start();
    // One run only, with no warm-up and no average. Whatever the callable does to get its count is
    // timed too.
    const int changes = run();
    std::printf("%-28s %8.1f ms  (%d %s)\n", name, t.nsecsElapsed() / 1e6, changes, unit);
    // Shows each result as soon as it is there, also when the output goes into a pipe or file.
    std::fflush(stdout);
}

} // namespace

// Times the plain text functions first, all on the same constant text, then the matching editor
// commands, which change a document and so need it set up again between runs.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSettings::instance().load(Platform::programFolder());
    // The line filter below is timed with a regular expression.
    AppSettings::instance().find_regexp = true;
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    const QString text = generateText(lines);
    std::printf("%d lines, %d characters\n", lines, int(text.size()));

    GroupRange g;
    // Offset 4 lies just behind "int" in the first line, as the leading tab is a single character.
    g.caret = 4;
    g.groupEnd = text.size();
    g.tab = 4;

    report("groupInsertText", [&] { return groupInsertText(text, g, QStringLiteral("xyz")).changes.size(); });
    report("groupInsertNumbers", [&] { return groupInsertNumbers(text, g, 1, 1, 6, false).changes.size(); });
    report("groupDeleteWord next", [&] { return groupDeleteWord(text, g, true).changes.size(); });
    report("groupDeleteWord previous", [&] { return groupDeleteWord(text, g, false).changes.size(); });
    report("groupDeleteToLineEdge end", [&] { return groupDeleteToLineEdge(text, g, true).changes.size(); });
    report("groupDeleteToLineEdge start", [&] { return groupDeleteToLineEdge(text, g, false).changes.size(); });
    report("groupAlignColumn", [&] { return groupAlignColumn(text, g, QStringLiteral("="), false).changes.size(); });
    report("groupAlignColumn repeat", [&] { return groupAlignColumn(text, g, QStringLiteral(" "), true).changes.size(); });
    report("groupAppendAtLineEnd", [&] { return groupAppendAtLineEnd(text, g, QStringLiteral(";")).changes.size(); });
    // The offset behind the last character lies in the last line, as far from the start of the
    // text as a caret can be.
    report("deleteLine (last)", [&] { return deleteLine(text, text.size()).changes.size(); });
    report("copyLine (last)", [&] { return copyLine(text, text.size()).changes.size(); });
    // With 50000 lines the last one is row 49999 % 6 = 1, which holds "name". Other counts can put
    // the match up to five lines higher. The backward search for it is part of the time.
    report("keywordAt (last line)", [&] { return keywordAt(text, text.lastIndexOf(QLatin1String("name"))).text.size(); },
           "characters");
    // The pattern occurs in rows 0 and 3, a third of the text: 16667 of 50000 lines.
    report("filterLines", [&] { return filterLines(text, QRegExp(QStringLiteral("value\\d+"))).shown.size(); },
           "lines shown");
    report("allLines", [&] { return allLines(text).shown.size(); }, "lines shown");
    report("tabsToSpaces", [&] { return tabsToSpaces(text, 0, 4).changes.size(); });
    report("spacesToTabs", [&] { return spacesToTabs(text, 0, 4).changes.size(); });
    report("regexpReplace", [&] {
        return regexpReplace(text, 0, QStringLiteral("value(\\d+)"), QStringLiteral("v$1"), false).count;
    });
    // Only rows 1 and 3 end in a semicolon. For 50000 lines that makes 16666 matches, since the
    // last line is a row 1 without a newline behind it.
    report("regexpReplace join lines", [&] {
        return regexpReplace(text, 0, QStringLiteral(";\\n"), QString(), false).count;
    });
    // The index is also the number cast to Conversion and passed to convertCharacters(), so the
    // names must stay in the order of those values.
    const char *const modes[] = {"convert upper", "convert lower", "convert zen to han", "convert han to zen",
                                 "convert hiragana", "convert katakana", "convert kata han", "convert kata zen"};
    for (int mode = 0; mode < 8; ++mode) {
        report(modes[mode], [&] {
            return convertSelection(text, 0, text.size(), Conversion(mode)).changes.size();
        });
    }

    // The same through the editor: text taken from the document, result
    // applied as one edit. Each run starts from the generated text.
    CodeEdit editor(nullptr);
    editor.resize(800, 600);
    editor.show();
    // Leaves group mode before the text is replaced, so that no range from the previous run is
    // active. Placing the anchor first and moving with KeepAnchor selects the text between the
    // two; equal positions give a bare caret.
    const auto reset = [&](int caret, int anchor) {
        editor.setGroupEditMode(false);
        editor.setPlainText(text);
        QTextCursor c(editor.document());
        c.setPosition(anchor);
        c.setPosition(caret, QTextCursor::KeepAnchor);
        editor.setTextCursor(c);
    };
    // reset() switches group mode off, so it has to run before the mode is turned on.
    // characterCount() includes the final paragraph separator; one less is the end of the text.
    const auto group = [&] {
        reset(4, 4);
        editor.setGroupEditMode(true);
        editor.setGroupRange(0, editor.document()->characterCount() - 1);
    };
    // prepare runs before report() starts its clock, so loading the text is not timed. The editor
    // commands are called for their effect, so the block count is reported in place of a number of
    // changes.
    const auto inEditor = [&](const char *name, const std::function<void()> &prepare,
                              const std::function<void()> &run) {
        prepare();
        report(name, [&] {
            run();
            return editor.document()->blockCount();
        }, "blocks after");
    };
    std::printf("editor:\n");
    inEditor("groupInsertText", group, [&] { editor.groupInsertText(QStringLiteral("xyz")); });
    inEditor("groupInsertNumbers", group, [&] { editor.groupInsertNumbers(1, 1, 6, false); });
    inEditor("groupDeleteWord next", group, [&] { editor.groupDeleteWord(true); });
    inEditor("groupDeleteToLineEdge end", group, [&] { editor.groupDeleteToLineEdge(true); });
    inEditor("groupAlignColumn repeat", group, [&] { editor.groupAlignColumn(QStringLiteral(" "), true); });
    inEditor("groupAppendAtLineEnd", group, [&] { editor.groupAppendAtLineEnd(QStringLiteral(";")); });
    inEditor("lineOperation delete", [&] { reset(text.size() / 2, text.size() / 2); },
             [&] { editor.lineOperation(0); });
    inEditor("lineOperation copy", [&] { reset(text.size() / 2, text.size() / 2); },
             [&] { editor.lineOperation(1); });
    inEditor("showGrepView", [&] { reset(0, 0); }, [&] { editor.showGrepView(QStringLiteral("value\\d+")); });
    // Prepares nothing because it needs the filtered view that showGrepView has just left; the two
    // must stay in this order.
    inEditor("ungrep", [] {}, [&] { editor.ungrep(); });
    inEditor("convertTabToSpace", [&] { reset(0, 0); }, [&] { editor.convertTabToSpace(); });
    inEditor("convertSpaceToTab", [&] { reset(0, 0); }, [&] { editor.convertSpaceToTab(); });
    inEditor("regexp_replace", [&] { reset(0, 0); },
             [&] { editor.regexp_replace(QStringLiteral("value(\\d+)"), QStringLiteral("v$1"), false); });
    for (int mode = 0; mode < 8; ++mode) {
        // Anchor 0 and caret at the end select the whole text.
        inEditor(modes[mode], [&] { reset(text.size(), 0); }, [&] { editor.convertCharacters(mode); });
    }
    // Undoes the last conversion of the loop, mode 7. A reset() here would load the text anew and
    // clear the undo history.
    inEditor("undo after conversion", [] {}, [&] { editor.undo(); });
    return 0;
}
