// Time of each editing operation and conversion over a large text.
// Usage: bench_textops [lines]
#include "textops/charconvert.h"
#include "textops/groupops.h"
#include "textops/lineops.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <functional>

using namespace TextOps;

namespace {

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

void report(const char *name, const std::function<int()> &run)
{
    QElapsedTimer t;
    t.start();
    const int changes = run();
    std::printf("%-28s %8.1f ms  (%d changes)\n", name, t.nsecsElapsed() / 1e6, changes);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    const QString text = generateText(lines);
    std::printf("%d lines, %d characters\n", lines, int(text.size()));

    GroupRange g;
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
    report("deleteLine (last)", [&] { return deleteLine(text, text.size()).changes.size(); });
    report("copyLine (last)", [&] { return copyLine(text, text.size()).changes.size(); });
    report("keywordAt (last line)", [&] { return keywordAt(text, text.size() - 8).text.size(); });
    report("filterLines", [&] { return filterLines(text, QRegExp(QStringLiteral("value\\d+"))).shown.size(); });
    report("allLines", [&] { return allLines(text).shown.size(); });
    report("tabsToSpaces", [&] { return tabsToSpaces(text, 0, 4).changes.size(); });
    report("spacesToTabs", [&] { return spacesToTabs(text, 0, 4).changes.size(); });
    report("regexpReplace", [&] {
        return regexpReplace(text, 0, QStringLiteral("value(\\d+)"), QStringLiteral("v$1"), false).count;
    });
    report("regexpReplace join lines", [&] {
        return regexpReplace(text, 0, QStringLiteral(";\\n"), QString(), false).count;
    });
    const char *const modes[] = {"convert upper", "convert lower", "convert zen to han", "convert han to zen",
                                 "convert hiragana", "convert katakana", "convert kata han", "convert kata zen"};
    for (int mode = 0; mode < 8; ++mode) {
        report(modes[mode], [&] {
            return convertSelection(text, 0, text.size(), Conversion(mode)).changes.size();
        });
    }
    return 0;
}
