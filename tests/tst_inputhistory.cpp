/*
 * Checks a list of typed texts kept in an INI file: what is loaded without a file, how a new text
 * is learnt, how entries are moved or removed, and what is written back. Most tests plant a stored
 * list with writeList(), run an InputHistory on it and compare both its entries in memory and the
 * file as savedList() reads it. Each test case has its own temporary folder, so none sees the file
 * of another.
 */
#include "settings/inputhistory.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Without a positive max the key is left out and the default of 50 applies. QSettings writes the
// file when ini is destroyed on return, before the test loads it.
void writeList(const QString &folder, const QStringList &list, int max = -1)
{
    QSettings ini(InputHistory::filePath(folder, QStringLiteral("T")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("history/list"), list);
    if (max > 0)
        ini.setValue(QStringLiteral("history/max"), max);
}

// A list of one entry comes back from an INI file as a plain string; toStringList() makes it a
// list again.
QStringList savedList(const QString &folder)
{
    QSettings ini(InputHistory::filePath(folder, QStringLiteral("T")), QSettings::IniFormat);
    return ini.value(QStringLiteral("history/list")).toStringList();
}

} // namespace

class TestInputHistory : public QObject
{
    Q_OBJECT
private slots:
    void defaultsWithoutFile()
    {
        QTemporaryDir dir;
        InputHistory h;
        h.load(dir.path(), QStringLiteral("T"));
        QCOMPARE(h.size, QSize(300, 300));
        QVERIFY(h.cursorLast);
        QVERIFY(h.learnFlag);
        QCOMPARE(h.maxHistory, 50);
        QVERIFY(h.entries().isEmpty());
        QCOMPARE(InputHistory::filePath(QStringLiteral("/p"), QStringLiteral("Insert-Word")),
                 QStringLiteral("/p/inputInsert-Word.ini"));
    }

    void learn_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("new") << QStringList{"a", "b"} << 50 << "c" << QStringList{"c", "a", "b"};
        QTest::newRow("moves to front") << QStringList{"a", "b", "c"} << 50 << "b" << QStringList{"b", "a", "c"};
        QTest::newRow("trimmed") << QStringList{"a"} << 50 << "  b " << QStringList{"b", "a"};
        QTest::newRow("blank") << QStringList{"a"} << 50 << "   " << QStringList{"a"};
        // x goes in front and makes six entries, of which the first three stay.
        QTest::newRow("cut to max") << QStringList{"a", "b", "c", "d", "e"} << 3 << "x" << QStringList{"x", "a", "b"};
        QTest::newRow("backslash kept") << QStringList{} << 50 << "c:\\x" << QStringList{"c:\\x"};
    }

    void learn()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, max);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        writeList(dir.path(), stored, max);
        InputHistory h;
        h.load(dir.path(), QStringLiteral("T"));
        h.learn(typed);
        QCOMPARE(h.entries(), expected);
        QVERIFY(h.save());
        QCOMPARE(savedList(dir.path()), expected);
    }

    // Shared entries (the key history) in front once filled the whole list,
    // and learning then dropped every entry of the file.
    void sharedEntriesDoNotPushOutOwnOnes()
    {
        QTemporaryDir dir;
        writeList(dir.path(), {"mine1", "shared2", "mine2"}, 3);
        InputHistory h;
        h.load(dir.path(), QStringLiteral("T"));
        h.mergeShared({"shared1", "shared2", "shared3", "shared4"});
        QCOMPARE(h.entries(), QStringList({"shared1", "shared2", "shared3", "shared4", "mine1", "mine2"}));
        h.learn(QStringLiteral("typed"));
        QVERIFY(h.save());
        // shared2 counts as an entry of the file because it was stored there before the merge; the
        // other shared ones are not written. With a max of 3 that leaves typed, shared2 and mine1,
        // and mine2 falls off. In memory the shared entries stay beyond the limit.
        QCOMPARE(savedList(dir.path()), QStringList({"typed", "shared2", "mine1"}));
        QCOMPARE(h.entries().first(), QStringLiteral("typed"));
        QVERIFY(h.entries().contains(QStringLiteral("shared4")));
    }

    void removeAndMove()
    {
        QTemporaryDir dir;
        writeList(dir.path(), {"a", "b", "c"});
        InputHistory h;
        h.load(dir.path(), QStringLiteral("T"));
        QVERIFY(!h.removeAt(-1));
        QVERIFY(!h.removeAt(3));
        QVERIFY(!h.moveUp(0));
        QVERIFY(!h.moveDown(2));
        // Starting from a, b, c, moving 1 down gives a, c, b, and moving the new 1 up gives c, a,
        // b. Removing 1 then takes out a.
        QVERIFY(h.moveDown(1));
        QCOMPARE(h.entries(), QStringList({"a", "c", "b"}));
        QVERIFY(h.moveUp(1));
        QCOMPARE(h.entries(), QStringList({"c", "a", "b"}));
        QVERIFY(h.removeAt(1));
        QVERIFY(h.save());
        QCOMPARE(savedList(dir.path()), QStringList({"c", "b"}));
    }

    void roundTrip()
    {
        QTemporaryDir dir;
        InputHistory h;
        h.load(dir.path(), QStringLiteral("T"));
        // Size and flag differ from the defaults of 300 by 300 and true, so a second object that
        // read nothing would fail below.
        h.size = QSize(600, 420);
        h.cursorLast = false;
        h.learn(QStringLiteral("日本語"));
        QVERIFY(h.save());
        InputHistory back;
        back.load(dir.path(), QStringLiteral("T"));
        QCOMPARE(back.size, QSize(600, 420));
        QVERIFY(!back.cursorLast);
        QCOMPARE(back.entries(), QStringList{QStringLiteral("日本語")});
    }
};

QTEST_GUILESS_MAIN(TestInputHistory)
#include "tst_inputhistory.moc"
