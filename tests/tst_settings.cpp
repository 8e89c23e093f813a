/*
 * Exercises how the AppSettings singleton loads, saves and backs up torbalo.ini, and checks the
 * small helpers for history lists and option text. Tests that touch files get their own
 * QTemporaryDir, put an ini there as raw bytes or through QSettings, call load(), and compare
 * public fields or the bytes that save() leaves behind. The singleton outlives each test and keeps
 * its field values, so a test has to load from its own folder before it relies on them. Failure
 * tests announce the expected warning first, provoke the failure around one call, and then check
 * that the old file is intact.
 */
#include "settings/appsettings.h"
#include "settings/history.h"
#include "settings/optionvalues.h"
#include "filesizelimit.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Qt Test runs the private slots in declaration order and feeds each slot the rows of the slot
// with the same name plus _data. The helpers stand under plain private so that they are not run as
// tests. There is no init() or cleanup() slot, so nothing resets the singleton between tests.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Writes the bytes as given, without text translation, so a test can supply broken syntax,
    // CRLF line ends or a file without a byte order mark. An existing file is replaced as a whole,
    // and it is closed before the path is returned, so a following load() sees the full content.
    static QString writeIni(const QTemporaryDir &dir, const QByteArray &content)
    {
        const QString path = dir.path() + QStringLiteral("/torbalo.ini");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        f.close();
        return path;
    }
    // Reads in binary mode, so line ends and the byte order mark reach the comparison unchanged. A
    // missing file gives an empty array just as an empty one does, which is why absence is tested
    // with QFile::exists().
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Moves the modification time back by whole calendar days at the present clock time; 1 means
    // yesterday and 0 means now. Setting the time needs an open file, and ReadWrite opens it
    // without truncating the content.
    static void setDay(const QString &path, int daysAgo)
    {
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addDays(-daysAgo), QFileDevice::FileModificationTime);
    }
    // QTemporaryDir::path() has no trailing slash, while load() and save() are handed the folder
    // with one.
    static QString folder(const QTemporaryDir &dir) { return dir.path() + QLatin1Char('/'); }

private slots:
    // The folder is empty, so the values have to come from the defaults that load() applies and
    // not from an ini.
    void defaultsWithoutFile()
    {
        QTemporaryDir dir;
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        QCOMPARE(s.pos, QPoint(30, 30));
        QCOMPARE(s.size, QSize(980, 500));
        QCOMPARE(s.tabcolm, 4);
        QCOMPARE(s.bigsize, 1);
        QCOMPARE(s.codechksize, 8192);
        QCOMPARE(s.newfile_codeset, 1);
        QCOMPARE(s.newfile_codeset2, 1);
        QCOMPARE(s.newfile_lb2, 2);
        QCOMPARE(s.newfile_detectsize, 2048);
        QCOMPARE(s.backupcnt, 3);
        QCOMPARE(s.color_backcolor, QColor(10, 27, 52));
        QCOMPARE(s.color_fnamecolor, QColor(Qt::yellow));
        // An invalid QColor stands for "not set", which is a different state from black.
        QVERIFY(!s.color_colscolor.isValid());
        QCOMPARE(s.textFont.family(), QStringLiteral("VL Gothic"));
        QCOMPARE(s.textFont.pointSize(), 14);
        QCOMPARE(s.inpFont.family(), QStringLiteral("VL PGothic"));
        QCOMPARE(s.inpFont.pointSize(), 9);
        QCOMPARE(s.misc(QStringLiteral("byreturn")).toInt(), 78);
        QCOMPARE(s.misc(QStringLiteral("browser")).toString(), QStringLiteral("xdg-open"));
        QCOMPARE(s.palette_ToolTipBase, QColor(255, 255, 255));
        QCOMPARE(s.palette_ToolTipText, QColor(0, 0, 0));
        QVERIFY(s.chk_column);
        QVERIFY(s.find_case);
    }

    void firstSaveWritesBomAndLf()
    {
        QTemporaryDir dir;
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        // Non-ASCII text makes the reload below check the encoding as well as the byte order mark.
        s.keyhistory = QStringList{QStringLiteral("検索語")};
        s.save(folder(dir));
        const QByteArray bytes = readAll(dir.path() + QStringLiteral("/torbalo.ini"));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains("\r\n"));
        QVERIFY(bytes.contains("\n"));
        // There was no file before this save, so there was nothing to back up.
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/torbalo.ini.bak1")));
        // The BOM does not disturb the next load.
        s.keyhistory.clear();
        s.load(folder(dir));
        QCOMPARE(s.keyhistory, QStringList{QStringLiteral("検索語")});
        // An unset colour is written as #000000, as the check on the bytes below shows, and yet it
        // has to come back as unset rather than as black.
        QCOMPARE(s.color_colscolor.isValid(), false);
        QVERIFY(bytes.contains("colscolor=#000000"));
    }

    // Width and height are judged separately, and the limits themselves still count as too small:
    // 600 becomes 980 and 400 becomes 500, while 601 and 401 are kept. So 601x300 loads as
    // 601x500, with only the height replaced.
    void sizeRule_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("loaded");
        QTest::newRow("both small") << QSize(600, 400) << QSize(980, 500);
        QTest::newRow("height small") << QSize(601, 300) << QSize(601, 500);
        QTest::newRow("width small") << QSize(100, 401) << QSize(980, 401);
        QTest::newRow("kept") << QSize(1200, 700) << QSize(1200, 700);
    }
    void sizeRule()
    {
        QFETCH(QSize, stored);
        QFETCH(QSize, loaded);
        QTemporaryDir dir;
        {
            // QSettings stores the size in its own @Size notation. The inner block matters because
            // the destructor writes the file to disk, and load() must not run before that.
            QSettings ini(dir.path() + QStringLiteral("/torbalo.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("size"), stored);
        }
        AppSettings::instance().load(folder(dir));
        QCOMPARE(AppSettings::instance().size, loaded);
    }

    // Entries that are empty or only spaces are dropped, but the remaining ones are not trimmed: "
    // b " keeps both of its spaces.
    void keyhistoryDropsBlankEntries()
    {
        QTemporaryDir dir;
        {
            QSettings ini(dir.path() + QStringLiteral("/torbalo.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("keyhistory"),
                         QStringList{QStringLiteral("a"), QStringLiteral("   "), QString(), QStringLiteral(" b ")});
        }
        AppSettings::instance().load(folder(dir));
        QCOMPARE(AppSettings::instance().keyhistory, (QStringList{QStringLiteral("a"), QStringLiteral(" b ")}));
    }

    // These are the QVariant rules for turning text into a bool: empty text, "0" and "false" give
    // false and other text gives true, so "2" counts as true.
    void boolValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("two") << QByteArray("2") << true;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("zero") << QByteArray("0") << false;
    }
    void boolValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        writeIni(dir, "[newfile]\nbom=" + text + "\n");
        AppSettings::instance().load(folder(dir));
        QCOMPARE(AppSettings::instance().newfile_bom, expected);
        // The single key newfile/bom sets both fields on load.
        QCOMPARE(AppSettings::instance().newfile_bom2, expected);
    }

    // The tab width is the exception: its null value, 0, divides by zero
    // (see unusableValuesLoadAsDefaults).
    void unconvertibleValueGivesNullNotDefault()
    {
        QTemporaryDir dir;
        // The key is present, so the default of 8192 does not apply; converting "abc" to a number
        // fails and yields 0.
        writeIni(dir, "[General]\ncodechksize=abc\n");
        AppSettings::instance().load(folder(dir));
        QCOMPARE(AppSettings::instance().codechksize, 0);
    }

    // Covers a file that has both the flat filehistory key and the numbered FileHistory section.
    // The flat key wins on load, and the next save moves its entries into the section and removes
    // the flat key.
    void oldFileHistoryWinsThenSaveKeepsOnlySection()
    {
        QTemporaryDir dir;
        {
            QSettings ini(dir.path() + QStringLiteral("/torbalo.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("filehistory"), QStringList{QStringLiteral("/a.txt"), QStringLiteral("/b.txt")});
            ini.setValue(QStringLiteral("FileHistory/000"), QStringLiteral("/old.txt"));
            ini.setValue(QStringLiteral("FileHistory/001"), QStringLiteral("/old2.txt"));
            ini.setValue(QStringLiteral("FileHistory/002"), QStringLiteral("/old3.txt"));
        }
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        QCOMPARE(s.filehistory, (QStringList{QStringLiteral("/a.txt"), QStringLiteral("/b.txt")}));
        s.save(folder(dir));

        QSettings ini(dir.path() + QStringLiteral("/torbalo.ini"), QSettings::IniFormat);
        // contains() looks for a key of exactly this name, so the FileHistory group does not
        // satisfy it.
        QVERIFY(!ini.contains(QStringLiteral("filehistory")));
        ini.beginGroup(QStringLiteral("FileHistory"));
        // The section held three entries and the list has two. That 002 is gone shows that save()
        // clears old numbers instead of only overwriting the first ones.
        QCOMPARE(ini.childKeys(), (QStringList{QStringLiteral("000"), QStringLiteral("001")}));
        ini.endGroup();
        s.filehistory.clear();
        s.load(folder(dir));
        QCOMPARE(s.filehistory, (QStringList{QStringLiteral("/a.txt"), QStringLiteral("/b.txt")}));
    }

    // The number is padded to at least three digits, so the keys sort as text in the same order as
    // their numbers up to 999.
    void fileHistoryKeyFormat()
    {
        QCOMPARE(AppSettings::fileHistoryKey(7), QStringLiteral("FileHistory/007"));
        QCOMPARE(AppSettings::fileHistoryKey(123), QStringLiteral("FileHistory/123"));
    }

    // The weights are on the Qt 5 scale, where 57 is Medium, 63 is DemiBold and 75 is Bold. The
    // file stores only a yes or no, and the switch to bold lies above 57 and no higher than 63.
    void boldThreshold_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("bold");
        QTest::newRow("63") << 63 << true;
        QTest::newRow("57") << 57 << false;
        QTest::newRow("75") << 75 << true;
    }
    void boldThreshold()
    {
        QFETCH(int, weight);
        QFETCH(bool, bold);
        QTemporaryDir dir;
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        s.textFont.setWeight(weight);
        s.save(folder(dir));
        QSettings ini(dir.path() + QStringLiteral("/torbalo.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("font/text_bold")).toBool(), bold);
    }

    void roundTrip()
    {
        QTemporaryDir dir;
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        s.codechksize = 4096;
        s.cols_add = 2.5;
        s.excusiondir = QStringList{QStringLiteral("CVS"), QStringLiteral(".git")};
        // The length is passed explicitly because the data contains a zero byte; without it the
        // array would end after two bytes.
        s.geometry = QByteArray("\x01\x02\x00\x03", 4);
        s.pathhistory = QStringList{QStringLiteral("/src/*.cpp *.h")};
        s.setMisc(QStringLiteral("byreturn"), 90);
        // Sequence numbers take twelve digits; an int setting cut them down.
        s.cols_init = Q_INT64_C(-999999999999);
        s.cols_step = Q_INT64_C(100000000000);
        s.save(folder(dir));
        // Overwrites fields in the singleton before loading. Otherwise their comparisons would
        // pass on the values still in memory, even if nothing had been stored.
        s.codechksize = 0;
        s.cols_init = s.cols_step = 0;
        s.cols_add = 0;
        s.excusiondir.clear();
        s.geometry.clear();
        s.load(folder(dir));
        QCOMPARE(s.codechksize, 4096);
        QCOMPARE(s.cols_add, 2.5);
        QCOMPARE(s.excusiondir, (QStringList{QStringLiteral("CVS"), QStringLiteral(".git")}));
        QCOMPARE(s.geometry, QByteArray("\x01\x02\x00\x03", 4));
        QCOMPARE(s.pathhistory, QStringList{QStringLiteral("/src/*.cpp *.h")});
        QCOMPARE(s.misc(QStringLiteral("byreturn")).toInt(), 90);
        QCOMPARE(s.cols_init, Q_INT64_C(-999999999999));
        QCOMPARE(s.cols_step, Q_INT64_C(100000000000));
    }

    // The language list is held in two parallel lists, so index 0 pairs the name "cpp" with the
    // value "cpp/h/hpp". Saving without any change must write the section back complete.
    void langlistSurvivesSave()
    {
        QTemporaryDir dir;
        writeIni(dir, "[langlist]\ncpp=cpp/h/hpp\npython=py\n");
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        QCOMPARE(s.langlistNames, (QStringList{QStringLiteral("cpp"), QStringLiteral("python")}));
        s.save(folder(dir));
        s.load(folder(dir));
        QCOMPARE(s.langlistValues, (QStringList{QStringLiteral("cpp/h/hpp"), QStringLiteral("py")}));
    }

    // Colours were read only from a sibling program's file, so a colour
    // stored by the option dialog was gone at the next start.
    void coloursComeFromOwnFileThenSibling_data()
    {
        QTest::addColumn<QByteArray>("own");
        QTest::addColumn<QString>("sibling");
        QTest::addColumn<QColor>("expected");
        // The three possible sources have different colours, so the result tells which one was
        // used: white from the own file, 1,2,3 from a sibling file, and 10,27,52 as the default.
        const QByteArray white("[color]\nbackcolor=#ffffff\n");
        QTest::newRow("none") << QByteArray() << QString() << QColor(10, 27, 52);
        QTest::newRow("own") << white << QString() << QColor(255, 255, 255);
        QTest::newRow("own over dorvith") << white << QStringLiteral("dorvith.ini") << QColor(255, 255, 255);
        QTest::newRow("own over pellack") << white << QStringLiteral("pellack.ini") << QColor(255, 255, 255);
        // Here the own file exists but has no colour in it. The sibling is therefore consulted for
        // a missing key, not just for a missing file.
        QTest::newRow("dorvith fills in") << QByteArray("[General]\ntabcolm=4\n") << QStringLiteral("dorvith.ini")
                                          << QColor(1, 2, 3);
        QTest::newRow("pellack fills in") << QByteArray() << QStringLiteral("pellack.ini") << QColor(1, 2, 3);
        // A name that is no colour loaded as an invalid colour, drawn and saved as black.
        QTest::newRow("not a colour") << QByteArray("[color]\nbackcolor=notacolor\n") << QString() << QColor(10, 27, 52);
    }
    void coloursComeFromOwnFileThenSibling()
    {
        QFETCH(QByteArray, own);
        QFETCH(QString, sibling);
        QFETCH(QColor, expected);
        QTemporaryDir dir;
        // An empty value means that torbalo.ini is not created at all, which differs from an empty
        // file.
        if (!own.isEmpty())
            writeIni(dir, own);
        if (!sibling.isEmpty()) {
            QFile f(dir.path() + QLatin1Char('/') + sibling);
            f.open(QIODevice::WriteOnly);
            f.write("[color]\nbackcolor=#010203\n");
        }
        AppSettings::instance().load(folder(dir));
        QCOMPARE(AppSettings::instance().color_backcolor, expected);
    }

    // Every colour the option dialog edits comes back after a save; the
    // ones never set stay unset.
    void savedColoursLoadBack()
    {
        QTemporaryDir dir;
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        s.color_backcolor = QColor(1, 2, 3);
        s.color_colscolor = QColor(0, 57, 84);
        s.palette_Window = QColor(65, 65, 65);
        // This colour is left unset through the save and checked again after the reload, as the
        // counterpart to the three that are set.
        QVERIFY(!s.color_classcolor.isValid());
        QVERIFY(s.save(folder(dir)));
        // Clears the colours in memory, so the values compared below can only come from load().
        s.color_backcolor = s.color_colscolor = s.palette_Window = QColor();
        s.load(folder(dir));
        QCOMPARE(s.color_backcolor, QColor(1, 2, 3));
        QCOMPARE(s.color_colscolor, QColor(0, 57, 84));
        QCOMPARE(s.palette_Window, QColor(65, 65, 65));
        QVERIFY(!s.color_classcolor.isValid());
    }

    void malformedIniLoadsDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The text starts with a zero byte, so the length of 10 has to be given; otherwise the
        // array would be empty.
        QTest::newRow("garbage") << QByteArray("\x00\xff\xfe[[[=\n\x01\x02", 10);
        QTest::newRow("truncated") << QByteArray("[General]\ntabcolm=8\nsize=@Size(");
        QTest::newRow("section only") << QByteArray("[color");
    }
    void malformedIniLoadsDefaults()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        writeIni(dir, content);
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        // Whatever the broken text leaves of the size entry, the loaded window size must still
        // satisfy the minimum rule from sizeRule().
        QVERIFY(s.size.width() > 600 && s.size.height() > 400);
        // None of the rows names this key, so damage elsewhere in the file must not disturb its
        // default.
        QCOMPARE(s.codechksize, 8192);
        s.save(folder(dir));
        QVERIFY(readAll(dir.path() + QStringLiteral("/torbalo.ini")).startsWith("\xEF\xBB\xBF"));
    }

    // A tab width of 0 (also what an unreadable number becomes) crashed the
    // tab conversions with a division by zero; impossible font sizes made
    // the editor unusable. Such values load as the defaults.
    void unusableValuesLoadAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("textSize");
        QTest::addColumn<int>("bigSize");
        // In an ini file a backslash inside a key stands for the group separator, so
        // font\text_pointSize under [General] is read as font/text_pointSize. This lets one
        // section carry all three values.
        QTest::newRow("zero") << QByteArray("tabcolm=0\nfont\\text_pointSize=0\nbigsize=0") << 4 << 14 << 1;
        QTest::newRow("unreadable") << QByteArray("tabcolm=99999999999999999999\nfont\\text_pointSize=x\nbigsize=abc") << 4 << 14 << 1;
        // The other two keys are absent here and take their defaults in the ordinary way.
        QTest::newRow("too big for a number") << QByteArray("bigsize=99999999999999999999") << 4 << 14 << 1;
        QTest::newRow("negative") << QByteArray("tabcolm=-4\nfont\\text_pointSize=-12\nbigsize=-5") << 4 << 14 << 1;
        QTest::newRow("huge") << QByteArray("tabcolm=1000\nfont\\text_pointSize=5000\nbigsize=4096") << 4 << 14 << 1;
        // Together with the row above this brackets the upper limits: a tab width of 1, a font
        // size of 40 and a bigsize of 256 are kept, while 1000, 5000 and 4096 are replaced.
        QTest::newRow("unusual but fine") << QByteArray("tabcolm=1\nfont\\text_pointSize=40\nbigsize=256") << 1 << 40 << 256;
    }
    void unusableValuesLoadAsDefaults()
    {
        QFETCH(QByteArray, lines);
        QFETCH(int, tab);
        QFETCH(int, textSize);
        QFETCH(int, bigSize);
        QTemporaryDir dir;
        writeIni(dir, "[General]\n" + lines + "\n");
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        QCOMPARE(s.tabcolm, tab);
        QCOMPARE(s.textFont.pointSize(), textSize);
        QCOMPARE(s.bigsize, bigSize);
    }

    void sameDaySavesMakeOneBackup()
    {
        QTemporaryDir dir;
        const QString path = writeIni(dir, "[General]\ntabcolm=8\n");
        // Dated yesterday, the file is due for a backup at the first save. That save gives it
        // today's date, so the next two add no generation.
        setDay(path, 1);
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        s.save(folder(dir));
        s.save(folder(dir));
        s.save(folder(dir));
        QVERIFY(QFile::exists(path + QStringLiteral(".bak1")));
        QVERIFY(!QFile::exists(path + QStringLiteral(".bak2")));
        // The backup equals the hand-written bytes, without a byte order mark, so it was taken
        // before save() rewrote the file.
        QCOMPARE(readAll(path + QStringLiteral(".bak1")), QByteArray("[General]\ntabcolm=8\n"));
    }

    void rotationAcrossDays()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/torbalo.ini");
        // Four days, each with its first save: the state before it is kept.
        for (int day = 1; day <= 4; ++day) {
            writeIni(dir, "state " + QByteArray::number(day));
            // Day 1 is dated nine days back and day 4 six days back, so each state is one day
            // newer than the one before and starts a new generation.
            setDay(path, 10 - day);
            AppSettings::backupIniFile(path, 3);
        }
        // The fourth call moves state 3 to .bak2 and state 2 to .bak3 and copies state 4 to .bak1.
        // State 1 drops out because only three generations are kept.
        QCOMPARE(readAll(path + QStringLiteral(".bak1")), QByteArray("state 4"));
        QCOMPARE(readAll(path + QStringLiteral(".bak2")), QByteArray("state 3"));
        QCOMPARE(readAll(path + QStringLiteral(".bak3")), QByteArray("state 2"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".bak4")));
    }

    // With a count of 1 there is no rotation: the first call creates .bak1, and the calls for
    // states 2 and 3 leave it as it is.
    void rotationBelowTwoKeepsFirstBackup()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/torbalo.ini");
        for (int day = 1; day <= 3; ++day) {
            writeIni(dir, "state " + QByteArray::number(day));
            setDay(path, 10 - day);
            AppSettings::backupIniFile(path, 1);
        }
        QCOMPARE(readAll(path + QStringLiteral(".bak1")), QByteArray("state 1"));
    }

    // The copy made as .bak1 carried the time of copying, so on the next day
    // it looked as if the file had already been backed up and every other
    // day's generation was skipped.
    void rotationOverFourDaysOfSaves()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/torbalo.ini");
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        QCOMPARE(s.backupcnt, 3);
        for (int day = 1; day <= 4; ++day) {
            // Two saves a day: only the first may start a generation.
            for (int save = 0; save < 2; ++save) {
                // The value encodes the day and the save, so day 3 writes 30 and then 31. The
                // checks below can read from it which state a backup holds.
                s.tabcolm = day * 10 + save;
                QVERIFY(s.save(folder(dir)));
            }
            // The night passes: every file is a day older.
            for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files)) {
                QFile file(f.filePath());
                QVERIFY(file.open(QIODevice::ReadOnly));
                // Each file is shifted from its own time, so the backups age along with the
                // settings file and the distances between them stay the same.
                QVERIFY(file.setFileTime(f.lastModified().addDays(-1), QFileDevice::FileModificationTime));
            }
        }
        // Each generation holds the last state of the day before a first save.
        QVERIFY(readAll(path + QStringLiteral(".bak1")).contains("tabcolm=31\n"));
        // The first save of day 4 copied the 31 left by day 3, which pushed 21 and 11 back one
        // place each. Day 1 began without a file, so four days make just three generations.
        QVERIFY(readAll(path + QStringLiteral(".bak2")).contains("tabcolm=21\n"));
        QVERIFY(readAll(path + QStringLiteral(".bak3")).contains("tabcolm=11\n"));
        QVERIFY(readAll(path).contains("tabcolm=41\n"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".bak4")));
    }

    // Saving went on as if it had worked: a write cut short by a full disk
    // left a cut-off settings file in place of the old one.
    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<int>("oldEntries");   // history entries in the old file
        QTest::addColumn<int>("newEntries");   // and in the record when it is saved
        // Three hundred entries make the old file nearly 3 kB, so even copying it exceeds the
        // limit of 1024 bytes. In the other row the old file is only 36 bytes, and the new entries
        // make the output too long.
        QTest::newRow("copy cut short") << 300 << 0;
        QTest::newRow("settings cut short") << 0 << 300;
    }
    void failedSaveKeepsOldFile()
    {
        QFETCH(int, oldEntries);
        QFETCH(int, newEntries);
        QTemporaryDir dir;
        // The CRLF line ends differ from the LF that save() writes, so a rewritten file would not
        // compare equal to this one.
        QByteArray old = "[General]\r\ntabcolm=8\r\nhistory=";
        for (int i = 0; i < oldEntries; ++i)
            old += "entry" + QByteArray::number(i) + ", ";
        old += "last\r\n";
        const QString path = writeIni(dir, old);
        // Dated today, the file is not due for a backup, so the folder should hold nothing but
        // torbalo.ini at the end.
        setDay(path, 0);
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        s.tabcolm = 2;
        for (int i = 0; i < newEntries; ++i)
            s.history << QStringLiteral("new entry %1").arg(i);
        // Has to be registered before the call that warns, and the test fails if no such message
        // arrives. The path is escaped because its dots would otherwise match any character.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path)));
        bool saved = true;
        {
            FileSizeLimit limit(1024);
            QVERIFY(limit.isActive());
            // The result is carried out of the block, so the checks run after the limit object is
            // gone.
            saved = s.save(folder(dir));
        }
        QVERIFY(!saved);
        QCOMPARE(readAll(path), old);
        // Hidden entries are listed too, so a temporary file left behind by the failed save would
        // show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("torbalo.ini")});
    }

    // The byte-order-mark rewrite truncated the file first: a write cut short
    // by three bytes lost the end of the settings.
    void bomRewriteCutShortKeepsFile()
    {
        QTemporaryDir dir;
        // This is 20 bytes. With the three-byte mark the rewrite needs 23, and the limit set below
        // allows 21.
        const QByteArray old = "[General]\ntabcolm=8\n";
        const QString path = writeIni(dir, old);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path)));
        bool rewritten = true;
        {
            // Room for the old bytes but not for the mark in front of them.
            FileSizeLimit limit(old.size() + 1);
            QVERIFY(limit.isActive());
            rewritten = AppSettings::writeUtf8Bom(path);
        }
        QVERIFY(!rewritten);
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("torbalo.ini")});
    }

    // A generation that could not be removed or copied went unnoticed.
    void backupFailureIsReported_data()
    {
        // The two rows stop the backup at different points: in the first the oldest generation
        // cannot be removed, in the second the copy of the current file does not fit.
        QTest::addColumn<bool>("folderInTheWay");
        QTest::addColumn<bool>("limited");
        QTest::newRow("old generation is a folder") << true << false;
        QTest::newRow("copy cut short") << false << true;
    }
    void backupFailureIsReported()
    {
        QFETCH(bool, folderInTheWay);
        QFETCH(bool, limited);
        QTemporaryDir dir;
        // Comes to 4117 bytes, well over the 1024 that the limited row allows.
        const QByteArray content = "[General]\ntabcolm=8\n" + QByteArray(4096, '#') + "\n";
        const QString path = writeIni(dir, content);
        // Yesterday's date makes a backup due; without it backupIniFile() would have no reason to
        // copy anything.
        setDay(path, 1);
        if (folderInTheWay)
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("torbalo.ini.bak3/inside")));
        // Matches on the file name alone, so a message that names one of the .bak files is
        // accepted as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("torbalo\\.ini")));
        bool backedUp = true;
        {
            FileSizeLimit limit(limited ? 1024 : RLIM_INFINITY);
            QVERIFY(limit.isActive());
            backedUp = AppSettings::backupIniFile(path, 3);
        }
        QVERIFY(!backedUp);
        QCOMPARE(readAll(path), content);
        // Holds for both rows: a cut-off copy must not remain as .bak1, and a rotation that fails
        // must not go on to make a new one.
        QVERIFY(!QFile::exists(path + QStringLiteral(".bak1")));
        // The settings are still written, but the save says something went wrong.
        if (folderInTheWay) {
            AppSettings &s = AppSettings::instance();
            s.load(folder(dir));
            s.tabcolm = 5;
            // Each call to ignoreMessage() covers one message, and the earlier one was used up by
            // backupIniFile().
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("torbalo\\.ini")));
            QVERIFY(!s.save(folder(dir)));
            QVERIFY(readAll(path).contains("tabcolm=5\n"));
        }
    }

    void saveInReadOnlyFolderIsReported()
    {
        // The superuser can write to the folder whatever its mode, so the failure this test needs
        // would not occur.
        if (geteuid() == 0)
            QSKIP("root ignores folder permissions");
        QTemporaryDir dir;
        const QString path = writeIni(dir, "[General]\ntabcolm=8\n");
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        s.tabcolm = 3;
        const QFileDevice::Permissions folderMode = QFile::permissions(dir.path());
        // Read and execute still allow the existing file to be opened, but no entry can be
        // created, renamed or removed in the folder.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path)));
        const bool saved = s.save(folder(dir));
        // The old mode is restored before the checks, because a failing check leaves the slot at
        // once and QTemporaryDir could then not delete the folder's content.
        QFile::setPermissions(dir.path(), folderMode);
        QVERIFY(!saved);
        QCOMPARE(readAll(path), QByteArray("[General]\ntabcolm=8\n"));
    }

    void pushHistoryRules()
    {
        QStringList list{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")};
        // An entry already in the list moves to the front instead of appearing twice, so b, a, c
        // becomes a, b, c.
        pushHistory(list, QStringLiteral("a"), 3);
        QCOMPARE(list, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // A new entry goes to the front, and the last one, c, is dropped to stay within the limit
        // of 3.
        pushHistory(list, QStringLiteral("d"), 3);
        QCOMPARE(list, (QStringList{QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("b")}));
        // Blank text is ignored, so neither the length nor the first entry changes.
        pushHistory(list, QStringLiteral("  "), 3);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.first(), QStringLiteral("d"));
    }

    // An empty field became one empty exclusion entry.
    void exclusionListFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("blank") << QStringLiteral("   ") << QStringList();
        QTest::newRow("one") << QStringLiteral("CVS") << QStringList{QStringLiteral("CVS")};
        QTest::newRow("two") << QStringLiteral("CVS, .git") << QStringList{QStringLiteral("CVS"), QStringLiteral(".git")};
        // The separator is a comma followed by a space, so a bare comma is part of the entry.
        QTest::newRow("comma kept") << QStringLiteral("a,b, c") << QStringList{QStringLiteral("a,b"), QStringLiteral("c")};
        // Splitting gives "a", an empty piece and "b"; empty pieces are dropped, and the trailing
        // separator in the next row works the same way.
        QTest::newRow("double separator") << QStringLiteral("a, , b") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("trailing") << QStringLiteral("a, ") << QStringList{QStringLiteral("a")};
    }
    void exclusionListFromText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, list);
        QCOMPARE(OptionValues::splitList(text), list);
        // The round trip is required for the list, not for the text: "a, , b" gives two entries,
        // and those two must survive joining and splitting again.
        QCOMPARE(OptionValues::splitList(OptionValues::joinList(list)), list);
    }

    void pathsFromInput()
    {
        QCOMPARE(OptionValues::defaultPathFromInput(QStringLiteral("C:\\work\\src")), QStringLiteral("C:/work/src"));
        QCOMPARE(OptionValues::backupFolderFromInput(QStringLiteral("\\back\\up")), QStringLiteral("backup"));
    }

    // The search form's initial states were never written, so the option
    // dialog's choice was gone at the next start.
    void searchDefaultsAreStored()
    {
        QTemporaryDir dir;
        AppSettings &s = AppSettings::instance();
        s.load(folder(dir));
        // Both options have to start as false; otherwise finding them true after the reload would
        // prove nothing about the file.
        QVERIFY(!s.grep_case);
        QVERIFY(!s.grep_subdir);
        s.grep_case = true;
        s.grep_subdir = true;
        QVERIFY(s.save(folder(dir)));
        s.grep_case = s.grep_subdir = false;
        s.load(folder(dir));
        QVERIFY(s.grep_case);
        QVERIFY(s.grep_subdir);
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The .moc include
// below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
