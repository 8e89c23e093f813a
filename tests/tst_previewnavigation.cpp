/*
 * Checks three helpers that need no window: turning a line of search results back into file, line
 * and column, building the command line of an outside program, and keeping a list of last
 * positions per file. A slot ending in _data fills a table, and the slot of the same name fetches
 * its columns by name, so names and types must agree in both. Many result lines come from
 * ResultText, which holds writer and reader to one format, while hand-written strings cover
 * damaged lines. Columns count from 0 when a hit line is written and from 1 when it is read back.
 * History lists are local to each test and changed in place through FileHistory.
 */
#include "grep/resulttext.h"
#include "navigation/externalcommand.h"
#include "navigation/filehistory.h"
#include "navigation/resultnavigation.h"

#include <QtTest>

// Reading the results back into file and position, the external commands
// and the file-position history, without a window.
class TestPreviewNavigation : public QObject
{
    Q_OBJECT

private:
    static ResultNavigation::Target locateIn(const QStringList &lines, int index)
    {
        return ResultNavigation::locate([&lines](int i) { return lines.at(i); }, index);
    }

private slots:
    void readHitPosition_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isHit");
        QTest::addColumn<int>("lineno");
        QTest::addColumn<int>("column");
        // The writer takes a column counted from 0 and the reader returns it counted from 1: 4
        // goes in, 5 comes out.
        QTest::newRow("hit") << ResultText::hitLine(120, 4, QStringLiteral("a: b")) << true << 120 << 5;
        // Both numbers outgrow their padding, and 99999 even gains a digit on its way to 100000,
        // so the reader cannot rely on fixed offsets.
        QTest::newRow("wide numbers") << ResultText::hitLine(1234567, 99999, QStringLiteral("x")) << true << 1234567 << 100000;
        QTest::newRow("continuation") << ResultText::continuationLine(QStringLiteral("12: x")) << false << 0 << 0;
        QTest::newRow("file") << ResultText::fileLine(QStringLiteral("/a/b.txt")) << false << 0 << 0;
        QTest::newRow("no column") << QStringLiteral("     7") << false << 0 << 0;
        // A line number closed by a colon is enough for a hit; without a column the position falls
        // back to 1.
        QTest::newRow("line only") << QStringLiteral("     7:") << true << 7 << 1;
        // An unreadable column does not spoil the line number: the hit stays, at column 1.
        QTest::newRow("column garbage") << QStringLiteral("     7:  xy:text") << true << 7 << 1;
        // Columns start at 1, so a written 0 is raised to 1.
        QTest::newRow("column zero") << QStringLiteral("     7:    0:text") << true << 7 << 1;
        QTest::newRow("line garbage") << QStringLiteral("   x7:    3:text") << false << 0 << 0;
        // A plain integer conversion would accept -7, so the reader has to refuse it as a line
        // number.
        QTest::newRow("negative") << QStringLiteral("   -7:    3:text") << false << 0 << 0;
        QTest::newRow("summary") << QStringLiteral("該当行数 3") << false << 0 << 0;
    }
    void readHitPosition()
    {
        QFETCH(QString, line);
        QFETCH(bool, isHit);
        QFETCH(int, lineno);
        QFETCH(int, column);
        int l = 0, c = 0;
        QCOMPARE(ResultNavigation::readHitPosition(line, &l, &c), isHit);
        // The zeros in rows that are no hit are placeholders; what the reader leaves in l and c
        // then is not checked.
        if (isHit) {
            QCOMPARE(l, lineno);
            QCOMPARE(c, column);
        }
    }

    // The results of two files: a hit with its replaced line, a multi-line
    // hit, and the summary after them.
    void locate_data()
    {
        // index counts from 0 into the list built in locate(), so rows and list have to be changed
        // together. A line number of 0 means that the file is known but no hit is.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("lineno");
        QTest::addColumn<int>("column");
        QTest::newRow("file line") << 0 << "/t/a b.txt" << 0 << 1;
        QTest::newRow("hit line") << 1 << "/t/a b.txt" << 2 << 5;
        QTest::newRow("replaced line") << 2 << "/t/a b.txt" << 2 << 5;
        QTest::newRow("second hit") << 3 << "/t/a b.txt" << 40 << 1;
        QTest::newRow("second file") << 4 << "/t/日本.txt" << 0 << 1;
        QTest::newRow("multi-line hit") << 5 << "/t/日本.txt" << 10 << 3;
        QTest::newRow("following line") << 6 << "/t/日本.txt" << 10 << 3;
        // An empty continuation line still belongs to its hit, two lines further up.
        QTest::newRow("last following line") << 7 << "/t/日本.txt" << 10 << 3;
        // Looking back from here meets a file line before any hit line, so the path is kept and
        // the line stays 0.
        QTest::newRow("hit line deleted") << 9 << "/t/c.txt" << 0 << 1;
        // The rule of dashes closes the results. From here on the last file above must not be
        // picked up, or a click on the summary would lead to /t/c.txt.
        QTest::newRow("summary rule") << 10 << "" << 0 << 1;
        QTest::newRow("summary count") << 11 << "" << 0 << 1;
        QTest::newRow("empty line") << 12 << "" << 0 << 1;
    }
    void locate()
    {
        QFETCH(int, index);
        QFETCH(QString, path);
        QFETCH(int, lineno);
        QFETCH(int, column);
        const QStringList lines{
            ResultText::fileLine(QStringLiteral("/t/a b.txt")),
            ResultText::hitLine(2, 4, QStringLiteral("\tfoo: here")),
            ResultText::continuationLine(QStringLiteral("\tbar: here")),
            ResultText::hitLine(40, 0, QStringLiteral("foo")),
            ResultText::fileLine(QStringLiteral("/t/日本.txt")),
            ResultText::hitLine(10, 2, QStringLiteral("  foo 10")),
            ResultText::continuationLine(QStringLiteral("      11: line")),
            ResultText::continuationLine(QString()),
            ResultText::fileLine(QStringLiteral("/t/c.txt")),
            ResultText::continuationLine(QStringLiteral("left after its hit was deleted")),
            QString(49, QLatin1Char('-')),
            QStringLiteral("該当行数 3"),
            QString(),
        };
        const ResultNavigation::Target target = locateIn(lines, index);
        QCOMPARE(target.path, path);
        // An empty path in the table stands for an invalid target, whose line and column are not
        // compared.
        QCOMPARE(target.isValid(), !path.isEmpty());
        if (target.isValid()) {
            QCOMPARE(target.line, lineno);
            QCOMPARE(target.column, column);
        }
    }

    // Lines edited by hand into something else lead nowhere instead of to a
    // file made of their text.
    void locateEditedNonsense_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("blank line at top") << QStringList{QStringLiteral("   nonsense")};
        QTest::newRow("hit without file line") << QStringList{ResultText::hitLine(3, 0, QStringLiteral("x"))};
        // Plain text between file line and hit breaks the connection, so the hit is not credited
        // to the file further up.
        QTest::newRow("hit below a text line")
            << QStringList{QStringLiteral("::/t/a.txt"), QStringLiteral("Hello"), ResultText::hitLine(3, 0, QStringLiteral("x"))};
        QTest::newRow("one colon") << QStringList{QStringLiteral(":/t/a.txt")};
        // The two colons are there but the path after them is empty, which must not count as a
        // file.
        QTest::newRow("file line without path") << QStringList{QStringLiteral("::")};
        QTest::newRow("continuation after summary")
            << QStringList{QStringLiteral("該当行数 3"), ResultText::continuationLine(QStringLiteral("x"))};
    }
    void locateEditedNonsense()
    {
        QFETCH(QStringList, lines);
        // The last line is the one looked up, so a new row has to end with the line it is about.
        QVERIFY(!locateIn(lines, lines.size() - 1).isValid());
    }

    void statusText()
    {
        ResultNavigation::Target t;
        t.path = QStringLiteral("/t/a.txt");
        QCOMPARE(ResultNavigation::statusText(t), QStringLiteral("/t/a.txt  ---- 0:1"));
        t.line = 12;
        t.column = 7;
        QCOMPARE(ResultNavigation::statusText(t), QStringLiteral("/t/a.txt  ---- 12:7"));
    }

    void expandPlaceholders_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file") << "%f" << "/t/a b.txt" << "/t/a b.txt";
        QTest::newRow("line and column") << "-j%l,%c" << "/x" << "-j12,7";
        QTest::newRow("b is the column too") << "+%l:%b" << "/x" << "+12:7";
        // A percent sign with nothing after it has no key to look up and stays.
        QTest::newRow("plain percent") << "100%" << "/x" << "100%";
        // Unknown keys stay with their percent sign, and "%%" is no escape: both signs come out
        // again.
        QTest::newRow("unknown key") << "%x%%" << "/x" << "%x%%";
        // Replacing one placeholder after another would expand the file's own "%l".
        QTest::newRow("placeholder inside the file name") << "%f" << "/t/50%l \"q\".txt" << "/t/50%l \"q\".txt";
        QTest::newRow("glued") << "--file=%f" << "/t/a.txt" << "--file=/t/a.txt";
    }
    void expandPlaceholders()
    {
        QFETCH(QString, token);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QCOMPARE(ExternalCommand::expandPlaceholders(token, file, 12, 7), expected);
    }

    void externalEditor_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");
        // The blanks and quotes show that parameters are split before the name is filled in; the
        // other way round this name would fall apart into several arguments. externalEditor()
        // repeats the same literal, so change both together.
        const QString file = QStringLiteral("/t/my \"odd\" file.txt");
        QTest::newRow("line option") << "/usr/bin/vi" << "+%l %f" << "/usr/bin/vi"
                                     << QStringList{QStringLiteral("+3"), file} << "/usr/bin";
        QTest::newRow("joined position") << "/opt/ed/bin/ed" << "-j%l,%c %f" << "/opt/ed/bin/ed"
                                         << QStringList{QStringLiteral("-j3,9"), file} << "/opt/ed/bin";
        // Quotes around a placeholder are taken off and do not reach the program. An editor named
        // without a folder leaves the working folder empty.
        QTest::newRow("quoted placeholder") << "kate" << "\"%f\" --line %l" << "kate"
                                            << QStringList{file, QStringLiteral("--line"), QStringLiteral("3")} << "";
        // Without "%f" in the parameters the file is not added by itself, so the argument list
        // stays empty.
        QTest::newRow("no file") << "gedit" << "" << "gedit" << QStringList() << "";
        QTest::newRow("extra blanks") << "  gedit " << "  %f   +%l " << "gedit"
                                      << QStringList{file, QStringLiteral("+3")} << "";
        // Quotes let the program's own path contain a blank; they are removed before the folder is
        // taken from it.
        QTest::newRow("quoted program") << "\"/opt/my editor/ed\"" << "%f" << "/opt/my editor/ed"
                                        << QStringList{file} << "/opt/my editor";
        // This one name is looked for in the program folder and loses its ".exe", so it becomes
        // /prog/dorvith with /prog as working folder.
        QTest::newRow("bundled editor") << "dorvith.exe" << "%f" << "/prog/dorvith" << QStringList{file} << "/prog";
        QTest::newRow("no editor") << "" << "%f" << "" << QStringList() << "";
        // Blanks alone count as no editor: the program comes out empty, which makes the command
        // invalid.
        QTest::newRow("blank editor") << "   " << "%f" << "" << QStringList() << "";
    }
    void externalEditor()
    {
        QFETCH(QString, editor);
        QFETCH(QString, parameters);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        const ExternalCommand::Command c = ExternalCommand::externalEditor(
            editor, parameters, QStringLiteral("/prog/"), QStringLiteral("/t/my \"odd\" file.txt"), 3, 9);
        QCOMPARE(c.program, program);
        QCOMPARE(c.isValid(), !program.isEmpty());
        if (c.isValid()) {
            QCOMPARE(c.arguments, arguments);
            QCOMPARE(c.workingFolder, folder);
        }
    }

    void externalEditorNeedsAFile()
    {
        // An editor alone is not enough: with an empty file name no valid command comes back.
        QVERIFY(!ExternalCommand::externalEditor(QStringLiteral("gedit"), QStringLiteral("%f"), QStringLiteral("/p/"),
                                                 QString(), 1, 1).isValid());
    }

    void siblingSearch_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("defaultPath");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("file") << "/src/x/main.cpp" << "/d" << QStringList{QStringLiteral("/src/x/*.cpp"), QStringLiteral("key word")};
        // Just the part after the last dot counts as suffix, so a.b.h searches *.h.
        QTest::newRow("blank in folder") << "/my src/a.b.h" << "" << QStringList{QStringLiteral("/my src/*.h"), QStringLiteral("key word")};
        // Without a suffix the dot stays, which gives "*.".
        QTest::newRow("no suffix") << "/src/Makefile" << "" << QStringList{QStringLiteral("/src/*."), QStringLiteral("key word")};
        QTest::newRow("no file") << "" << "/home/me/" << QStringList{QStringLiteral("/home/me/*.*"), QStringLiteral("key word")};
        // A missing slash is added, so both ways of writing the default folder give the same
        // pattern.
        QTest::newRow("no file, folder without slash") << "" << "/home/me" << QStringList{QStringLiteral("/home/me/*.*"), QStringLiteral("key word")};
    }
    void siblingSearch()
    {
        QFETCH(QString, reference);
        QFETCH(QString, defaultPath);
        QFETCH(QStringList, arguments);
        const ExternalCommand::Command c = ExternalCommand::siblingSearch(QStringLiteral("/prog/"), reference, defaultPath,
                                                                          QStringLiteral("key word"));
        QCOMPARE(c.program, QStringLiteral("/prog/pellack"));
        QCOMPARE(c.arguments, arguments);
        QCOMPARE(c.workingFolder, QStringLiteral("/prog"));
    }

    void historyEntry()
    {
        // An entry is the name, a dot, then the line in at least seven digits and the column in
        // four: 0000120 and 0005.
        QCOMPARE(FileHistory::entry(QStringLiteral("/a/b.txt"), 120, 5), QStringLiteral("/a/b.txt.00001200005"));
    }

    void historyKeepsOneEntryPerFile()
    {
        QStringList h;
        FileHistory::record(h, QStringLiteral("/a/b.txt"), 1, 1, 100);
        FileHistory::record(h, QStringLiteral("/a/c.txt"), 2, 1, 100);
        // Recording a file again removes its old entry and appends the new one, so b.txt moves
        // behind c.txt and the newest entry is last.
        FileHistory::record(h, QStringLiteral("/a/b.txt"), 30, 4, 100);
        QCOMPARE(h, (QStringList{QStringLiteral("/a/c.txt.00000020001"), QStringLiteral("/a/b.txt.00000300004")}));
        QCOMPARE(FileHistory::find(h, QStringLiteral("/a/b.txt")), QStringLiteral("/a/b.txt.00000300004"));
        QVERIFY(FileHistory::find(h, QStringLiteral("/a/d.txt")).isEmpty());
    }

    // The file name is text, not a pattern: "." or "+" in one name must not
    // match another file's entry, and a longer name with the same start is
    // another file.
    void historyNamesAreLiteral_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("file");
        // Read as a pattern, the dot of /a/b.txt would match the first x of /a/bxtxt.
        QTest::newRow("dot") << "/a/bxtxt.txt" << "/a/b.txt";
        // Read as a pattern, "c+" would match "cc" and the two files would share one entry.
        QTest::newRow("plus") << "/a/cc.txt" << "/a/c+.txt";
        QTest::newRow("bracket") << "/a/(x).txt" << "/a/(x).txt.bak";
        QTest::newRow("longer name") << "/a/b.txt.bak" << "/a/b.txt";
    }
    void historyNamesAreLiteral()
    {
        QFETCH(QString, other);
        QFETCH(QString, file);
        QStringList h;
        FileHistory::record(h, other, 5, 1, 100);
        FileHistory::record(h, file, 6, 1, 100);
        QCOMPARE(h.size(), 2);
        QCOMPARE(FileHistory::find(h, other), FileHistory::entry(other, 5, 1));
        // The second visit replaces the file's own entry and must leave the similar name alone.
        FileHistory::record(h, file, 7, 1, 100);
        QCOMPARE(h, (QStringList{FileHistory::entry(other, 5, 1), FileHistory::entry(file, 7, 1)}));
    }

    // The history was written and never read back.
    void historyPosition_data()
    {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        const QString f = QStringLiteral("/a/b.txt");
        QTest::newRow("recorded") << QStringList{FileHistory::entry(f, 120, 5)} << f << 120 << 5;
        QTest::newRow("among others") << QStringList{FileHistory::entry(QStringLiteral("/a/b.txt.bak"), 9, 9),
                                                     FileHistory::entry(f, 3, 1), FileHistory::entry(QStringLiteral("/a/c"), 7, 7)}
                                      << f << 3 << 1;
        // The last four digits are the column and all before them the line, so 123456780012 splits
        // into 12345678 and 12.
        QTest::newRow("long line number") << QStringList{f + QStringLiteral(".123456780012")} << f << 12345678 << 12;
        QTest::newRow("none") << QStringList{FileHistory::entry(QStringLiteral("/a/c.txt"), 4, 2)} << f << 0 << 0;
        // Four digits cannot hold both line and column, so the entry gives no position.
        QTest::newRow("too short") << QStringList{f + QStringLiteral(".0012")} << f << 0 << 0;
        QTest::newRow("line zero") << QStringList{f + QStringLiteral(".00000000004")} << f << 0 << 0;
        QTest::newRow("column zero") << QStringList{f + QStringLiteral(".00000070000")} << f << 7 << 1;
    }
    void historyPosition()
    {
        QFETCH(QStringList, history);
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(int, column);
        const FileHistory::Position p = FileHistory::position(history, file);
        QCOMPARE(p.isValid(), line > 0);
        if (p.isValid()) {
            QCOMPARE(p.line, line);
            QCOMPARE(p.column, column);
        }
    }

    void historyLimit()
    {
        QStringList h;
        // Five files at a limit of 3: the oldest entries fall off the front, here /f0 and /f1.
        for (int i = 0; i < 5; ++i)
            FileHistory::record(h, QStringLiteral("/f%1").arg(i), i + 1, 1, 3);
        QCOMPARE(h, (QStringList{FileHistory::entry(QStringLiteral("/f2"), 3, 1), FileHistory::entry(QStringLiteral("/f3"), 4, 1),
                                 FileHistory::entry(QStringLiteral("/f4"), 5, 1)}));
        // A smaller limit set later cuts the list at the next entry.
        FileHistory::record(h, QStringLiteral("/g"), 1, 1, 1);
        QCOMPARE(h, QStringList{FileHistory::entry(QStringLiteral("/g"), 1, 1)});
        // A limit of 0 still keeps the entry just recorded, so the list does not become empty.
        FileHistory::record(h, QStringLiteral("/h"), 1, 1, 0);
        QCOMPARE(h, QStringList{FileHistory::entry(QStringLiteral("/h"), 1, 1)});
        // An empty name is not recorded, although a limit of 10 leaves room for it.
        FileHistory::record(h, QString(), 1, 1, 10);
        QCOMPARE(h.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPreviewNavigation)
#include "tst_previewnavigation.moc"
