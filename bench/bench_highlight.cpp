// Time to colour a large C++ file in the editor, offscreen.
// Usage: bench_highlight [lines] [list folder]
// The list folder defaults to "list/" beside the executable.
#include "editor/codeedit.h"
#include "highlight/highlighter.h"
#include "highlight/languageconfig.h"
#include "platform/platform.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cstdio>

namespace {

QString generateCpp(int lines)
{
    // Rows 7 and 8 form one comment across two lines, so the colouring has to carry state from
    // block to block.
    static const char *const body[] = {
        "    int count%1 = %1; // running total",
        "    const char *name = \"item %1 // not a comment\";",
        "    if (count%1 > 0x1F && flag) {",
        "        return static_cast<long>(count%1) * 2;",
        "    } else {",
        "        values.push_back(std::string(\"a\\\"b\"));",
        "    }",
        "    /* block comment %1",
        "       spanning two lines */",
        "    for (unsigned i = 0; i < %1; ++i) sum += data[i];",
        "",
        "    auto p = obj->next(); bool ok = true;",
    };
    const int n = int(sizeof(body) / sizeof(body[0]));
    QStringList out;
    out.reserve(lines);
    out << QStringLiteral("#include <vector>") << QStringLiteral("static int work(int flag)")
        << QStringLiteral("{");
    // The three opening lines are already in out and two more follow, hence the limit of lines -
    // 2. For 50000 lines the loop adds 49995 rows. Any count below 5 still gives five lines.
    for (int i = 0; out.size() < lines - 2; ++i) {
        const QString line = QString::fromLatin1(body[i % n]);
        // arg() puts i in place of every %1, and would print a warning for a row that has none.
        out << (line.contains(QLatin1String("%1")) ? line.arg(i) : line);
    }
    out << QStringLiteral("    return 0;") << QStringLiteral("}");
    return out.join(QLatin1Char('\n'));
}

// Counts the blocks whose layout holds at least one format range. A blank line has none, so the
// result can stay below blockCount() even after a full pass.
int colouredBlocks(const QTextDocument *doc)
{
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        n += b.layout()->formats().isEmpty() ? 0 : 1;
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks the platform plugin in its constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    // Default: the language files the build puts beside the program.
    QString listFolder = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : Platform::programFolder() + QLatin1String("../bin/list/");
    if (!listFolder.endsWith(QLatin1Char('/')))
        listFolder += QLatin1Char('/');
    // Ends with status 1 before anything is timed if the C++ language file is absent.
    if (!QFileInfo::exists(listFolder + QLatin1String("cpp.lst"))) {
        std::fprintf(stderr, "no cpp.lst in %s\n", qPrintable(listFolder));
        return 1;
    }

    AppSettings &s = AppSettings::instance();
    s.load(Platform::programFolder());
    // Set after load(), so that nothing read there replaces this one-language list.
    s.langlistNames = QStringList{QStringLiteral("cpp")};
    s.langlistValues = QStringList{QStringLiteral("cpp/h")};
    LanguageConfig::instance().setListFolder(listFolder);

    const QString text = generateCpp(lines);
    CodeEdit edit(nullptr);
    edit.resize(1000, 700);
    edit.show();
    Highlighter *hl = edit.getHighlighter();
    // Deals with the events of showing the window now, so that they don't count in the first load.
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    edit.setPlainText(text);
    // Inside the timed span on purpose: layout and painting that were only queued belong to the
    // load.
    QApplication::processEvents();
    const qint64 plainMs = t.elapsed();

    t.restart();
    hl->setLanguage(QStringLiteral("cpp"), QString());   // rehighlights every block
    const qint64 languageMs = t.elapsed();

    t.restart();
    hl->rehighlight();
    const qint64 rehighlightMs = t.elapsed();

    // A second document loaded while the language is already set, as when the
    // preview shows the next file.
    t.restart();
    // The added space makes the text differ from the one already loaded, while the number of lines
    // stays the same.
    edit.setPlainText(text + QLatin1Char(' '));
    QApplication::processEvents();
    const qint64 loadColouredMs = t.elapsed();

    std::printf("lines %d, coloured blocks %d\n", edit.document()->blockCount(),
                colouredBlocks(edit.document()));
    std::printf("load without colours      %6lld ms\n", static_cast<long long>(plainMs));
    std::printf("setLanguage (full colour) %6lld ms\n", static_cast<long long>(languageMs));
    std::printf("rehighlight               %6lld ms\n", static_cast<long long>(rehighlightMs));
    // Loads of 200 ms plain and 500 ms coloured print 2.50. A plain load under one millisecond
    // reads as 0, and the ratio is then printed as 0.00 instead of dividing by zero.
    std::printf("load with colours         %6lld ms (ratio to plain load %.2f)\n",
                static_cast<long long>(loadColouredMs),
                plainMs > 0 ? double(loadColouredMs) / double(plainMs) : 0.0);
    return 0;
}
