#include "documentfixtures.h"
#include "grepprocess.h"
#include "replace/replacemessages.h"
#include "replacefixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace DocumentFixtures;

// torbalo-grep --apply: the replace of a saved result text, as a script runs it.
class TestReplaceCli : public QObject
{
    Q_OBJECT

private:
    using Run = GrepRun;
    static Run grep(const QStringList &args) { return runGrep(args, 120000); }

    // Searches mask in replace mode and saves what it printed as the result file.
    static bool search(const QStringList &patternArgs, const QString &mask, const QString &resultFile)
    {
        const Run r = grep(QStringList{QStringLiteral("-R")} + patternArgs + QStringList{mask});
        if (r.status != 0)
            return false;
        QFile f(resultFile);
        return f.open(QIODevice::WriteOnly) && f.write(r.out) == r.out.size();
    }

    static void setModified(const QString &path, const QDateTime &when)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

private slots:
    // What the search prints for every encoding is replaced byte-exactly.
    void searchThenApply_data() { ReplaceFixtures::addRows(); }
    void searchThenApply()
    {
        QFETCH(int, encoding);
        QFETCH(bool, bom);
        QFETCH(bool, finalBreak);
        const ReplaceFixtures::Fixture f = ReplaceFixtures::make(Encoding(encoding), bom, finalBreak);
        QTemporaryDir dir;
        const QString doc = dir.path() + QStringLiteral("/doc.txt");
        writeBytes(doc, f.original);
        const QString res = dir.path() + QStringLiteral("/results.out");
        QVERIFY(search({QStringLiteral("-e"), QStringLiteral("/foo/bar/")}, dir.path() + QStringLiteral("/*.txt"), res));

        const Run r = grep({QStringLiteral("--apply"), res, QStringLiteral("-e"), QStringLiteral("/foo/bar/")});
        QVERIFY2(r.status == 0, r.out.constData());
        QCOMPARE(QString::fromUtf8(r.out), ReplaceMessages::completed().arg(1).arg(f.hits.size()) + QLatin1Char('\n'));
        const QByteArray got = readBytes(doc);
        QVERIFY2(got == f.expected, qPrintable(ReplaceFixtures::firstDifference(got, f.expected)));
        QCOMPARE(readBytes(doc + QStringLiteral(".bak.1")), f.original);
    }

    void editedResultsAndCaseRule()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        writeBytes(a, "Foo 1\r\nfoo 2\r\nFOO 3\r\n");
        writeBytes(b, "foo\n");
        // A log as the window saves it: CR LF, notes, one hit line deleted, b's hits all gone.
        const QString res = dir.path() + QStringLiteral("/torbalo.log");
        writeBytes(res, ("my notes\r\n::" + a + "\r\n      1:    1:Foo 1\r\n             :bar 1\r\n"
                         "      3:    1:FOO 3\r\n             :bar 3\r\n::" + b + "\r\n"
                         "-------------------------------------------------\r\n該当ファイル数 2\r\n").toUtf8());
        const Run r = grep({QStringLiteral("--apply"), res, QStringLiteral("-i"), QStringLiteral("-e"),
                            QStringLiteral("s/foo/bar/")});
        QCOMPARE(r.status, 0);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("1 ファイル 2 箇所置換しました\n"));
        QCOMPARE(readBytes(a), QByteArray("bar 1\r\nfoo 2\r\nbar 3\r\n"));
        QCOMPARE(readBytes(b), QByteArray("foo\n"));
        QVERIFY(!QFileInfo::exists(b + QStringLiteral(".bak.1")));
    }

    // Exit 3 names every file left as it was and every hit line passed over.
    void skippedFilesExitThree()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        writeBytes(a, "foo 1\nfoo 2\n");
        writeBytes(b, "foo\n");
        const QString res = dir.path() + QStringLiteral("/results.out");
        QVERIFY(search({QStringLiteral("-e"), QStringLiteral("/foo/bar/")}, dir.path() + QStringLiteral("/*.txt"), res));
        const QDateTime written = QFileInfo(res).lastModified();
        setModified(a, written.addSecs(-10));
        setModified(b, written.addSecs(10));   // edited after the search
        // A hit line edited by hand no longer reads as the file does.
        QFile f(res);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        text.replace(":foo 2\n", ":foo two\n");
        writeBytes(res, text);
        setModified(res, written);

        const Run r = grep({QStringLiteral("--apply"), res, QStringLiteral("-e"), QStringLiteral("/foo/bar/")});
        QCOMPARE(r.status, 3);
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
        QCOMPARE(lines.at(0), ReplaceMessages::completed().arg(1).arg(1));
        QCOMPARE(lines.at(1), ReplaceMessages::skippedFilesHeader().arg(1));
        QCOMPARE(lines.at(2), QStringLiteral("  %1: 検索の後で変更されています").arg(b));
        QCOMPARE(lines.at(3), ReplaceMessages::passedLinesHeader().arg(1));
        QCOMPARE(lines.at(4), QStringLiteral("  %1:2: ファイルの行が検索結果と違います").arg(a));
        QCOMPARE(readBytes(a), QByteArray("bar 1\nfoo 2\n"));
        QCOMPARE(readBytes(b), QByteArray("foo\n"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no pattern") << QStringList{"--apply", "RES"} << "パターンを -e か -f で指定してください";
        QTest::newRow("no result file") << QStringList{"-e", "/a/b/", "--apply"} << "--apply には値が必要です";
        QTest::newRow("search option") << QStringList{"--apply", "RES", "-r", "-e", "/a/b/"}
                                       << "--apply と一緒には使えません: -r";
        QTest::newRow("path mask") << QStringList{"--apply", "RES", "-e", "/a/b/", "/tmp/*.txt"}
                                   << "--apply と一緒には使えません: /tmp/*.txt";
        QTest::newRow("missing result file") << QStringList{"--apply", "MISSING", "-e", "/a/b/"} << "結果ファイルを開けません";
        QTest::newRow("result file not UTF-8") << QStringList{"--apply", "LATIN1", "-e", "/a/b/"}
                                               << "結果ファイルが UTF-8 のテキストではありません";
        QTest::newRow("invalid pattern") << QStringList{"--apply", "RES", "-e", "/a(/b/"} << "正規表現が正しくありません";
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        writeBytes(dir.path() + QStringLiteral("/res"), "::/nowhere/a.txt\n      1:    1:a\n");
        writeBytes(dir.path() + QStringLiteral("/latin1"), "::/nowhere/caf\xe9.txt\n      1:    1:a\n");
        for (QString &a : args) {
            a.replace(QStringLiteral("RES"), dir.path() + QStringLiteral("/res"));
            a.replace(QStringLiteral("MISSING"), dir.path() + QStringLiteral("/missing"));
            a.replace(QStringLiteral("LATIN1"), dir.path() + QStringLiteral("/latin1"));
        }
        const Run r = grep(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // An "--apply" that is the value of -e is a pattern of a search.
    void applyAsPatternValue()
    {
        QTemporaryDir dir;
        writeBytes(dir.path() + QStringLiteral("/a.txt"), "x --apply y\n");
        const Run r = grep({QStringLiteral("-e"), QStringLiteral("--apply"), QStringLiteral("-e"),
                            QStringLiteral("/x --apply/"), dir.path() + QStringLiteral("/*.txt")});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("x --apply y"));
    }

    void helpNamesApply()
    {
        const Run r = grep({QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("--apply RESULTFILE"));
    }
};

QTEST_GUILESS_MAIN(TestReplaceCli)
#include "tst_replacecli.moc"
