#include "grep/boundedregex.h"
#include "grep/textencoding.h"
#include "grep/blocksearcher.h"
#include "grep/byteliteral.h"
#include "grep/hitreporter.h"
#include "grep/filefilter.h"
#include "grep/linematcher.h"
#include "grep/textgrepcore.h"
#include "settings/appsettings.h"

#include <QDir>
#include <QProcess>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegExp>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextDocument>
#include <QtTest>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

// Receives the engine's signals on the test thread (queued, in emission order).
class Collector : public QObject
{
    Q_OBJECT
public:
    struct Hit {
        int index;
        QString file;
        int line;
        int column;
        QString text;
    };
    QVector<Hit> hits;
    QStringList hitFiles;
    int finishedCount = 0;
    bool aborted = false;
    QVector<int> counts;
    int fileCount = 0;
    int loadCount = 0;
    int srchCount = 0;
    int allCount = 0;
    QStringList reports;   // progressFileReport: queued, then searched

    explicit Collector(TextGrepCore *engine)
    {
        connect(engine, &TextGrepCore::foundAt, this, &Collector::onFoundAt);
        connect(engine, &TextGrepCore::foundAtFile, this, [this](const QString &f) { hitFiles << f; });
        connect(engine, &TextGrepCore::finished, this, &Collector::onFinished);
        connect(engine, &TextGrepCore::progressFileCount, this, [this] { ++fileCount; });
        connect(engine, &TextGrepCore::progressLoadCount, this, [this] { ++loadCount; });
        connect(engine, &TextGrepCore::progressSrchCount, this, [this] { ++srchCount; });
        connect(engine, &TextGrepCore::progressFileAllCount, this, [this](int n) { allCount += n; });
        connect(engine, &TextGrepCore::progressFileReport, this, [this](const QString &f) { reports << f; });
    }

    // "relative/path:line:column:index:text", one per reported line.
    QStringList lines(const QString &root) const
    {
        QStringList out;
        const QDir dir(root);
        for (const Hit &h : hits)
            out << QStringLiteral("%1:%2:%3:%4:%5").arg(dir.relativeFilePath(h.file)).arg(h.line)
                       .arg(h.column).arg(h.index).arg(h.text);
        return out;
    }
    QStringList files(const QString &root) const
    {
        QStringList out;
        const QDir dir(root);
        for (const QString &f : hitFiles)
            out << dir.relativeFilePath(f);
        out.sort();
        return out;
    }

signals:
    void hitArrived();

public slots:
    void onFoundAt(int index, QString file, int line, int column, QString text)
    {
        hits.append(Hit{index, file, line, column, text});
        emit hitArrived();
    }
    void onFinished(bool a, QVector<int> c)
    {
        ++finishedCount;
        aborted = a;
        counts = c;
    }
};

namespace {

const int kTimeout = 30000;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

SearchOptions testOptions()
{
    SearchOptions o;
    o.tabColumns = 4;
    o.sizeLimitBytes = 1048576;
    o.sampleBytes = 8192;
    return o;
}

struct Options {
    QStringList search{QStringLiteral("hit")};
    QStringList replace{QString()};
    bool caseflg = false;
    bool subdir = true;
    bool searchOnly = true;
    bool chkLine = false;
    bool chkRet = false;
    int nline = 0;
    SearchOptions engine = testOptions();
};

SearchRequest toRequest(const QString &pathmask, const Options &o)
{
    SearchRequest r;
    r.pathmask = pathmask;
    r.searchlist = o.search;
    r.replacelist = o.replace;
    r.caseflg = o.caseflg;
    r.subdir = o.subdir;
    r.search = o.searchOnly;
    r.chkLine = o.chkLine;
    r.chkRet = o.chkRet;
    r.nline = o.nline;
    r.options = o.engine;
    return r;
}

// Runs one search to its end on the test thread's event loop.
bool runScan(TextGrepCore &engine, Collector &c, const QString &pathmask, const Options &o = {})
{
    engine.scan(toRequest(pathmask, o));
    const bool ok = QTest::qWaitFor([&] { return c.finishedCount > 0; }, kTimeout);
    QCoreApplication::processEvents();
    return ok;
}

bool isRoot()
{
    return ::geteuid() == 0;
}

// "line:text" of every line holding "hit", split into lines as the editor does.
QStringList documentHitLines(const QString &text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    QStringList lines;
    int k = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        ++k;
        if (b.text().contains("hit"))
            lines << QString::number(k) + ":" + b.text();
    }
    return lines;
}

// "line:text" of every line the engine reports for the default pattern "hit".
QStringList engineHitLines(const QString &pathmask, bool &finished)
{
    TextGrepCore engine;
    Collector c(&engine);
    finished = runScan(engine, c, pathmask);
    QStringList lines;
    for (const auto &h : c.hits)
        lines << QString::number(h.line) + ":" + h.text;
    return lines;
}

} // namespace

class tst_Engine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void pathMaskSplit_data();
    void pathMaskSplit();
    void masks_data();
    void masks();
    void exclusions_data();
    void exclusions();
    void listFile_data();
    void listFile();
    void columns_data();
    void columns();
    void patterns_data();
    void patterns();
    void utf16Literals_data();
    void utf16Literals();
    void everyQueuedFileSearchedOnce();
    void multiLine_data();
    void multiLine();
    void lineBreaksMatchEditor_data();
    void lineBreaksMatchEditor();
    void linesFromBytesSameLines_data();
    void linesFromBytesSameLines();
    void progressSignals();
    void searchProgressBeforeHits();
    void abortEndsOnce();
    void badInput_data();
    void badInput();
    void sizeLimit_data();
    void sizeLimit();
    void symlinkCycle();
    void runawayPatternIsNamedNotHeld_data();
    void runawayPatternIsNamedNotHeld();
    void slowPatternGuardedOnShortLines();
    void vanishingFolders();
    void needleFindsFirstPlace_data();
    void needleFindsFirstPlace();
    void requiredLiteral_data();
    void requiredLiteral();
    void requiredLiterals_data();
    void requiredLiterals();
    void hugeFileSkipped();
    void largeFilesInPieces_data();
    void largeFilesInPieces();
    void piecesMatchWholeFile_data();
    void piecesMatchWholeFile();
    void listFileAnyLineBreak();
    void deepTreeWalkedWhole();
    void sizeZeroFilesReadToEnd();
    void stressAgainstReference();
};

void tst_Engine::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("torbalo.engine.debug=false"));
    TextEncoding::initJapaneseCodecs();
}

void tst_Engine::init()
{
    AppSettings &s = AppSettings::instance();
    s.tabcolm = 4;
    s.bigsize = 1;
    s.codechksize = 8192;
    s.newfile_detectsize = 2048;
    s.excusionfile.clear();
    s.excusiondir.clear();
}

void tst_Engine::pathMaskSplit_data()
{
    QTest::addColumn<QString>("pathmask");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("maskText");
    QTest::newRow("masks") << "C:/src/*.cpp *.h" << "C:/src/" << "*.cpp *.h";
    QTest::newRow("backslash") << "C:\\src\\*.txt" << "C:/src/" << "*.txt";
    QTest::newRow("trailing") << "/a/b/" << "/a/" << "b";
    QTest::newRow("none") << "*.txt" << "" << "previous";
}

void tst_Engine::pathMaskSplit()
{
    QFETCH(QString, pathmask);
    QFETCH(QString, folder);
    QFETCH(QString, maskText);
    QString f;
    QString m = QStringLiteral("previous");
    FileFilter::splitPathMask(pathmask, f, m);
    QCOMPARE(f, folder);
    QCOMPARE(m, maskText);
}

void tst_Engine::masks_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("maskText");
    QTest::addColumn<QStringList>("taken");
    const QStringList names{"a.txt", "Makefile", "b.cpp", "c.h", "d.obj", "e.exe", "F.TXT"};
    QTest::newRow("star-dot-star") << names << "*.*" << names;
    QTest::newRow("negate") << names << "^*.obj *.exe"
                            << QStringList{"F.TXT", "Makefile", "a.txt", "b.cpp", "c.h"};
    QTest::newRow("ignore-case") << names << "*.TXT" << QStringList{"F.TXT", "a.txt"};
    QTest::newRow("two-masks") << names << "*.cpp *.h" << QStringList{"b.cpp", "c.h"};
    QTest::newRow("no-dot-star") << names << "*" << names;
}

void tst_Engine::masks()
{
    QFETCH(QStringList, names);
    QFETCH(QString, maskText);
    QFETCH(QStringList, taken);
    QTemporaryDir tmp;
    for (const QString &n : names)
        writeFile(tmp.filePath(n), "hit\n");
    TextGrepCore engine;
    Collector c(&engine);
    QVERIFY(runScan(engine, c, tmp.path() + "/" + maskText));
    QStringList expected = taken;
    expected.sort();
    QCOMPARE(c.files(tmp.path()), expected);
    QCOMPARE(c.finishedCount, 1);
    QVERIFY(!c.aborted);
}

void tst_Engine::exclusions_data()
{
    QTest::addColumn<QStringList>("excludeFiles");
    QTest::addColumn<QStringList>("excludeDirs");
    QTest::addColumn<QStringList>("taken");
    // "bak" anywhere in the name, case-sensitive ("backup" does not hold it).
    QTest::newRow("file-bak") << QStringList{"bak", ""} << QStringList{}
                              << QStringList{"BAK.txt", "CVS/f.txt", "CVS2/f.txt", "a.txt",
                                             "backup.txt", "cvs/f.txt", "s/CVS/f.txt"};
    QTest::newRow("dir-CVS") << QStringList{} << QStringList{"CVS"}
                             << QStringList{"BAK.txt", "CVS2/f.txt", "a.txt", "backup.txt",
                                            "cvs/f.txt", "old.bak.txt", "x.bak"};
}

void tst_Engine::exclusions()
{
    QFETCH(QStringList, excludeFiles);
    QFETCH(QStringList, excludeDirs);
    QFETCH(QStringList, taken);
    QTemporaryDir tmp;
    // The temporary file of a rewrite (or one a killed run left) is never taken.
    for (const char *n : {"x.bak", "old.bak.txt", "backup.txt", "BAK.txt", "a.txt", "CVS/f.txt", "s/CVS/f.txt",
                          "cvs/f.txt", "CVS2/f.txt", ".a.txt.4999999-abcdef.torbalo-tmp"})
        writeFile(tmp.filePath(n), "hit\n");
    TextGrepCore engine;
    Collector c(&engine);
    Options o;
    o.engine.excludeFiles = excludeFiles;
    o.engine.excludeDirs = excludeDirs;
    QVERIFY(runScan(engine, c, tmp.path() + "/*.*", o));
    QCOMPARE(c.files(tmp.path()).join(","), taken.join(","));

    // Without sub-folders only the top folder's files.
    Collector top(&engine);
    o.subdir = false;
    QVERIFY(runScan(engine, top, tmp.path() + "/*.txt", o));
    QStringList expectedTop;
    for (const QString &t : taken)
        if (!t.contains('/') && t.endsWith(".txt"))
            expectedTop << t;
    QCOMPARE(top.files(tmp.path()), expectedTop);
}

void tst_Engine::listFile_data()
{
    QTest::addColumn<bool>("subdir");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QStringList>("taken");
    QTest::newRow("subdir") << true << false
                            << QStringList{"d/sub/y.txt", "d/x.txt", "first.cpp", "late.cpp",
                                           "late.txt"};
    QTest::newRow("no-subdir") << false << false << QStringList{"first.cpp", "late.cpp", "late.txt"};
    QTest::newRow("missing") << true << true << QStringList{};
}

// Plain file entries before any folder entry are taken; after one, they are
// filtered by its masks; each folder entry keeps its own masks.
void tst_Engine::listFile()
{
    QFETCH(bool, subdir);
    QFETCH(bool, missing);
    QFETCH(QStringList, taken);
    QTemporaryDir tmp;
    const QString root = tmp.path();
    for (const char *n : {"first.cpp", "d/x.txt", "d/x.cpp", "d/sub/y.txt", "e/z.cpp", "e/z.txt",
                          "late.cpp", "late.txt"})
        writeFile(tmp.filePath(n), "hit\n");
    const QString ini = root + "/list.ini";
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("files", QStringList{root + "/first.cpp", root + "/d/*.txt", root + "/e/*.cpp",
                                        root + "/late.cpp", root + "/d/*.txt", root + "/late.txt"});
    }
    TextGrepCore engine;
    Collector c(&engine);
    Options o;
    o.engine.excludeDirs = QStringList{root + "/e"};
    o.subdir = subdir;
    QVERIFY(runScan(engine, c, "@" + (missing ? root + "/none.ini" : ini), o));
    QStringList files = c.files(root);
    files.removeDuplicates();
    QCOMPARE(files.join(","), taken.join(","));
    QCOMPARE(c.finishedCount, 1);
}

void tst_Engine::columns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("column");
    QTest::newRow("start") << "abc" << "abc" << 4 << 0;
    QTest::newRow("tab") << "\tabc" << "abc" << 4 << 4;
    QTest::newRow("tab8") << "x\tabc" << "abc" << 8 << 8;
    QTest::newRow("mid-tab") << "ab\tc" << "c" << 4 << 4;
    QTest::newRow("wide") << QString::fromUtf8("全角abc") << "abc" << 4 << 4;
    QTest::newRow("halfwidth-kana") << QString::fromUtf8("ｱabc") << "abc" << 4 << 2;
    QTest::newRow("zero-tab") << "\tabc" << "abc" << 0 << 1;
}

void tst_Engine::columns()
{
    QFETCH(QString, line);
    QFETCH(QString, pattern);
    QFETCH(int, tab);
    QFETCH(int, column);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a.txt"), "\xef\xbb\xbf" + line.toUtf8() + "\n");
    TextGrepCore engine;
    Collector c(&engine);
    Options o;
    o.engine.tabColumns = tab;
    o.search = QStringList{pattern};
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt", o));
    QCOMPARE(c.hits.size(), 1);
    QCOMPARE(c.hits[0].column, column);
    QCOMPARE(c.hits[0].text, line);
}

void tst_Engine::patterns_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("search");
    QTest::addColumn<QStringList>("replace");
    QTest::addColumn<bool>("searchOnly");
    QTest::addColumn<bool>("caseflg");
    QTest::addColumn<QStringList>("expected");   // line:column:index:text
    QTest::addColumn<QVector<int>>("counts");
    QTest::newRow("two-patterns-one-line")
        << QByteArray("foo bar\nnone\n") << QStringList{"foo", "bar"} << QStringList{"", ""}
        << true << false << QStringList{"1:4:0:foo bar"} << QVector<int>{1, 1};
    QTest::newRow("three-in-line-replaced")
        << QByteArray("x x x\n") << QStringList{"x"} << QStringList{"y"} << false << false
        << QStringList{"1:0:0:x x x", "1:0:1:y y y"} << QVector<int>{1};
    QTest::newRow("dollar-captures")
        << QByteArray("abab\n") << QStringList{"(a)(b)"} << QStringList{"$2$1"} << false << false
        << QStringList{"1:0:0:abab", "1:0:1:baba"} << QVector<int>{1};
    QTest::newRow("backslash-capture")
        << QByteArray("abab\n") << QStringList{"(a)(b)"} << QStringList{"\\2\\1"} << false << false
        << QStringList{"1:0:0:abab", "1:0:1:baba"} << QVector<int>{1};
    QTest::newRow("patterns-chain-in-replace")
        << QByteArray("cat dog\n") << QStringList{"cat", "dog"} << QStringList{"dog", "cow"}
        << false << false << QStringList{"1:4:0:cat dog", "1:4:1:cow cow"} << QVector<int>{1, 1};
    QTest::newRow("empty-line-counted-not-reported")
        << QByteArray("a\n\nb") << QStringList{"^"} << QStringList{""} << true << false
        << QStringList{"1:0:0:a", "3:0:0:b"} << QVector<int>{3};
    QTest::newRow("case-sensitive")
        << QByteArray("Hit\nhit\n") << QStringList{"hit"} << QStringList{""} << true << false
        << QStringList{"2:0:0:hit"} << QVector<int>{1};
    QTest::newRow("case-insensitive")
        << QByteArray("Hit\nhit\n") << QStringList{"HIT"} << QStringList{""} << true << true
        << QStringList{"1:0:0:Hit", "2:0:0:hit"} << QVector<int>{2};
    QTest::newRow("literal-not-in-file")
        << QByteArray("nothing here\n") << QStringList{"zzz", "qqq"} << QStringList{"", ""} << true
        << false << QStringList{} << QVector<int>{0, 0};
    QTest::newRow("literal-later-pattern-earlier-line")
        << QByteArray("b\nx\na b\n") << QStringList{"a", "b"} << QStringList{"", ""} << true
        << false << QStringList{"1:0:0:b", "3:2:0:a b"} << QVector<int>{1, 2};
    QTest::newRow("literal-last-line-without-break")
        << QByteArray("x\r\ny\rzz hit") << QStringList{"hit"} << QStringList{""} << true << false
        << QStringList{"3:3:0:zz hit"} << QVector<int>{1};
    QTest::newRow("literal-on-many-lines")
        << QByteArray("hit\nhit hit\n\nno\nhit\n") << QStringList{"hit"} << QStringList{""} << true
        << false << QStringList{"1:0:0:hit", "2:0:0:hit hit", "5:0:0:hit"} << QVector<int>{3};
    QTest::newRow("literal-across-line-break-no-hit")
        << QByteArray("ab\ncd\n") << QStringList{"b\nc"} << QStringList{""} << true << false
        << QStringList{} << QVector<int>{0};
    QTest::newRow("regex-and-literal")
        << QByteArray("a1\nb\n") << QStringList{"zzz", "[0-9]"} << QStringList{"", ""} << true
        << false << QStringList{"1:1:0:a1"} << QVector<int>{0, 1};
}

void tst_Engine::patterns()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, search);
    QFETCH(QStringList, replace);
    QFETCH(bool, searchOnly);
    QFETCH(bool, caseflg);
    QFETCH(QStringList, expected);
    QFETCH(QVector<int>, counts);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a.txt"), content);
    TextGrepCore engine;
    Collector c(&engine);
    Options o;
    o.search = search;
    o.replace = replace;
    o.searchOnly = searchOnly;
    o.caseflg = caseflg;
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt", o));
    QStringList got;
    for (const auto &h : c.hits)
        got << QStringLiteral("%1:%2:%3:%4").arg(h.line).arg(h.column).arg(h.index).arg(h.text);
    QCOMPARE(got, expected);
    QCOMPARE(c.counts, counts);
    QCOMPARE(c.hitFiles.size(), expected.isEmpty() ? 0 : 1);
}

void tst_Engine::utf16Literals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");   // line:column:text
    QTextCodec *le = QTextCodec::codecForName("UTF-16LE");
    QTextCodec *be = QTextCodec::codecForName("UTF-16BE");
    const QByteArray bomLe("\xff\xfe", 2);
    const QByteArray bomBe("\xfe\xff", 2);
    const QString ja = QString::fromUtf8("日本");
    QTest::newRow("le-hit") << bomLe + le->fromUnicode("x\nAB hit\n") << QStringLiteral("AB")
                            << QStringList{"2:0:AB hit"};
    QTest::newRow("be-hit") << bomBe + be->fromUnicode("x\n" + ja + "AB\n") << QStringLiteral("AB")
                            << QStringList{"2:4:" + ja + "AB"};
    QTest::newRow("be-japanese") << bomBe + be->fromUnicode("x\n" + ja + "\n") << ja
                                 << QStringList{"2:0:" + ja};
    // The bytes of "AB" occur, but only at an odd offset: no such text.
    QTest::newRow("le-odd-offset-only") << bomLe + le->fromUnicode(QString(QChar(0x4100)) + QChar(0x4200) + QChar(0x3000) + "\n")
                                        << QStringLiteral("AB") << QStringList{};
    QTest::newRow("be-odd-offset-only") << bomBe + be->fromUnicode(QString(QChar(0x3000)) + QChar(0x4100) + QChar(0x42ff) + "\n")
                                        << QStringLiteral("AB") << QStringList{};
}

// Literals are looked for in the bytes of a UTF-16 file before it is decoded.
void tst_Engine::utf16Literals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a.txt"), bytes);
    TextGrepCore engine;
    Collector c(&engine);
    Options o;
    o.search = QStringList{pattern};
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt", o));
    QStringList got;
    for (const auto &h : c.hits)
        got << QStringLiteral("%1:%2:%3").arg(h.line).arg(h.column).arg(h.text);
    QCOMPARE(got, expected);
    QCOMPARE(c.counts, QVector<int>{int(expected.size())});
}

// Every queued file is searched once, after the walker announced it; skipped
// files are left out. Two searchers may take them in either order.
void tst_Engine::everyQueuedFileSearchedOnce()
{
    QTemporaryDir tmp;
    QRandomGenerator rng(99);
    QSet<QString> skipped;
    for (int i = 0; i < 300; ++i) {
        const QString path = tmp.filePath(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0')));
        QByteArray bytes(int(rng.bounded(0, 300000)), 'x');
        bytes += "\nhit\n";
        if (i % 37 == 5) {
            bytes += QByteArray(4, '\0');   // binary
            bytes = bytes.right(100);
            skipped << path;
        }
        writeFile(path, bytes);
    }
    TextGrepCore engine;
    Collector c(&engine);
    Options o;
    o.subdir = false;   // one walker: the report order is the queue order
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt", o));
    QStringList queued, searched;
    QSet<QString> seen;
    for (const QString &f : qAsConst(c.reports)) {
        if (seen.contains(f)) {
            searched << f;
        } else {
            seen << f;
            if (!skipped.contains(f))
                queued << f;
        }
    }
    QCOMPARE(queued.size(), 300 - skipped.size());
    std::sort(searched.begin(), searched.end());
    std::sort(queued.begin(), queued.end());
    QCOMPARE(searched, queued);
    QCOMPARE(c.srchCount, searched.size());
    QCOMPARE(c.counts, QVector<int>{int(searched.size())});
}

void tst_Engine::multiLine_data()
{
    QTest::addColumn<bool>("chkRet");
    QTest::addColumn<int>("nline");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("chkRet") << true << 3 << QList<int>{10, 11, 12};
    QTest::newRow("no-chkRet") << false << 3 << QList<int>{10, 11, 12, 13};
    QTest::newRow("past-end") << false << 10 << QList<int>{10, 11, 12, 13, 14};
    QTest::newRow("zero") << false << 0 << QList<int>{10};
}

void tst_Engine::multiLine()
{
    QFETCH(bool, chkRet);
    QFETCH(int, nline);
    QFETCH(QList<int>, lines);
    QByteArray text;
    for (int i = 1; i <= 14; ++i) {
        if (i == 10)
            text += "\tthe HIT\n";
        else if (i == 12)
            text += "  \n";
        else
            text += "line" + QByteArray::number(i) + (i == 14 ? "" : "\n");
    }
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a.txt"), text);
    TextGrepCore engine;
    Collector c(&engine);
    Options o;
    o.search = QStringList{"HIT"};
    o.chkLine = true;
    o.chkRet = chkRet;
    o.nline = nline;
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt", o));
    QList<int> got;
    for (const auto &h : c.hits) {
        // The hit line is a hit (it is counted and found again by the
        // preview); only the lines after it continue it.
        QCOMPARE(h.index, h.line == 10 ? 0 : 2);
        QCOMPARE(h.column, h.line == 10 ? 8 : 0);
        got << h.line;
    }
    QCOMPARE(got, lines);
    QCOMPARE(c.hits.first().text, QStringLiteral("\tthe HIT"));

    // Replace mode reports each hit with its replaced line, whatever the
    // multi-line options say: they showed no hit line at all.
    Collector replaced(&engine);
    o.searchOnly = false;
    o.replace = QStringList{"MISS"};
    QVERIFY(runScan(engine, replaced, tmp.path() + "/*.txt", o));
    QCOMPARE(replaced.hits.size(), 2);
    QCOMPARE(replaced.hits[0].index, 0);
    QCOMPARE(replaced.hits[0].line, 10);
    QCOMPARE(replaced.hits[1].index, 1);
    QCOMPARE(replaced.hits[1].text, QStringLiteral("\tthe MISS"));
}

void tst_Engine::lineBreaksMatchEditor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("codec");
    const QString body = QStringLiteral("one hit%1two%1%1hit three%1four hit");
    QTest::newRow("lf") << body.arg("\n") << QByteArray("UTF-8");
    QTest::newRow("crlf") << body.arg("\r\n") << QByteArray("UTF-8");
    QTest::newRow("cr") << body.arg("\r") << QByteArray("UTF-8");
    QTest::newRow("mixed") << QStringLiteral("a hit\rb\r\nhit c\n\rd\r\rhit e\n\nhit") << QByteArray("UTF-8");
    QTest::newRow("paragraph-sep") << QStringLiteral("a hit\u2029b\u2028hit c\nhit") << QByteArray("UTF-8");
    QTest::newRow("utf16-cr") << body.arg("\r") << QByteArray("UTF-16LE");
    QTest::newRow("sjis-crlf") << QString::fromUtf8("日本 hit\r\n表示\r\nhit 終わり") << QByteArray("Shift-JIS");
    QTest::newRow("trailing-break") << QStringLiteral("hit\r\n") << QByteArray("UTF-8");
}

// Regression: text-mode reading merged CR-only lines, so hit line numbers
// did not match the editor's.
void tst_Engine::lineBreaksMatchEditor()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, codec);
    QByteArray bytes;
    if (codec == "UTF-16LE")
        bytes = QByteArray("\xff\xfe") + QTextCodec::codecForName(codec)->fromUnicode(text).mid(2);
    else if (codec == "Shift-JIS")
        bytes = TextEncoding::codecForIndex(1)->fromUnicode(text);
    else
        bytes = text.toUtf8();
    if (codec == "UTF-16LE" && bytes.mid(2, 2) == "\xff\xfe")
        bytes.remove(2, 2);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a.txt"), bytes);

    const QStringList expected = documentHitLines(text);
    bool finished = false;
    const QStringList got = engineHitLines(tmp.path() + "/*.txt", finished);
    QVERIFY(finished);
    QCOMPARE(got, expected);
}

void tst_Engine::linesFromBytesSameLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray eucJa = QTextCodec::codecForName("EUC-JP")->fromUnicode(QStringLiteral("日本語 hit 表示\n終わり\n"));
    const QByteArray sjisJa = TextEncoding::codecForIndex(1)->fromUnicode(QStringLiteral("日本語 hit 表示\r\n終わり\r\n"));
    QTest::newRow("lf-tail") << QByteArray("one hit\ntwo\n\xe6\x97\xa5\xe6\x9c\xac\nthree\n");
    QTest::newRow("crlf-tail") << QByteArray("hit\r\nrest\r\nmore");
    QTest::newRow("cr-only") << QByteArray("a\rhit b\rc hit\rd\r");
    QTest::newRow("hit-last-line") << QByteArray("hit\nno\nhit hit");
    QTest::newRow("utf8-cut-sequence") << QByteArray("\xe6\x97\xa5 hit \xe3\x81\nhit\xe3\n\xe6\x97 tail\n");
    QTest::newRow("utf8-separators") << QByteArray("hit\xe2\x80\xa9more hit\xe2\x80\xa8x\nend\n");
    QTest::newRow("sjis-lead-before-lf") << sjisJa + QByteArray("hit \x82\nnext \x82\xa0 hit\x81\r\ntail\r\n");
    QTest::newRow("euc-shift-before-lf") << eucJa + QByteArray("hit \x8e\nnext \xa4\xa2 hit\x8f\ntail\n") + eucJa;
    // "\x82\x68" is one Shift-JIS character whose second byte is "h".
    QTest::newRow("sjis-trail-byte") << sjisJa + QByteArray("\x82\x68it no\r\nreal hit\r\n");
    QTest::newRow("utf8-bom-start") << QByteArray("\xef\xbb\xbfhit first\nx\nhit\n");
    QTest::newRow("utf8-bom-mid-line") << QByteArray("a\n\xef\xbb\xbfhit\n\xe6\x97\xa5\n");
    QTest::newRow("utf8-cut-at-end") << QByteArray("a\n\xef\xbb\xbfhit \xe3");
    QTest::newRow("sjis-cut-at-end") << sjisJa + QByteArray("hit \x82");
    QTest::newRow("euc-cut-at-end") << eucJa + QByteArray("hit \xa4");
    QTest::newRow("utf8-fdd0") << QByteArray("x\xef\xb7\x90hit\nhit\n");
    QByteArray breaks;   // every kind of break, across the 16-byte steps of the counting
    for (int i = 0; i < 40; ++i)
        breaks += QByteArray(i % 17, 'a') + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
    QTest::newRow("many-breaks") << breaks.repeated(20) + "hit\r\r\n" + breaks + "b hit\n";
    // ASCII hit lines are widened into one reused buffer: lengths around
    // its 16-byte steps, a long line the relay keeps, then shorter ones,
    // and non-ASCII lines between them.
    QByteArray ascii;
    for (int n : {0, 1, 12, 13, 14, 15, 16, 28, 29, 30, 45})
        ascii += "hit" + QByteArray(n, 'x') + "\n";
    QTest::newRow("ascii-reused") << ascii + "hit" + QByteArray(6000, 'y') + "\nhit\n\xe6\x97\xa5 hit\nhit z\n"
                                        + ascii + "hit\t\x7f\x01 ctl\r\n";
    QTest::newRow("sjis-ascii-reused") << sjisJa + ascii + "hit" + QByteArray(6000, 'y') + "\r\n" + sjisJa + ascii;
    QTest::newRow("blank-lines") << QByteArray(5000, '\n') + QByteArray("\r\n").repeated(3000)
                                        + QByteArray(4000, '\r') + "hit\n";
}

// Lines are found, counted and decoded from the file's bytes where the
// literal occurs; the lines and their text must be those of the whole file
// decoded, broken into lines as the editor does, also where a broken
// sequence stands right before a break.
void tst_Engine::linesFromBytesSameLines()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a.txt"), bytes);
    int lineBreak = 0;
    bool bom = false;
    const int encoding = detectTextEncoding(bytes.constData(), uint32_t(bytes.size()), lineBreak, bom);
    const QStringList expected = documentHitLines(TextEncoding::codecForIndex(encoding)->toUnicode(bytes));
    QVERIFY(!expected.isEmpty());
    bool finished = false;
    const QStringList got = engineHitLines(tmp.path() + "/*.txt", finished);
    QVERIFY(finished);
    QCOMPARE(got, expected);
}

void tst_Engine::progressSignals()
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a.txt"), "hit\n");
    writeFile(tmp.filePath("b.txt"), "miss\n");
    writeFile(tmp.filePath("c.bin"), "hit\n");
    writeFile(tmp.filePath("e.txt"), QByteArray("hit\0\0\0\0\n", 8));
    writeFile(tmp.filePath("s/d.txt"), "hit\n");
    TextGrepCore engine;
    Collector c(&engine);
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt"));
    // top: . .. a b c e s (7); s: . .. d (3)
    QCOMPARE(c.allCount, 10);
    QCOMPARE(c.fileCount, 10);
    // The binary file is queued but never searched.
    QCOMPARE(c.loadCount, 4);
    QCOMPARE(c.srchCount, 3);
    QCOMPARE(c.files(tmp.path()), (QStringList{"a.txt", "s/d.txt"}));
    // The same engine runs again with fresh counters.
    Collector again(&engine);
    QVERIFY(runScan(engine, again, tmp.path() + "/*.txt"));
    QCOMPARE(again.counts, QVector<int>{2});
    QCOMPARE(again.finishedCount, 1);
}

// The searcher announces files in runs; each file's progressSrchCount and
// progressFileReport must still come before its hits, and all before finished.
void tst_Engine::searchProgressBeforeHits()
{
    QTemporaryDir tmp;
    for (int i = 0; i < 200; ++i) {
        const QByteArray text = i % 7 == 3 ? "a\nhit\n" : "miss\n";
        writeFile(tmp.filePath(QStringLiteral("d%1/f%2.txt").arg(i % 5).arg(i)), text);
    }
    TextGrepCore engine;
    QStringList log;
    connect(&engine, &TextGrepCore::progressSrchCount, this, [&] { log << QStringLiteral("S"); });
    connect(&engine, &TextGrepCore::progressFileReport, this, [&](const QString &f) { log << "R" + f; });
    connect(&engine, &TextGrepCore::foundAtFile, this, [&](const QString &f) { log << "F" + f; });
    connect(&engine, &TextGrepCore::foundAt, this,
            [&](int, const QString &f, int line) { log << QStringLiteral("L%1:").arg(line) + f; });
    Collector c(&engine);
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt"));
    QStringList searched;   // a path's second report is the searcher's
    QSet<QString> queued;
    int srch = 0;
    int hitLines = 0;
    for (const QString &e : qAsConst(log)) {
        if (e == QLatin1String("S")) {
            ++srch;
        } else if (e.startsWith(QLatin1Char('R'))) {
            const QString f = e.mid(1);
            if (queued.contains(f))
                searched << f;
            queued << f;
        } else if (e.startsWith(QLatin1Char('F'))) {
            QVERIFY(!searched.isEmpty());
            QCOMPARE(searched.last(), e.mid(1));
            QCOMPARE(srch, searched.size());
        } else {
            QCOMPARE(QStringLiteral("L2:") + searched.last(), e);
            ++hitLines;
        }
    }
    QCOMPARE(queued.size(), 200);
    QCOMPARE(searched.size(), 200);
    QCOMPARE(srch, 200);
    QCOMPARE(hitLines, 29);
    QCOMPARE(c.hitFiles.size(), 29);
}

void tst_Engine::abortEndsOnce()
{
    QTemporaryDir tmp;
    QByteArray big;
    for (int i = 0; i < 3000; ++i)
        big += "some hit text on a line " + QByteArray::number(i) + "\n";
    for (int d = 0; d < 10; ++d)
        for (int f = 0; f < 40; ++f)
            writeFile(tmp.filePath(QStringLiteral("d%1/f%2.txt").arg(d).arg(f)), big);

    // Abort after the first hit arrived.
    {
        TextGrepCore engine;
        Collector c(&engine);
        connect(&c, &Collector::hitArrived, &engine, &TextGrepCore::abort);
        engine.scan(toRequest(tmp.path() + "/*.txt", Options{{"hit"}}));
        QVERIFY(QTest::qWaitFor([&] { return c.finishedCount > 0; }, kTimeout));
        engine.abort();   // a second abort has no further effect
        QTest::qWait(100);
        QCOMPARE(c.finishedCount, 1);
        QVERIFY(c.aborted);
        QVERIFY(c.counts.value(0) < 3000 * 400);
    }
    // Abort at once, before any stage ran; then the engine is reused.
    {
        TextGrepCore engine;
        Collector c(&engine);
        engine.scan(toRequest(tmp.path() + "/*.txt", Options{{"hit"}}));
        engine.abort();
        QVERIFY(QTest::qWaitFor([&] { return c.finishedCount > 0; }, kTimeout));
        QTest::qWait(50);
        QCOMPARE(c.finishedCount, 1);
        QVERIFY(c.aborted);
        Collector next(&engine);
        QVERIFY(runScan(engine, next, tmp.path() + "/d0/f0.txt"));
        QCOMPARE(next.counts, QVector<int>{3000});
        QVERIFY(!next.aborted);
    }
    // abortBlocking returns with the pool idle; destroying a running engine does not hang.
    {
        TextGrepCore engine;
        Collector c(&engine);
        engine.scan(toRequest(tmp.path() + "/*.txt", Options{{"hit"}}));
        QTest::qWait(20);
        engine.abortBlocking();
        QVERIFY(QTest::qWaitFor([&] { return c.finishedCount > 0; }, kTimeout));
        QCOMPARE(c.finishedCount, 1);
        engine.scan(toRequest(tmp.path() + "/*.txt", Options{{"hit"}}));
    }
}

void tst_Engine::badInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("hits");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("binary") << QByteArray("hit\0\0\0\0hit\n", 12) << 0;
    QTest::newRow("three-zeros") << QByteArray("hit\0\0\0 ok\nhit\n", 14) << 2;
    // Only the sample (codechksize bytes) is looked at for zeros.
    QTest::newRow("zeros-after-sample") << QByteArray("hit\n" + QByteArray(8192, 'a') + QByteArray(4, '\0') + "\nhit\n") << 2;
    // Regression: one stray zero byte made ASCII text UTF-16LE, and its hits vanished.
    QTest::newRow("stray-zero") << QByteArray("hit\0nul\nhit two\n", 16) << 2;
    // Regression: UTF-32 text with a character such as U+3000 after an ASCII
    // one holds four zero bytes and was never searched.
    QTest::newRow("utf32-bom") << QByteArray("\xff\xfe\0\0h\0\0\0i\0\0\0t\0\0\0\0\x30\0\0\n\0\0\0", 28) << 1;
    QTest::newRow("bad-utf8") << QByteArray("hit \xff\xfe\xc3\n\xe3\x81 hit\n\xed\xa0\x80hit") << 3;
    QTest::newRow("bad-sjis") << QByteArray("hit \x81\n\x82\xa0\xff hit\r\n\x81") << 2;
    QTest::newRow("bad-utf16") << QByteArray("\xff\xfeh\0i\0t\0\n\0\x00\xd8h\0i\0t\0", 20) << 2;
    QTest::newRow("bad-eucjp") << QByteArray("hit \xa4\n\x8e\xff hit\n\xa4\xa2\xa4\xa4\xa4\xa6\xa4\xa8\xa4\xaa\xa1\xa2 hit") << 3;
    QTest::newRow("bad-iso2022") << QByteArray("hit \x1b$B\x30\n hit \x1b(B\n\x1b$ hit") << 2;
}

void tst_Engine::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(int, hits);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a.txt"), content);
    TextGrepCore engine;
    Collector c(&engine);
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt"));
    QCOMPARE(c.finishedCount, 1);
    QVERIFY(!c.aborted);
    QCOMPARE(c.hits.size(), hits);
}

void tst_Engine::sizeLimit_data()
{
    QTest::addColumn<int>("extra");
    QTest::addColumn<int>("hits");
    QTest::newRow("exactly") << 0 << 1;
    QTest::newRow("one-more") << 1 << 0;
}

void tst_Engine::sizeLimit()
{
    QFETCH(int, extra);
    QFETCH(int, hits);
    QTemporaryDir tmp;
    QByteArray bytes("hit\n");
    bytes += QByteArray(1048576 - bytes.size() + extra, 'x');
    writeFile(tmp.filePath("a.txt"), bytes);
    TextGrepCore engine;
    Collector c(&engine);
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt"));
    QCOMPARE(c.hits.size(), hits);
}

// Links to folders are never followed, so a cycle cannot hang the walk; a
// FIFO, a dangling link and unreadable entries are skipped.
void tst_Engine::symlinkCycle()
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    writeFile(root + "/a/x.txt", "hit\n");
    writeFile(root + "/b/y.txt", "hit\n");
    QVERIFY(QFile::link(root + "/a", root + "/a/loop"));
    QVERIFY(QFile::link(root + "/a", root + "/b/toA"));
    QVERIFY(QFile::link(root + "/a/x.txt", root + "/b/xlink.txt"));
    QVERIFY(QFile::link(root + "/gone", root + "/b/dangling.txt"));
    QCOMPARE(::mkfifo(QFile::encodeName(root + "/b/fifo.txt").constData(), 0600), 0);
    writeFile(root + "/locked/z.txt", "hit\n");
    writeFile(root + "/c/secret.txt", "hit\n");
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0);
    ::chmod(QFile::encodeName(root + "/c/secret.txt").constData(), 0);

    TextGrepCore engine;
    Collector c(&engine);
    QVERIFY(runScan(engine, c, root + "/*.txt"));
    QStringList expected{"a/x.txt", "b/xlink.txt", "b/y.txt"};
    if (isRoot())   // permissions do not stop root
        expected << "c/secret.txt" << "locked/z.txt";
    expected.sort();
    QCOMPARE(c.files(root), expected);
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0700);

    // A folder that does not exist has no entries.
    Collector none(&engine);
    QVERIFY(runScan(engine, none, root + "/nothere/*.txt"));
    QCOMPARE(none.hits.size(), 0);
    QCOMPARE(none.finishedCount, 1);
}

// A pattern that backtracks without end on one line (minutes under the old
// matcher) gives that line up: it is named, every other line is searched.
// A pattern that would take minutes on a long line gives that line up, names
// it, and the search goes on: by its step limit, or for an expression only
// QRegExp reads, by the time its match may take.
void tst_Engine::runawayPatternIsNamedNotHeld_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("runaway");
    QTest::addColumn<int>("runaways");
    QTest::addColumn<QByteArray>("aLine");
    QTest::addColumn<QByteArray>("bLine");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("bounded") << QStringLiteral("(a*)*[bc]") << QByteArray(100000, 'a') << 1 << QByteArray("aab")
                             << QByteArray("xab") << QStringList{"a.txt:2:0:0:aab", "b.txt:1:1:0:xab"};
    QTest::newRow("qregexp-only") << QStringLiteral("(a*)*[\\W]c") << QByteArray(20000, 'a') + "c" << 1
                                  << QByteArray("aa !c") << QByteArray("x !c")
                                  << QStringList{"a.txt:2:3:0:aa !c", "b.txt:1:2:0:x !c"};
    // Matches given up still run: a thread per line would take every processor.
    QTest::newRow("qregexp-only, many lines") << QStringLiteral("(a*)*[\\W]c") << QByteArray(20000, 'a') + "c" << 6
                                              << QByteArray("aa !c") << QByteArray("x !c")
                                              << QStringList{"a.txt:7:3:0:aa !c", "b.txt:1:2:0:x !c"};
}

void tst_Engine::runawayPatternIsNamedNotHeld()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, runaway);
    QFETCH(int, runaways);
    QFETCH(QByteArray, aLine);
    QFETCH(QByteArray, bLine);
    QFETCH(QStringList, expected);
    if (QByteArray(QTest::currentDataTag()).startsWith("qregexp-only"))
        QVERIFY(!BoundedRegex(pattern, false).isUsable());   // else the row tests nothing new
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a.txt"), (runaway + "\n").repeated(runaways) + aLine + "\n");
    writeFile(tmp.filePath("b.txt"), bLine + "\n");
    TextGrepCore engine;
    Collector c(&engine);
    QStringList skipped;
    connect(&engine, &TextGrepCore::fileSkipped, &c, [&](const QString &path, int reason) {
        skipped << QStringLiteral("%1 %2").arg(QDir(tmp.path()).relativeFilePath(path)).arg(reason);
    });
    Options o;
    o.search = QStringList{pattern};
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt", o));
    QStringList lines = c.lines(tmp.path());
    lines.sort();
    QCOMPARE(lines, expected);
    QStringList expectedSkipped;
    for (int i = 1; i <= runaways; ++i)
        expectedSkipped << QStringLiteral("a.txt:%1 %2").arg(i).arg(int(SkipReason::TooComplex));
    QCOMPARE(skipped, expectedSkipped);
    QVERIFY(LineMatcher::guardedMatchesRunning() <= 2);
    // The given-up match runs on (seconds): the test process must not end under it.
    QTRY_COMPARE_WITH_TIMEOUT(LineMatcher::guardedMatchesRunning(), 0, 300000);
}

// QRegExp alone reads this expression, and takes seconds on a line of a
// thousand characters: a file of such lines took that long per line. Once a
// line has been slow, the pattern's further lines are matched where they
// can be given up; much shorter lines still find their hits.
void tst_Engine::slowPatternGuardedOnShortLines()
{
    const QString pattern = QStringLiteral("(a*a*a*a*a*a*a*a*a*a*a*a*)*(?=\\b[bc])");
    QVERIFY(!BoundedRegex(pattern, false).isUsable());
    SearchRequest request;
    request.searchlist = QStringList{pattern};
    request.replacelist = QStringList{QString()};
    request.search = true;
    LineMatcher matcher(request);
    int pos = -1;
    QString replaced;
    QVERIFY(!matcher.match(QString(300, QLatin1Char('a')), pos, replaced));   // slow, but matched through
    QVERIFY(!matcher.lineTooComplex());
    // Two given up: while they run on, lines as long are given up at once.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!matcher.match(QString(LineMatcher::GuardedChars - 1, QLatin1Char('a')), pos, replaced));
        QVERIFY(matcher.lineTooComplex());
    }
    const QString shortHit = QStringLiteral("aa b");
    QVERIFY(matcher.match(shortHit, pos, replaced));
    QVERIFY(!matcher.lineTooComplex());
    QCOMPARE(pos, QRegExp(pattern).indexIn(shortHit));
    QCOMPARE(matcher.hitCounts(), QVector<int>{1});
    // The given-up match runs on: the test process must not end under it.
    QTRY_COMPARE_WITH_TIMEOUT(LineMatcher::guardedMatchesRunning(), 0, 300000);
}

void tst_Engine::vanishingFolders()
{
    QTemporaryDir tmp;
    for (int d = 0; d < 30; ++d)
        for (int f = 0; f < 20; ++f)
            writeFile(tmp.filePath(QStringLiteral("d%1/e%2/f.txt").arg(d).arg(f)), "hit\n");
    for (int round = 0; round < 3; ++round) {
        TextGrepCore engine;
        Collector c(&engine);
        engine.scan(toRequest(tmp.path() + "/*.txt", Options{{"hit"}}));
        for (int d = 29 - round; d >= 0; d -= 3)
            QDir(tmp.filePath(QStringLiteral("d%1").arg(d))).removeRecursively();
        QVERIFY(QTest::qWaitFor([&] { return c.finishedCount > 0; }, kTimeout));
        QVERIFY(!c.aborted);
        QCOMPARE(c.finishedCount, 1);
    }
}

namespace {

// Single-threaded reference: every file under root taken by "*.txt", decoded
// like the engine and split into lines the way the editor does.
QSet<QString> referenceWalk(const QString &root, const QRegExp &pattern)
{
    QSet<QString> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir dir(root);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(".txt", Qt::CaseInsensitive))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        if (bytes.left(8192).contains(QByteArray(4, '\0')))
            continue;   // binary
        const TextEncoding::Detection found =
            TextEncoding::detectTextEncoding(bytes.constData(), uint32_t(qMin(bytes.size(), 8192)));
        QTextDocument doc;
        doc.setPlainText(TextEncoding::codecFor(found.encoding)->toUnicode(bytes));
        int k = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            ++k;
            QRegExp rx = pattern;
            const QString text = b.text();
            const int pos = rx.indexIn(text);
            if (pos >= 0 && !text.isEmpty())
                out.insert(QStringLiteral("%1:%2:%3:0:%4").arg(dir.relativeFilePath(path)).arg(k)
                               .arg(LineMatcher::displayColumn(text, pos, 4)).arg(text));
        }
    }
    return out;
}

} // namespace

void tst_Engine::stressAgainstReference()
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    QRandomGenerator rng(4711);
    const char *const breaks[] = {"\n", "\r\n", "\r"};
    const QStringList words{"alpha", "beta", QString::fromUtf8("日本語"), QString::fromUtf8("検索"),
                            "needle", "gamma", "\t", "delta", "NeEdLe", "pm_resume(",
                            QString::fromUtf8("\u212Aelvin kelvin")};
    int files = 0;
    for (int a = 0; a < 12; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int f = 0; f < 25; ++f, ++files) {
                QString text;
                const QString br = QString::fromLatin1(breaks[rng.bounded(3)]);
                const int lines = int(rng.bounded(1, 30));
                for (int l = 0; l < lines; ++l) {
                    for (int w = int(rng.bounded(0, 6)); w > 0; --w)
                        text += words[int(rng.bounded(words.size()))] + " ";
                    text += br;
                }
                QByteArray bytes;
                switch (rng.bounded(4)) {
                case 0: bytes = text.toUtf8(); break;
                case 1: bytes = TextEncoding::codecForIndex(1)->fromUnicode(text); break;
                case 2: bytes = TextEncoding::codecForIndex(2)->fromUnicode(text); break;
                default: bytes = QByteArray("\xff\xfe") + QTextCodec::codecForName("UTF-16LE")->fromUnicode(text); break;
                }
                const QString ext = f % 5 == 0 ? QStringLiteral(".dat") : QStringLiteral(".txt");
                writeFile(QStringLiteral("%1/a%2/b%3/f%4%5").arg(root).arg(a).arg(b).arg(f).arg(ext), bytes);
            }
        }
    }
    // Literals, literals taken from regular expressions (also caseless, also
    // with a letter whose other case is not ASCII: KELVIN SIGN) and patterns
    // without any literal: the same lines as decoding every file whole.
    const struct {
        const char *pattern;
        bool caseflg;
    } searches[] = {
        {"needle", false}, {"検索", false}, {"日本語 [a-z]+a ", false}, {"needle", true},
        {"pm_(resume|suspend)[a-z_]*\\(", true}, {"ne+dle", false}, {"kelvin", true},
        {"al?pha|gamma", false}, {"[a-d]e[l-t]ta", true}, {"\\bbeta\\b", true},
    };
    for (const auto &search : searches) {
        const QString pattern = QString::fromUtf8(search.pattern);
        const QSet<QString> expected = referenceWalk(
            root, QRegExp(pattern, search.caseflg ? Qt::CaseInsensitive : Qt::CaseSensitive));
        QVERIFY2(!expected.isEmpty(), search.pattern);
        for (int run = 0; run < 3; ++run) {
            TextGrepCore engine;
            Collector c(&engine);
            Options o;
            o.search = QStringList{pattern};
            o.caseflg = search.caseflg;
            QVERIFY(runScan(engine, c, root + "/*.txt", o));
            QCOMPARE(c.finishedCount, 1);
            const QStringList got = c.lines(root);
            QCOMPARE(got.size(), expected.size());   // nothing reported twice
            QCOMPARE(QSet<QString>(got.begin(), got.end()), expected);
            QCOMPARE(c.counts.value(0), expected.size());
        }
    }
    // Random aborts always end with finished(true) exactly once.
    const int needles = referenceWalk(root, QRegExp("needle")).size();
    for (int run = 0; run < 15; ++run) {
        TextGrepCore engine;
        Collector c(&engine);
        engine.scan(toRequest(root + "/*.txt", Options{{"needle"}}));
        QTest::qWait(int(rng.bounded(0, 40)));
        engine.abort();
        QVERIFY(QTest::qWaitFor([&] { return c.finishedCount > 0; }, kTimeout));
        QTest::qWait(5);
        QCOMPARE(c.finishedCount, 1);
        if (!c.aborted)   // the run may have ended before the abort
            QCOMPARE(c.lines(root).size(), needles);
    }
    QVERIFY(files >= 3000);
}

// The byte search against a plain one: every place of the needle in short
// and long haystacks (the vector loops and the bytes after them), either case,
// with both scans the processor may use.
void tst_Engine::needleFindsFirstPlace_data()
{
    QTest::addColumn<bool>("sse2Only");
    QTest::newRow("widest") << false;
    QTest::newRow("sse2") << true;
}

void tst_Engine::needleFindsFirstPlace()
{
    QFETCH(bool, sse2Only);
    Needle::limitToSse2(sse2Only);
    // Back to the widest scan even when a comparison below fails.
    const auto restore = qScopeGuard([] { Needle::limitToSse2(false); });
    QRandomGenerator rng(99);
    const QByteArray alphabet("PM_RESUMEpm_resume x\n");
    auto plainFind = [](const QByteArray &hay, const QByteArray &needle, bool caseless) {
        for (int i = 0; i + needle.size() <= hay.size(); ++i) {
            const QByteArray at = hay.mid(i, needle.size());
            if (caseless ? at.toLower() == needle.toLower() : at == needle)
                return i;
        }
        return -1;
    };
    for (const QByteArray &needle : {QByteArray("PM_RESUME"), QByteArray("_R"), QByteArray("x")}) {
        for (bool caseless : {false, true}) {
            const Needle n(needle, caseless);
            for (int size : {0, 5, 15, 31, 32, 33, 47, 64, 95, 200, 1000}) {
                for (int round = 0; round < 20; ++round) {
                    QByteArray hay(size, ' ');
                    for (char &c : hay)
                        c = alphabet.at(int(rng.bounded(alphabet.size())));
                    if (size >= needle.size() && round % 2)
                        hay.replace(int(rng.bounded(size - needle.size() + 1)), needle.size(),
                                    caseless ? needle.toLower() : needle);
                    const char *got = n.find(hay.constData(), hay.constData() + hay.size());
                    const int expected = plainFind(hay, needle, caseless);
                    QCOMPARE(got ? int(got - hay.constData()) : -1, expected);
                }
            }
        }
    }
}

void tst_Engine::requiredLiteral_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseless");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "PM_RESUME" << false << "PM_RESUME";
    QTest::newRow("group-after") << "pm_(resume|suspend)[a-z_]*\\(" << true << "pm_";
    QTest::newRow("star-drops-atom") << "abcd*" << false << "abc";
    QTest::newRow("question-drops-atom") << "xy?z" << false << "x";
    QTest::newRow("plus-keeps-atom") << "ab+cd" << false << "ab";
    QTest::newRow("brace-drops-atom") << "abc{2}de" << false << "ab";
    QTest::newRow("alternation") << "foo|bar" << false << "";
    QTest::newRow("escaped-dot") << "a\\.b" << false << "a.b";
    QTest::newRow("class-splits") << "ab[0-9]cde" << false << "cde";
    QTest::newRow("class-with-bracket") << "x[]a]yz" << false << "yz";
    QTest::newRow("hex-escape-digits") << "\\x0041bcd" << false << "bcd";
    QTest::newRow("word-wrapped") << "\\bfoo\\b" << false << "foo";
    QTest::newRow("anchors") << "^abc$" << false << "abc";
    QTest::newRow("dot") << "ab.cde" << false << "cde";
    QTest::newRow("kelvin-letter") << "kelvin" << true << "elv";   // i has U+0130
    QTest::newRow("dotted-i") << "bilbo" << true << "lbo";
    QTest::newRow("non-ascii-caseless") << "caf\u00e9s" << true << "caf";
    QTest::newRow("non-ascii-exact") << "caf\u00e9s" << false << "caf\u00e9s";
    QTest::newRow("unbalanced") << "ab(c" << false << "";
    QTest::newRow("lookahead") << "abc(?=x)" << false << "abc";
    QTest::newRow("empty") << "" << false << "";
}

void tst_Engine::requiredLiteral()
{
    QFETCH(QString, pattern);
    QFETCH(bool, caseless);
    QFETCH(QString, literal);
    QCOMPARE(LineMatcher::requiredLiteral(pattern, caseless), literal);
}

// Alternatives are screened for by one literal each, when each has one.
void tst_Engine::requiredLiterals_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("literals");
    QTest::newRow("single") << "PM_RESUME" << QStringList{"PM_RESUME"};
    QTest::newRow("alternation") << "error|warning|fail" << QStringList{"error", "warning", "fail"};
    QTest::newRow("word-wrapped") << "\\b(?:foo|bar)\\b" << QStringList{"foo", "bar"};
    QTest::newRow("anchored group") << "^(foo|ba+r)$" << QStringList{"foo", "ba"};
    QTest::newRow("branch without literal") << "foo|[0-9]+" << QStringList{};
    QTest::newRow("empty branch") << "foo|" << QStringList{};
    QTest::newRow("quantified group") << "(foo|bar)*" << QStringList{};
    QTest::newRow("group and more") << "(foo|bar)x|y" << QStringList{"x", "y"};
    QTest::newRow("bar in a class") << "[|]x|y" << QStringList{"x", "y"};
    QTest::newRow("escaped bar") << "a\\|b" << QStringList{"a|b"};
    QTest::newRow("lookahead group") << "(?=foo|bar)" << QStringList{};
    QTest::newRow("duplicates") << "foo|foo" << QStringList{"foo"};
}

void tst_Engine::requiredLiterals()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, literals);
    QCOMPARE(LineMatcher::requiredLiterals(pattern, false), literals);
}

// A file of 2^31 bytes or more, with the size limit raised, aborted the
// process: its size was cut to an int for the read buffer.
void tst_Engine::hugeFileSkipped()
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath("small.txt"), "hit\n");
    QFile huge(tmp.filePath("huge.txt"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    huge.write("hit\nhit\n");
    if (!huge.resize(2147483700LL))
        QSKIP("no sparse file here");
    huge.close();
    TextGrepCore engine;
    Collector c(&engine);
    Options o;
    o.engine.sizeLimitBytes = 5000LL * 1048576;
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt", o));
    QCOMPARE(c.hitFiles, QStringList{tmp.filePath("small.txt")});
    QVERIFY(!c.aborted);
}

namespace {

// A file of size bytes of filler lines with text at offset at (-1: none).
QByteArray largeFile(qint64 size, qint64 at, const QByteArray &text)
{
    QByteArray line("filler text of a line\n");
    QByteArray bytes;
    bytes.reserve(int(size + line.size()));
    while (bytes.size() < size)
        bytes += line;
    bytes.truncate(int(size));
    if (at >= 0)
        bytes.replace(int(at), text.size(), text);
    return bytes;
}

} // namespace

// A large file is first looked at piece by piece and only read whole when a
// literal may be in it: one across two pieces, at the very end, or in a file
// whose encoding the bytes alone cannot tell is still found, and a file
// without a hit is still announced as searched.
void tst_Engine::largeFilesInPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseless");
    QTest::addColumn<int>("hitLine");   // 0: no hit
    const qint64 piece = FileLoader::PieceBytes;
    const qint64 size = 3 * piece;   // larger than a whole read
    const qint64 carry = 5;          // "needle" can start this far before a piece's end
    const int lineBytes = 22;
    auto lineOf = [&](qint64 at) { return int(at / lineBytes) + 1; };
    for (qint64 at : {piece - 3, 2 * piece - carry - 3, size - 6}) {
        QTest::newRow(qPrintable(QStringLiteral("utf8-at-%1").arg(at)))
            << largeFile(size, at, "needle") << "needle" << false << lineOf(at);
    }
    QTest::newRow("none") << largeFile(size, -1, "") << "needle" << false << 0;
    QTest::newRow("caseless-regex") << largeFile(size, piece - 2, "NeEdLe") << "ne+dle" << true << lineOf(piece - 2);
    QTextCodec *sjis = TextEncoding::codecForIndex(1);
    QByteArray japanese = largeFile(size, piece - 1, sjis->fromUnicode(QString::fromUtf8("検索")));
    japanese.replace(0, 6, sjis->fromUnicode(QString::fromUtf8("日本語")));   // a sample that tells Shift-JIS
    QTest::newRow("shift-jis") << japanese << QString::fromUtf8("検索") << false << lineOf(piece - 1);
    QByteArray utf16("\xff\xfe");
    utf16 += QTextCodec::codecForName("UTF-16LE")->fromUnicode(QString::fromLatin1(largeFile(size / 2, piece / 2, "needle")));
    QTest::newRow("utf16le") << utf16 << "needle" << false << lineOf(piece / 2);
    QByteArray jis = largeFile(size, piece, "\x1b$B8!:w\x1b(B");
    jis.replace(0, 6, "\x1b$B\x1b(B");   // an escape in the sample
    QTest::newRow("iso-2022-jp") << jis << QString::fromUtf8("検索") << false << lineOf(piece);
}

void tst_Engine::largeFilesInPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, pattern);
    QFETCH(bool, caseless);
    QFETCH(int, hitLine);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("big.txt"), bytes);
    // A large file is opened by the loader and handed on, or taken by a
    // searcher straight from the walk; alone or among many, both must give
    // the same.
    for (int copies : {1, 24}) {
        for (int i = 1; i < copies; ++i)
            QFile::copy(tmp.filePath("big.txt"), tmp.filePath(QStringLiteral("big%1.txt").arg(i)));
        TextGrepCore engine;
        Collector c(&engine);
        Options o;
        o.search = QStringList{pattern};
        o.caseflg = caseless;
        o.engine.sizeLimitBytes = 64 * 1048576;
        QVERIFY(runScan(engine, c, tmp.path() + "/*.txt", o));
        QCOMPARE(c.srchCount, copies);
        QCOMPARE(c.hits.size(), hitLine ? copies : 0);
        for (const auto &h : c.hits)
            QCOMPARE(h.line, hitLine);
    }
}

namespace {

// Every reported line of a whole-file search, for comparison.
class LineSink : public HitSink
{
public:
    QStringList lines;
    bool searchAborted() const override { return false; }
    void fileHit(const QString &) override {}
    void lineReported(ReportKind kind, const QString &, int lineno, int column, const QString &text) override
    {
        lines << QStringLiteral("%1:%2:%3:%4").arg(lineno).arg(column).arg(int(kind)).arg(text);
    }
    void lineTooComplex(const QString &, int) override {}
};

} // namespace

// A large file searched in pieces gives the lines a search of the whole text
// gives: lines across pieces, a line longer than a piece, CR LF and CR-only
// breaks, a U+FEFF that starts a piece, line separators, wide encodings,
// and a rare literal, whose pieces without it are only counted.
// Several such files at once keep each file's lines together and in order.
void tst_Engine::piecesMatchWholeFile_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("rare");
    using TextEncoding::Encoding;
    const struct { const char *name; Encoding encoding; } encodings[] = {
        {"utf8", Encoding::Utf8},       {"sjis", Encoding::ShiftJis},  {"eucjp", Encoding::EucJp},
        {"utf16le", Encoding::Utf16Le}, {"utf16be", Encoding::Utf16Be}, {"utf32le", Encoding::Utf32Le},
    };
    for (const auto &e : encodings) {
        QTest::newRow(qPrintable(QStringLiteral("%1-literal").arg(e.name))) << int(e.encoding) << "hit" << false << false;
        QTest::newRow(qPrintable(QStringLiteral("%1-regex").arg(e.name))) << int(e.encoding) << "h.t|検." << false << false;
    }
    QTest::newRow("utf8-replace") << int(Encoding::Utf8) << "hit" << true << false;
    QTest::newRow("utf8-rare") << int(Encoding::Utf8) << "needle" << false << true;
    QTest::newRow("sjis-rare") << int(Encoding::ShiftJis) << "needle" << false << true;
}

void tst_Engine::piecesMatchWholeFile()
{
    QFETCH(int, encoding);
    QFETCH(QString, pattern);
    QFETCH(bool, replace);
    QFETCH(bool, rare);
    const auto enc = TextEncoding::Encoding(encoding);
    const bool utf8 = enc == TextEncoding::Encoding::Utf8;
    QRandomGenerator rng(encoding * 7 + 1);
    const QStringList words{"hit", "hat", "検索", "filler", "text", "ｶﾅ", "~"};
    const QString breaks[] = {"\n", "\r\n", "\r"};
    QString text;
    bool middleNeedle = false;
    while (text.size() < int(FileLoader::PieceBytes) * 5 / 2) {
        QString line;
        if (rng.bounded(40) == 0)
            line += QChar(0xFEFF);
        // With a rare literal, lines are short and separators frequent, so
        // that every piece without the literal holds some.
        const int n = !rare && rng.bounded(200) == 0 ? int(FileLoader::PieceBytes) / 2 + 100 : int(rng.bounded(12));
        for (int i = 0; i < n; ++i)
            line += words.at(int(rng.bounded(words.size()))) + QLatin1Char(' ');
        if (utf8 && rng.bounded(rare ? 30 : 300) == 0)
            line += QChar(0x2029);
        text += line + breaks[rng.bounded(3)];
        if (rare && !middleNeedle && text.size() > int(FileLoader::PieceBytes)) {
            text += QStringLiteral("a needle\n");
            middleNeedle = true;
        }
    }
    if (rare)
        text += QStringLiteral("the last needle");
    QTextCodec *codec = TextEncoding::codecFor(enc);
    QByteArray bytes;
    if (enc == TextEncoding::Encoding::Utf16Le)
        bytes = "\xff\xfe";
    else if (enc == TextEncoding::Encoding::Utf16Be)
        bytes = "\xfe\xff";
    else if (enc == TextEncoding::Encoding::Utf32Le)
        bytes = QByteArray("\xff\xfe\0\0", 4);
    bytes += codec->fromUnicode(QStringLiteral("日本語のテキスト\n") + text);

    Options o;
    o.search = QStringList{pattern};
    o.replace = QStringList{QStringLiteral("HIT")};
    o.searchOnly = !replace;
    o.engine.sizeLimitBytes = 64 * 1048576;
    const SearchRequest request = toRequest(QString(), o);
    LineSink sink;
    BlockSearcher whole(request, sink);
    const auto detected = whole.screen(bytes, qMin(bytes.size(), o.engine.sampleBytes), TextEncoding::DetectOptions{});
    QVERIFY(detected);
    QCOMPARE(int(*detected), encoding);
    whole.search(QStringLiteral("big"), bytes, *detected);
    QVERIFY(sink.lines.size() >= (rare ? 2 : 20));

    QTemporaryDir tmp;
    for (int i = 0; i < 3; ++i)
        writeFile(tmp.filePath(QStringLiteral("big%1.txt").arg(i)), bytes);
    TextGrepCore engine;
    Collector c(&engine);
    QVERIFY(runScan(engine, c, tmp.path() + "/*.txt", o));
    QCOMPARE(c.hitFiles.size(), 3);
    QMap<QString, QStringList> perFile;
    QString current;
    for (const auto &h : c.hits) {
        if (h.file != current) {
            QVERIFY2(!perFile.contains(h.file), "a file's lines were split");
            current = h.file;
        }
        perFile[h.file] << QStringLiteral("%1:%2:%3:%4").arg(h.line).arg(h.column).arg(h.index).arg(h.text);
    }
    for (const QStringList &got : qAsConst(perFile))
        QCOMPARE(got, sink.lines);
}

// A list file is read as text whatever its line breaks: a file written on
// another system (CR LF, or old CR-only) gave wrong entries.
void tst_Engine::listFileAnyLineBreak()
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    writeFile(root + "/a.txt", "hit\n");
    writeFile(root + "/b c.txt", "hit\n");
    writeFile(root + "/d/e.txt", "hit\n");
    for (const QByteArray &br : {QByteArray("\r\n"), QByteArray("\r"), QByteArray("\n")}) {
        const QByteArray ini = "\xef\xbb\xbf[General]" + br + "files=" + root.toUtf8() + "/a.txt, \""
            + root.toUtf8() + "/b c.txt\", " + root.toUtf8() + "/d/*.txt" + br + "other=1\n";
        writeFile(root + "/list.ini", ini);
        TextGrepCore engine;
        Collector c(&engine);
        QVERIFY(runScan(engine, c, "@" + root + "/list.ini"));
        QCOMPARE(c.files(root), (QStringList{"a.txt", "b c.txt", "d/e.txt"}));
    }
}

// A tree deeper than the system's path limit: files below the limit were
// silently missed (5 of 7 found in a tree 3,000 folders deep).
void tst_Engine::deepTreeWalkedWhole()
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    int files = 0;
    for (int depth = 1; depth <= 3000; ++depth) {
        QVERIFY(::mkdirat(fd, "dd", 0755) == 0);
        const int next = ::openat(fd, "dd", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        QVERIFY(next >= 0);
        fd = next;
        if (depth % 500 == 0) {
            const int f = ::openat(fd, "f.txt", O_WRONLY | O_CREAT, 0644);
            QVERIFY(f >= 0);
            QCOMPARE(::write(f, "hit\n", 4), ssize_t(4));
            ::close(f);
            ++files;
        }
    }
    ::close(fd);
    TextGrepCore engine;
    Collector c(&engine);
    const bool ok = runScan(engine, c, root + "/*.txt");
    QProcess::execute("rm", {"-rf", root + "/dd"});   // QDir cannot remove paths this long
    QVERIFY(ok);
    QCOMPARE(c.hitFiles.size(), files);
    QCOMPARE(c.hits.size(), files);
}

// Files of pseudo file systems report size 0 but have content: a binary one
// (auxv) printed lines of NUL bytes, a text one must still be searched.
void tst_Engine::sizeZeroFilesReadToEnd()
{
    TextGrepCore engine;
    Collector binary(&engine);
    Options any;
    any.search = QStringList{"."};
    any.subdir = false;
    QVERIFY(runScan(engine, binary, "/proc/self/auxv", any));
    QCOMPARE(binary.loadCount, 1);
    QCOMPARE(binary.hits.size(), 0);

    Collector text(&engine);
    Options name;
    name.search = QStringList{"^Name:"};
    name.subdir = false;
    QVERIFY(runScan(engine, text, "/proc/self/status", name));
    QCOMPARE(text.hits.size(), 1);
    QCOMPARE(text.hits[0].line, 1);
}

QTEST_GUILESS_MAIN(tst_Engine)
#include "tst_engine.moc"
