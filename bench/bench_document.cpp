// Loading and saving a document just under the 20 MiB limit, in Shift-JIS.
//
// Times, each the best of a few runs:
//  - the core alone: reading, guessing and decoding the file (with the check
//    that its text encodes back to the same bytes), the text of the editor's
//    document, encoding it, writing it with a backup;
//  - the window: loadFile into the pattern editor (highlighting included) and
//    writeFile back; the saved file is compared with the original.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_document [suffix] [runs]
//   suffix: the file's suffix, which picks the highlighting ("txt": none;
//   "cpp": the C++ rules from the build's list/ folder)

#include "app/mainwindow.h"
#include "document/documentfile.h"
#include "editor/codeedit.h"
#include "grep/textencoding.h"
#include "highlight/languageconfig.h"
#include "platform/platform.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QByteArray shiftJisCorpus(qint64 limit)
{
    QTextCodec *codec = TextEncoding::codecFor(TextEncoding::Encoding::ShiftJis);
    QByteArray out;
    out.reserve(int(limit));
    for (int i = 0;; ++i) {
        const QString line = (i % 3 == 0)
            ? QStringLiteral("    value = compute_needle(%1);  // 日本語のコメント、全角テキストの行です。①ｶﾅ\r\n").arg(i)
            : (i % 3 == 1) ? QStringLiteral("　　これは%1行目の文章です。漢字とかなが混ざっています。\r\n").arg(i)
                           : QStringLiteral("\tother = unrelated(%1); /* ascii only */\r\n").arg(i);
        const QByteArray bytes = codec->fromUnicode(line);
        if (out.size() + bytes.size() > limit)
            break;
        out += bytes;
    }
    return out;
}

double bestMs(int runs, const std::function<void()> &work)
{
    double best = 1e18;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

void report(const char *what, double ms)
{
    std::printf("%-44s %9.1f ms\n", what, ms);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    TextEncoding::initJapaneseCodecs();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QString suffix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("txt");
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.") + suffix);
    const QByteArray original = shiftJisCorpus(DocumentFile::SizeLimit);
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(original);
    }
    std::printf("file: %d bytes Shift-JIS, CRLF, suffix %s\n", original.size(), qPrintable(suffix));

    const DocumentFile::ReadOptions readOptions;
    DocumentFile::ReadResult read;
    report("core: load (read, guess, decode, check)", bestMs(runs, [&] { read = DocumentFile::load(path, readOptions); }));
    if (read.status != DocumentFile::ReadStatus::Ok || !read.faithful) {
        std::printf("load failed\n");
        return 1;
    }
    std::printf("  %d characters, encoding %s\n", read.text.size(), TextEncoding::encodingName(read.properties.encoding));

    QTemporaryDir settings;
    AppSettings &s = AppSettings::instance();
    s.load(settings.path() + QLatin1Char('/'));
    s.backno = false;   // one backup, replaced each run
    // The language files the build puts beside the program.
    s.langlistNames = QStringList{QStringLiteral("cpp")};
    s.langlistValues = QStringList{QStringLiteral("cpp/h")};
    LanguageConfig::instance().setListFolder(Platform::programFolder() + QLatin1String("../bin/list/"));
    MainWindow w{QString(), QString()};
    w.resize(1200, 800);
    w.show();
    CodeEdit *editor = w.patternEditor();

    QString text;
    DocumentFile::Encoded encoded;
    bool ok = true;
    report("window: loadFile", bestMs(runs, [&] { ok = w.loadFile(path) && ok; }));
    report("core: text of the editor's document",
           bestMs(runs, [&] { text = DocumentFile::documentText(*editor->document()); }));
    DocumentProperties properties = read.properties;
    report("core: encode (with the check)", bestMs(runs, [&] { encoded = DocumentFile::encode(text, properties); }));
    DocumentFile::WriteOptions writeOptions;
    writeOptions.numberedBackups = false;
    report("core: write with backup",
           bestMs(runs, [&] { ok = DocumentFile::write(path, encoded.bytes, writeOptions).status == DocumentFile::WriteStatus::Ok && ok; }));
    report("window: writeFile", bestMs(runs, [&] { ok = w.writeFile(path, editor) && ok; }));

    QFile saved(path);
    saved.open(QIODevice::ReadOnly);
    const bool same = saved.readAll() == original;
    std::printf("saved file %s the original\n", same ? "is byte for byte" : "DIFFERS from");
    return ok && same ? 0 : 1;
}
