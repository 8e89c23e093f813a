// Time per frame while paging through a 50,000-line Japanese file with every
// mark on (tabs, full-width spaces, line ends, caret-line underline, gutter).
// Usage: bench_editor_paint [lines] [--shot file.png] [--tabfont 0|1|2]
// Without --shot it runs offscreen. With --shot (needs DISPLAY) it shows the
// editor on the display, grabs the screen into the file and exits.
#include "editor/codeedit.h"
#include "editor/linenumberarea.h"
#include "platform/platform.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

QString generateText(int lines)
{
    static const char *const body[] = {
        "\t// 設定を読み込む %1\tcount = %1;",
        "　全角空白で始まる行　と　途中の全角空白 %1",
        "int value%1 = compute(\"文字列\", %1);\t\t// 計算",
        "\t\tif (x > %1) {\t戻り値を確認する\t}",
        "漢字かな交じりの説明文です。行番号 %1 の\tタブの後に続く。",
        "𠮷野家の𩸽は😀絵文字と\t一緒に %1",
        "",
        "ｶﾀｶﾅ半角\tmixed ASCII text with several words %1\t　end",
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

struct Figures
{
    double median = 0;
    double worst = 0;
    double cpuMedian = 0;   // this thread's CPU time: steadier on a busy machine
    double cpuWorst = 0;
    int frames = 0;
};

double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Pages through the whole document and times one synchronous repaint of the
// text and the gutter per page.
Figures pageThrough(CodeEdit &edit, QWidget *gutter)
{
    QScrollBar *bar = edit.verticalScrollBar();
    std::vector<double> ms;
    std::vector<double> cpu;
    QElapsedTimer t;
    for (int v = 0; v <= bar->maximum(); v += qMax(1, bar->pageStep())) {
        bar->setValue(v);
        QTextCursor c(edit.document()->findBlockByNumber(v + 3));
        edit.setTextCursor(c);   // the underline follows the caret's line
        const double cpuStart = threadCpuMs();
        t.start();
        edit.viewport()->repaint();
        gutter->repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    Figures f;
    f.frames = int(ms.size());
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.worst = ms.back();
    std::sort(cpu.begin(), cpu.end());
    f.cpuMedian = cpu[cpu.size() / 2];
    f.cpuWorst = cpu.back();
    return f;
}

void setMarks(bool on)
{
    AppSettings &s = AppSettings::instance();
    s.tabcr = s.zenspc = s.cursorback = on;
}

} // namespace

int main(int argc, char **argv)
{
    QString shot;
    int lines = 50000;
    int tabfont = 0;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--shot") && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--tabfont") && i + 1 < argc)
            tabfont = QString::fromLocal8Bit(argv[++i]).toInt();
        else
            lines = a.toInt();
    }
    if (shot.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    AppSettings &s = AppSettings::instance();
    s.load(Platform::programFolder());
    s.chk_linenumber = true;
    s.tabfont = tabfont;
    setMarks(true);

    CodeEdit edit(nullptr);
    edit.applyEditorStyle();
    edit.resize(1000, 700);
    edit.setPlainText(generateText(lines));
    edit.show();
    QWidget *gutter = edit.findChild<LineNumberArea *>();
    QApplication::processEvents();

    if (!shot.isEmpty()) {
        edit.move(0, 0);
        edit.resize(900, 520);
        edit.setPlainText(generateText(lines).section(QLatin1Char('\n'), 0, 23));
        QTextCursor c(edit.document()->findBlockByNumber(4));
        c.movePosition(QTextCursor::EndOfBlock);
        edit.setTextCursor(c);
        QTimer::singleShot(1500, [&] {
            edit.grab();   // settle layout before the screen grab
            QApplication::processEvents();
            const bool ok = edit.screen()->grabWindow(0, 0, 0, 900, 520).save(shot);
            std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(shot));
            QApplication::exit(ok ? 0 : 1);
        });
        return app.exec();
    }

    // The first pass also lays out every block it shows, as the first
    // scroll through a freshly opened file does.
    const Figures cold = pageThrough(edit, gutter);
    const Figures marks = pageThrough(edit, gutter);
    setMarks(false);
    const Figures plain = pageThrough(edit, gutter);

    std::printf("lines %d, frames %d, viewport %dx%d\n", edit.document()->blockCount(), marks.frames,
                edit.viewport()->width(), edit.viewport()->height());
    const auto line = [](const char *what, const Figures &f) {
        std::printf("%-34s median %6.2f ms  worst %6.2f ms  (CPU median %6.2f  worst %6.2f)\n", what,
                    f.median, f.worst, f.cpuMedian, f.cpuWorst);
    };
    line("page repaint, all marks, first pass", cold);
    line("page repaint, all marks", marks);
    line("page repaint, no marks", plain);
    std::printf("%-34s %.2f\n", "marks cost (median ratio)", plain.median > 0 ? marks.median / plain.median : 0.0);
    return 0;
}
