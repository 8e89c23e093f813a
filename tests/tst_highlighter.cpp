/*
 * Checks how language definition files are read and how documents are coloured from them, by
 * turning a coloured document into a string of letters and comparing it with an expected one. Test
 * files go to a temporary list folder, LanguageConfig reads and caches them, Highlighter applies
 * them to a QTextDocument, and codes() reads the colours back from the block layouts.
 * LanguageConfig and AppSettings are shared by the whole process, so a test that changes their
 * folder or colours has to leave them as the next one expects. The palette must be set before a
 * Highlighter is used, or codes() cannot recognise its formats.
 */
#include "highlight/highlighter.h"
#include "highlight/languageconfig.h"
#include "settings/appsettings.h"

#include "debuglines.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace {

// Foreground colours chosen so each format can be told apart by one letter.
struct Palette {
    const char *code;
    // A pointer to the setting that holds this colour, so a loop over the table can put the test
    // colours into AppSettings again after a load.
    QColor AppSettings::*member;
    QColor colour;
};
// The red values differ from row to row because codes() finds the letter by foreground colour.
// With two equal colours the later row would win, as the loop there does not stop at a match.
const Palette kPalette[] = {
    {"c", &AppSettings::color_commentcolor, QColor(1, 0, 0)},
    {"l", &AppSettings::color_reteralcolor, QColor(2, 0, 0)},
    {"k", &AppSettings::color_keywordcolor, QColor(3, 0, 0)},
    {"r", &AppSettings::color_reservecolor, QColor(4, 0, 0)},
    {"v", &AppSettings::color_valuecolor, QColor(5, 0, 0)},
    {"n", &AppSettings::color_fnamecolor, QColor(6, 0, 0)},
    {"f", &AppSettings::color_findcolor1, QColor(7, 0, 0)},
};

// The word int stands under both WordReserve and WordKeywords, and the keyword size 12 ends in a
// number, so the colour tests can tell which rule wins where two match the same text: int comes
// out as reserve, the 12 as a value.
const char *const kCLike =
    "// C-like\n"
    "[langoption]\n"
    "suffix=c/h\n"
    "splitext=.\n"
    "[comment]\n"
    "singleLine=//.*$\n"
    "multiLineStart=/\\*\n"
    "multiLineEnd=\\*/\n"
    "[reserve]\n"
    "#include\n"
    "[WordReserve]\n"
    "int\n"
    "[keywords]\n"
    "->\n"
    "size 12\n"
    "[WordKeywords]\n"
    "return\n"
    "int\n";

// One letter per character of a block: the format that shows there, "." for none.
QString codes(const QTextBlock &block)
{
    // length() counts the block separator too: a line of three characters has length 4 and gives
    // three dots, an empty line gives an empty string.
    QString out(block.length() - 1, QLatin1Char('.'));
    const auto ranges = block.layout()->formats();
    for (const QTextLayout::FormatRange &r : ranges) {
        // Stays in the result when the colour is not in the palette, so an unexpected format shows
        // up in the comparison instead of passing for uncoloured text.
        QString code = QStringLiteral("?");
        for (const Palette &p : kPalette) {
            if (r.format.foreground().color() == p.colour)
                code = QLatin1String(p.code);
        }
        // 75 is QFont::Bold in Qt 5, so a file name yields n only when it is bold as well as in
        // the right colour.
        if (code == QLatin1String("n") && r.format.fontWeight() != 75)
            code = QStringLiteral("N");   // file-name colour without bold
        // Ranges are written in list order, so where two overlap the later letter stays. The
        // second bound keeps a range that reaches past the text from writing outside the string.
        for (int i = r.start; i < r.start + r.length && i < out.size(); ++i)
            out[i] = code.at(0);
    }
    return out;
}

// Joins the blocks with newlines, so an expected string has the same line structure as the text.
// An empty block still adds its empty line.
QString codes(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        lines << codes(b);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase once at the start and
// init before each test function and each data row. A slot ending in _data fills the table for the
// slot of the same name. The files written stay in m_dir until the object goes, so the tests use
// file names of their own.
class TestHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void readFile_data();
    void readFile();
    void lineSplitting();
    void suffixLookup();
    void rereadWhenTouched();
    void missingFileGivesNoRecord();

    void colours_data();
    void colours();
    void grepMode();
    void findWords();
    void visibleOnly();
    void blockCommentFollowsEdits();
    void protectedRange();
    void noLanguageClearsOldComments();
    void badLanguageFiles_data();
    void badLanguageFiles();
    void longLineOfQuotes();

    void langlistSurvivesSave();
    void shippedLanguages_data();
    void shippedLanguages();

private:
    void writeLang(const QString &name, const QByteArray &body);
    QString paint(const QString &language, const QString &text, bool grep = false,
                  const QString &find = QString());

    QTemporaryDir m_dir;
    // Folder of the .lst files, with the trailing slash that writeLang() relies on when it appends
    // the file name.
    QString m_list;
};

void TestHighlighter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_list = m_dir.path() + QLatin1String("/list/");
    QVERIFY(QDir().mkpath(m_list));
    LanguageConfig::instance().setListFolder(m_list);

    AppSettings &s = AppSettings::instance();
    s.color_backcolor = QColor(0, 0, 9);
    for (const Palette &p : kPalette)
        s.*(p.member) = p.colour;

    writeLang(QStringLiteral("clike"), kCLike);
    writeLang(QStringLiteral("wordif"), "[WordKeywords]\nif\n\n\n\n");
    writeLang(QStringLiteral("plainif"), "[keywords]\nif\n\n\n\n");
    // Both block comment markers are empty, which gives a language with a one-line comment only.
    // The apostrophe that starts it opens a literal in clike.
    writeLang(QStringLiteral("basic"),
              "[comment]\nsingleLine='.*$\nmultiLineStart=\nmultiLineEnd=\n[WordKeywords]\nDim\n");
    writeLang(QStringLiteral("hash"), "[comment]\nsingleLine=#.*$\n[WordKeywords]\nif\n\n");
}

// Gives each test the same suffix table: entry i of the names belongs to entry i of the values,
// where a slash separates the suffixes. It also undoes the lists that shippedLanguages() loads,
// but it does not reset the colours.
void TestHighlighter::init()
{
    AppSettings &s = AppSettings::instance();
    s.langlistNames = QStringList{QStringLiteral("clike"), QStringLiteral("hash")};
    s.langlistValues = QStringList{QStringLiteral("c/h/cpp"), QStringLiteral("sh/h")};
}

// Truncates, so a second call with the same name replaces the file, and the data is written out
// when f is destroyed on return. A failed QVERIFY leaves only this helper; the calling test runs
// on with the failure recorded.
void TestHighlighter::writeLang(const QString &name, const QByteArray &body)
{
    QFile f(m_list + name + QLatin1String(".lst"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(body);
}

// Colours the text in a fresh document, so no state carries over from another case. The language
// is given by name, with a null suffix. A null find means no search at all, while an empty but
// non-null one would still be set as a pattern.
QString TestHighlighter::paint(const QString &language, const QString &text, bool grep,
                               const QString &find)
{
    QTextDocument doc;
    doc.setPlainText(text);
    Highlighter hl(&doc);
    hl.setGrepMode(grep);
    hl.setLanguage(QString(), language);
    if (!find.isNull())
        hl.setFindPattern(QRegExp(find));
    return codes(doc);
}

void TestHighlighter::readFile_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected");

    // regexp2 lands in index 1, as the keys count from 1 and the array from 0. The star is stored
    // with a backslash in front, so a*b becomes a\*b.
    QTest::newRow("star-escaped") << QByteArray("[langoption]\nregexp2=a*b\nsplitext=.\n\n\n")
                                  << "regexp" << QStringList{"", "a\\*b", "", "", ""};
    QTest::newRow("second-langoption")
        << QByteArray("[langoption]\nsuffix=x\nsplitext=.\nsuffix=y\n[langoption]\nsuffix=z\n")
        << "suffix" << QStringList{"z"};
    // Before its section header the key is ignored. The expected list still has one entry, an
    // empty string, because readFile() appends the field whatever it holds.
    QTest::newRow("splitext-outside")
        << QByteArray("splitext=.\n[langoption]\nsuffix=a\n\n\n") << "splitext" << QStringList{""};
    // The line of blanks and the // line are dropped, but the two leading spaces of foo are kept
    // as part of the word.
    QTest::newRow("blank-and-indented")
        << QByteArray("[keywords]\n   \n  foo\nbar\n//note\n\n") << "keywords"
        << QStringList{"  foo", "bar"};
    // The [comment] line does not become a word itself, yet the line after it is expected in the
    // WordReserve list.
    QTest::newRow("key-after-header-is-word")
        << QByteArray("[WordReserve]\nint\n[comment]\nsingleLine=#\n\n") << "wordReserve"
        << QStringList{"int", "singleLine=#"};
    QTest::newRow("comment-keys")
        << QByteArray("[comment]\nsingleLine=--.*\nmultiLineStart=\\{\nmultiLineEnd=\\}\n\n")
        << "comment" << QStringList{"--.*", "\\{", "\\}"};
    // [Keywords] is not taken for a header, so foo belongs to no list and only bar is read.
    QTest::newRow("headers-case-sensitive")
        << QByteArray("[Keywords]\nfoo\n[keywords]\nbar\n\n") << "keywords" << QStringList{"bar"};
}

void TestHighlighter::readFile()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);

    writeLang(QStringLiteral("probe"), body);
    // The rows rewrite the same probe.lst in quick succession, so the cached record of the row
    // before has to go; file times alone might not tell the two apart.
    LanguageConfig::instance().clear();
    const LanguageOption *opt = LanguageConfig::instance().languageOption(QString(), QStringLiteral("probe"));
    QVERIFY(opt);
    QStringList actual;
    if (field == QLatin1String("regexp"))
        actual = QStringList{opt->regexp[0], opt->regexp[1], opt->regexp[2], opt->regexp[3], opt->regexp[4]};
    else if (field == QLatin1String("suffix"))
        actual << opt->suffix;
    else if (field == QLatin1String("splitext"))
        actual << opt->splitext;
    else if (field == QLatin1String("keywords"))
        actual = opt->keywords;
    else if (field == QLatin1String("wordReserve"))
        actual = opt->wordReserve;
    else if (field == QLatin1String("comment"))
        actual = QStringList{opt->singleLine, opt->multiLineStart, opt->multiLineEnd};
    QCOMPARE(actual, expected);
}

void TestHighlighter::lineSplitting()
{
    LanguageConfig &lc = LanguageConfig::instance();
    // Five or more CRLF lines: split at CRLF, no CR left behind.
    writeLang(QStringLiteral("crlf"), "[keywords]\r\nfoo\r\nbar\r\n\r\nbaz\r\n");
    // The header, foo, bar, the blank line and baz make exactly five CRLF ends, the smallest
    // number for which this split applies.
    const LanguageOption *opt = lc.languageOption(QString(), QStringLiteral("crlf"));
    QVERIFY(opt);
    QCOMPARE(opt->keywords, (QStringList{"foo", "bar", "baz"}));

    // Fewer than five CRLF lines fall back to LF and keep the CRs.
    writeLang(QStringLiteral("shortcrlf"), "[keywords]\r\nfoo\r\nbar");
    // Only two CRLF ends here. The header is still recognised with its CR, while foo keeps its own
    // and bar, the last line, has none.
    opt = lc.languageOption(QString(), QStringLiteral("shortcrlf"));
    QVERIFY(opt);
    QCOMPARE(opt->keywords, (QStringList{"foo\r", "bar"}));

    // CR only: one long line, nothing taken, nothing breaks.
    writeLang(QStringLiteral("cronly"), "[keywords]\rfoo\rbar\r");
    opt = lc.languageOption(QString(), QStringLiteral("cronly"));
    QVERIFY(opt);
    QVERIFY(opt->keywords.isEmpty());
}

void TestHighlighter::suffixLookup()
{
    LanguageConfig &lc = LanguageConfig::instance();
    QCOMPARE(lc.languageForSuffix(QStringLiteral("cpp")), QStringLiteral("clike"));
    QCOMPARE(lc.languageForSuffix(QStringLiteral("sh")), QStringLiteral("hash"));
    // Both languages list "h": the first one wins.
    QCOMPARE(lc.languageForSuffix(QStringLiteral("h")), QStringLiteral("clike"));
    // Suffixes compare case-sensitively.
    QCOMPARE(lc.languageForSuffix(QStringLiteral("CPP")), QString());
    QCOMPARE(lc.languageForSuffix(QString()), QString());
    QVERIFY(!lc.languageOption(QStringLiteral("xyz"), QString()));

    // Shows the same choice through the Highlighter: with clike, int is reserved and # if stays
    // plain. The hash language would have coloured the comment and both ifs.
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("int x; # if\nif"));
    Highlighter hl(&doc);
    hl.setLanguage(QStringLiteral("h"), QString());
    QCOMPARE(codes(doc), QStringLiteral("rrr........\n.."));
}

void TestHighlighter::rereadWhenTouched()
{
    LanguageConfig &lc = LanguageConfig::instance();
    writeLang(QStringLiteral("touch"), "[WordKeywords]\nold\n\n\n\n");
    const LanguageOption *first = lc.languageOption(QString(), QStringLiteral("touch"));
    QVERIFY(first);
    QCOMPARE(first->wordKeywords, QStringList{"old"});
    // Unchanged file: the cached record comes back.
    QCOMPARE(lc.languageOption(QString(), QStringLiteral("touch")), first);

    writeLang(QStringLiteral("touch"), "[WordKeywords]\nnew\n\n\n\n");
    QFile f(m_list + QLatin1String("touch.lst"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Moves the file time a minute ahead, because the rewrite may fall within the same clock tick
    // as the first write and would then look unchanged. From here on first must not be used, as
    // its record may have been replaced.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    f.close();

    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old new"));
    Highlighter hl(&doc);
    hl.setLanguage(QString(), QStringLiteral("touch"));
    QCOMPARE(codes(doc), QStringLiteral("....kkk"));
}

void TestHighlighter::missingFileGivesNoRecord()
{
    LanguageConfig &lc = LanguageConfig::instance();
    writeLang(QStringLiteral("gone"), "[WordKeywords]\nx\n");
    QVERIFY(lc.languageOption(QString(), QStringLiteral("gone")));
    QVERIFY(QFile::remove(m_list + QLatin1String("gone.lst")));
    // Still cached, but a deleted file makes the request fail.
    QVERIFY(!lc.languageOption(QString(), QStringLiteral("gone")));

    QTextDocument doc;
    doc.setPlainText(QStringLiteral("x 12 \"s\""));
    Highlighter hl(&doc);
    {
        // The rule object lives only around the one call that should write the message.
        // ignoreMessage also fails the test if the message does not come. The two quoted strings
        // in it are the suffix, empty here, and the language name.
        const ProgramDebugRule debug(true);
        QTest::ignoreMessage(QtDebugMsg, "\"\" \"gone\" LanguageOption Readfile error");
        hl.setLanguage(QString(), QStringLiteral("gone"));
    }
    // No language rules, not even values; literals are always coloured.
    QCOMPARE(codes(doc), QStringLiteral(".....lll"));
}

void TestHighlighter::colours_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("expected");

    const QString none;
    // wordif wants whole words, so the if inside elif stays plain. The next row has the same word
    // under [keywords] and colours it there too.
    QTest::newRow("word-keyword") << "wordif" << "if (if) elif" << none << "kk..kk......";
    QTest::newRow("plain-keyword") << "plainif" << "if (if) elif" << none << "kk..kk....kk";
    QTest::newRow("reserve-over-keyword") << "clike" << "int x->y" << none << "rrr..kk.";
    QTest::newRow("reserve-plain") << "clike" << "#include <a>" << none << "rrrrrrrr....";
    // The keyword size 12 covers seven characters, then the value rule repaints the last two,
    // giving kkkkkvv. 0x1F and true count as values as well.
    QTest::newRow("value-over-keyword") << "clike" << "size 12; 0x1F true" << none
                                        << "kkkkkvv..vvvv.vvvv";
    // The pattern cuts across other rules: int turns from r to f, and ze 1 takes the end of the
    // keyword and the first digit, which leaves si as k and 2 as v.
    QTest::newRow("find-over-all") << "clike" << "int size 12 x" << "int|ze 1"
                                   << "fff.kkffffv..";
    // x* can match the empty string and ^ has no width, so this row and the next check that the
    // scan still ends and paints nothing.
    QTest::newRow("find-empty-match") << "clike" << "int a" << "x*" << "rrr..";
    QTest::newRow("find-anchor") << "clike" << "ab ab" << "^" << ".....";
    QTest::newRow("marker-in-literal") << "clike" << "s = \"a//b\";" << none << "....llllll.";
    QTest::newRow("comment-after-literal") << "clike" << "s = \"a//b\"; // c" << none
                                           << "....llllll..cccc";
    QTest::newRow("line-comment") << "clike" << "x; // int \"q\"" << none << "...cccccccccc";
    QTest::newRow("literal-at-start") << "clike" << "\"\" x" << none << "ll..";
    QTest::newRow("escaped-quote") << "clike" << "\"a\\\"b\" c" << none << "llllll..";
    QTest::newRow("single-quoted") << "clike" << "c = 'x';" << none << "....lll.";
    // The apostrophe starts a comment here, so it must not open a literal; the comment runs over
    // the second apostrophe to the end of the line.
    QTest::newRow("quote-comment-lang") << "basic" << "Dim s 'it's" << none << "kkk...ccccc";
    QTest::newRow("quote-comment-no-literal") << "basic" << "x = 'a' + 'b'" << none
                                              << "....ccccccccc";
    // Without block comments the one-line comment is the weakest rule.
    QTest::newRow("hash-comment") << "hash" << "if x # if" << none << "kk...cckk";
    // The block opens on the third line and closes on the fifth, where the lines after the closer
    // are coloured as usual. The int words inside stay c, whereas in the row above a keyword shows
    // through the one-line comment.
    QTest::newRow("block-lines-3-5") << "clike"
                                     << "a\nb\nx /* int\nint 1\nend */ int\nint"
                                     << none
                                     << ".\n.\n..cccccc\nccccc\ncccccc.rrr\nrrr";
    QTest::newRow("block-one-line") << "clike" << "a /* b */ int /* c */" << none
                                    << "..ccccccc.rrr.ccccccc";
    // An opener counts only outside literals and one-line comments. In this row and the next, the
    // int on the second line would turn to c if it did count.
    QTest::newRow("opener-in-literal") << "clike" << "s = \"/*\";\nint" << none
                                       << "....llll.\nrrr";
    QTest::newRow("opener-after-line-comment") << "clike" << "x // /* no\nint" << none
                                               << "..cccccccc\nrrr";
    // The empty line has no characters to colour but must still pass the open comment on to the
    // line below.
    QTest::newRow("empty-line-in-block") << "clike" << "/*\n\nint\n*/ int" << none
                                         << "cc\n\nccc\ncc.rrr";
    // Block comments do not nest: the second opener is ordinary comment text and the first closer
    // ends the whole block, so int is reserved again.
    QTest::newRow("opener-inside-open-block") << "clike" << "/*\nsee /* old */\nint" << none
                                              << "cc\nccccccccccccc\nrrr";
}

void TestHighlighter::colours()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, expected);
    QCOMPARE(paint(language, text, false, find), expected);
}

void TestHighlighter::grepMode()
{
    // In the first line the 1 of the file name is v, because the value rule comes after the grep
    // rule. In the second, 3 and 5 are values like the 12, and int stays plain as no language is
    // set.
    const QString results = QStringLiteral("::/src/a 1.c\n    3:    5:int x = 12;\nx");
    // Without a language: file lines and values only.
    QCOMPARE(paint(QString(), results, true),
             QStringLiteral("nnnnnnnnnvnn\n....v.....v.........vv.\n."));
    // No one-line comment rule in grep mode, though the language has one.
    QCOMPARE(paint(QStringLiteral("hash"), QStringLiteral("::a#b\n# if"), true),
             QStringLiteral("nnnnn\n..kk"));
    // Outside grep mode "::" lines are ordinary text.
    QCOMPARE(paint(QString(), QStringLiteral("::a 1"), false), QStringLiteral("....."));
}

void TestHighlighter::findWords()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("foo food bar int"));
    Highlighter hl(&doc);
    hl.setLanguage(QString(), QStringLiteral("clike"));
    // The empty word is skipped and takes no number, so the two rules left are zFinds_0 and
    // zFinds_1. With whole words asked for, foo does not match inside food.
    hl.setFindWords(QStringList{QStringLiteral("foo"), QString(), QStringLiteral("int")}, true);
    QCOMPARE(codes(doc), QStringLiteral("fff..........fff"));
    QCOMPARE(hl.ruleNames().filter(QStringLiteral("zFinds")),
             (QStringList{"zFinds_0", "zFinds_1"}));

    hl.setLanguage(QString(), QStringLiteral("clike"));
    hl.setFindWords(QStringList{QStringLiteral("foo")}, false);
    QCOMPARE(codes(doc), QStringLiteral("fff.fff......rrr"));

    // Rule order decides priority: Comment, Grep, KeyWord, Reserve, Value, zFind, zFinds.
    hl.setFindPattern(QRegExp(QStringLiteral("bar")));
    // The expected order is also the ASCII order of the names: capitals come before z, and the
    // underscore in zFind_1 before the s in zFinds_0.
    const QStringList names = hl.ruleNames();
    QCOMPARE(names.first(), QStringLiteral("Comment"));
    QVERIFY(names.indexOf(QStringLiteral("KeyWord_0")) < names.indexOf(QStringLiteral("Reserve_0")));
    QVERIFY(names.indexOf(QStringLiteral("Value")) < names.indexOf(QStringLiteral("zFind_1")));
    QCOMPARE(names.last(), QStringLiteral("zFinds_0"));
    // An empty pattern takes the rule away instead of leaving one that matches everywhere.
    hl.setFindPattern(QRegExp());
    QVERIFY(!hl.ruleNames().contains(QStringLiteral("zFind_1")));
}

// The results view colours a block only when it is about to be shown. The
// colours must be those of a fully highlighted document, also after an edit
// (no colours left at old offsets) and after the searched words change.
void TestHighlighter::visibleOnly()
{
    // The reference: a fresh document with the same text, mode and words but without
    // setVisibleOnly, so it is coloured as a whole.
    auto eager = [](const QString &text, const QStringList &words) {
        QTextDocument doc;
        doc.setPlainText(text);
        Highlighter hl(&doc);
        hl.setGrepMode(true);
        hl.setLanguage(QString(), QString());
        hl.setFindWords(words, false);
        return codes(doc);
    };
    auto showAll = [](QTextDocument &doc, Highlighter &hl) {
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            hl.ensureHighlighted(b);
        return codes(doc);
    };
    const QString results = QStringLiteral("::/src/a 1.c\n    3:    5:int x = 12;\nfoo \"12\" food");
    QTextDocument doc;
    doc.setPlainText(results);
    Highlighter hl(&doc);
    hl.setGrepMode(true);
    // Set before the language and the words, so that neither of those calls colours the document
    // at once.
    hl.setVisibleOnly(&doc);
    hl.setLanguage(QString(), QString());
    hl.setFindWords(QStringList{QStringLiteral("foo")}, false);
    QString none = results;
    none.replace(QRegExp(QStringLiteral("[^\n]")), QStringLiteral("."));
    QCOMPARE(codes(doc), none);   // nothing coloured before it is shown
    QCOMPARE(showAll(doc, hl), eager(results, {QStringLiteral("foo")}));

    // Puts three characters in front of a block that already has colours, turning foo into 7 xfoo.
    // Old ranges left in place would sit three characters too far left.
    QTextCursor cur(doc.findBlockByNumber(2));
    cur.insertText(QStringLiteral("7 x"));
    QCOMPARE(showAll(doc, hl), eager(doc.toPlainText(), {QStringLiteral("foo")}));

    // Created after the earlier calls, so it counts only the signals caused by the new words.
    QSignalSpy stale(&hl, &Highlighter::visibleBlocksStale);
    hl.setFindWords(QStringList{QStringLiteral("x")}, false);
    QVERIFY(stale.count() > 0);
    QCOMPARE(showAll(doc, hl), eager(doc.toPlainText(), {QStringLiteral("x")}));
}

// Editing a line inside a block comment used to see whatever the comment
// stack held after the last line highlighted, not the state above the line.
void TestHighlighter::blockCommentFollowsEdits()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("a\n/* x\nint\nint */\nint\n/* open"));
    Highlighter hl(&doc);
    // Edits reach the highlighter only through a document with a layout, and
    // only after its first delayed pass.
    doc.documentLayout();
    QCoreApplication::processEvents();
    hl.setLanguage(QString(), QStringLiteral("clike"));
    QCOMPARE(codes(doc), QStringLiteral(".\ncccc\nccc\ncccccc\nrrr\nccccccc"));

    QTextCursor cur(doc.findBlockByNumber(2));
    cur.insertText(QStringLiteral("b "));
    QCOMPARE(codes(doc), QStringLiteral(".\ncccc\nccccc\ncccccc\nrrr\nccccccc"));
    // This line comes after the closer, but the last line of the document leaves a comment open.
    // State left over from the end of the document would paint the line as c.
    cur.setPosition(doc.findBlockByNumber(4).position());
    cur.insertText(QStringLiteral("c "));
    QCOMPARE(codes(doc), QStringLiteral(".\ncccc\nccccc\ncccccc\n..rrr\nccccccc"));

    // Closing the comment early uncovers the lines below it.
    cur.setPosition(doc.findBlockByNumber(1).position() + 4);
    cur.insertText(QStringLiteral(" */"));
    QCOMPARE(codes(doc), QStringLiteral(".\nccccccc\n..rrr\nrrr...\n..rrr\nccccccc"));
}

void TestHighlighter::protectedRange()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("f(a); // (x\nint\ng(\"(\") /* ( */ x"));
    Highlighter hl(&doc);
    hl.setLanguage(QString(), QStringLiteral("clike"));
    const auto *d0 = static_cast<BlockData *>(doc.findBlockByNumber(0).userData());
    QVERIFY(d0);
    // The range is half-open: the comment starts at 6 and the line has 11 characters. In the third
    // line it covers the block comment from 7 up to 14, but not the literal before it, which also
    // holds a bracket.
    QCOMPARE(d0->rangeStart, 6);
    QCOMPARE(d0->rangeEnd, 11);
    // A line without a comment carries no BlockData, so code that reads the range has to allow for
    // null.
    QVERIFY(!doc.findBlockByNumber(1).userData());
    const auto *d2 = static_cast<BlockData *>(doc.findBlockByNumber(2).userData());
    QVERIFY(d2);
    QCOMPARE(d2->rangeStart, 7);
    QCOMPARE(d2->rangeEnd, 14);
}

// A document without language rules kept the comment patterns of the one
// shown before it.
void TestHighlighter::noLanguageClearsOldComments()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("x /* int\n// y"));
    Highlighter hl(&doc);
    hl.setLanguage(QStringLiteral("c"), QString());
    QCOMPARE(codes(doc), QStringLiteral("..cccccc\ncccc"));
    {
        // A document of a language without a file is no news: said only when asked for.
        const DebugLines written;
        // txt is in neither suffix list set by init(), so no language is found and the comment
        // rules of clike have to go.
        hl.setLanguage(QStringLiteral("txt"), QString());
        QVERIFY2(DebugLines::lines().isEmpty(), qPrintable(DebugLines::lines().join(QLatin1Char('\n'))));
    }
    QCOMPARE(codes(doc), QStringLiteral("........\n...."));
    hl.setLanguage(QString(), QString());
    QCOMPARE(codes(doc), QStringLiteral("........\n...."));
}

void TestHighlighter::badLanguageFiles_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    // Holds patterns that do not compile, such as a lone opening bracket. The number and the
    // literal must be coloured all the same.
    QTest::newRow("invalid-regexps")
        << QByteArray("[comment]\nsingleLine=(\nmultiLineStart=[\nmultiLineEnd=)\n"
                      "[keywords]\n(int\n[WordKeywords]\nx++\n[reserve]\n*\n")
        << "...vv.lll";
    // These patterns can match without taking a character, so a scan that counts on each match
    // moving it forward could loop on the spot.
    QTest::newRow("empty-matching-markers")
        << QByteArray("[comment]\nsingleLine=$\nmultiLineStart=a*\nmultiLineEnd=b*\n"
                      "[keywords]\nq*\n\n")
        << "...vv.lll";
    // The length is passed because the leading NUL would otherwise end the string at once.
    QTest::newRow("binary")
        << QByteArray("\x00\xff\xfe[keywords]\n\x01\x02\n\xc3\x28\n\n\x00", 17)
        << "...vv.lll";
    QTest::newRow("cr-only")
        << QByteArray("[comment]\rsingleLine=//.*$\r[WordReserve]\rint\r") << "...vv.lll";
}

void TestHighlighter::badLanguageFiles()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    writeLang(QStringLiteral("bad"), body);
    LanguageConfig::instance().clear();
    // Only the first line is compared. The empty line, the stray closer and the opener after it
    // are run through as well, but their colours are not checked.
    QCOMPARE(paint(QStringLiteral("bad"), QStringLiteral("in 12 \"s\"\n\n*/ /*\nx")).section('\n', 0, 0),
             expected);
}

// Long lines full of quotes and markers must still finish.
void TestHighlighter::longLineOfQuotes()
{
    QString line;
    // Each turn adds ten characters with two literals that hold comment markers, so a line grows
    // to just over 30,000 characters.
    for (int i = 0; i < 3000; ++i)
        line += QStringLiteral("\"//\" \"/*\" ");
    line += QStringLiteral("// end /*");
    QTextDocument doc;
    doc.setPlainText(line + QLatin1Char('\n') + line + QStringLiteral("\nint"));
    Highlighter hl(&doc);
    hl.setLanguage(QString(), QStringLiteral("clike"));
    const QString out = codes(doc);
    QCOMPARE(out.left(10), QStringLiteral("llll.llll."));
    QVERIFY(out.endsWith(QStringLiteral("ccccccccc\nrrr")));
}

void TestHighlighter::langlistSurvivesSave()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    {
        QFile f(folder + QLatin1String("torbalo.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\ntabcolm=4\n\n[langlist]\ncpp=cpp/h\npython=py\n");
    }
    AppSettings &s = AppSettings::instance();
    const QStringList names = s.langlistNames;
    const QStringList values = s.langlistValues;
    s.load(folder);
    QCOMPARE(s.langlistNames, (QStringList{"cpp", "python"}));
    QCOMPARE(s.langlistValues, (QStringList{"cpp/h", "py"}));
    s.save(folder);
    // Emptied so that the second load has to bring the lists back from the saved file, instead of
    // finding them still in memory.
    s.langlistNames.clear();
    s.langlistValues.clear();
    s.load(folder);
    QCOMPARE(s.langlistNames, (QStringList{"cpp", "python"}));
    QCOMPARE(s.langlistValues, (QStringList{"cpp/h", "py"}));
    s.langlistNames = names;
    s.langlistValues = values;
    // init() resets the two lists before the next test but not the colours, which load() may have
    // replaced, so the palette is set again here.
    for (const Palette &p : kPalette)
        s.*(p.member) = p.colour;
}

void TestHighlighter::shippedLanguages_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("cpp") << "cpp" << "#include <x> // c\nint f() { return 0x1F; } /* a\n \"s\" */ x->y" << "rrrrrrrr.....cccc\nrrr.......kkkkkk.vvvv....cccc\nccccccc..kk.";
    QTest::newRow("h") << "h" << "static const char *s = \"a\\\"b\";" << "rrrrrr.rrrrr.rrrr......llllll.";
    QTest::newRow("py") << "py" << "@dec\ndef f(x): # note\n    return 'a' if x else None" << "rrrr\nrrr.......cccccc\n....kkkkkk.lll.kk...kkkk.rrrr";
    // The blank before # belongs to the comment match, so cccc covers the blank, the #, another
    // blank and the letter; the # in $# starts no comment.
    QTest::newRow("sh") << "sh" << "if [ -n \"$1\" ]; then echo ${HOME} $# # c\nfi" << "kk......llll....kkkk.rrrr.kkkkkkk.kkcccc\nkk";
    // A semicolon starts a comment at the beginning of a line, but the one behind the value stays
    // plain. The key colour takes in the blank before the equals sign.
    QTest::newRow("ini") << "ini" << "[main]\nkey = 12 ; x\n; comment\nflag=true" << "rrrrrr\nkkkk..vv....\nccccccccc\nkkkk.vvvv";
    QTest::newRow("sql") << "sql" << "SELECT a FROM t where b = 'x' -- c\n/* d */ insert" << "rrrrrr...kkkk...kkkkk.....lll.cccc\nccccccc.rrrrrr";
    QTest::newRow("js") << "js" << "const f = (a) => { return null; } // c" << "rrrrr.........kk...kkkkkk.kkkk....cccc";
    QTest::newRow("json") << "json" << "{\"a\": [1, true]}" << ".lll...v..vvvv..";
    QTest::newRow("log") << "log" << "2024-01-02 ERROR x INFO 42" << "vvvv.vv.vv.rrrrr...kkkk.vv";
    QTest::newRow("txt") << "txt" << "plain 3 words" << "......v......";
}

// The language files and the starter langlist that ship with the program.
void TestHighlighter::shippedLanguages()
{
    QFETCH(QString, suffix);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    AppSettings &s = AppSettings::instance();
    const QString source = QStringLiteral(TESTDATA_DIR "/../../");
    // Replaces the suffix list from init() with the shipped one. The palette has to be set after
    // it, as codes() depends on those colours.
    s.load(source + QLatin1String("resources/"));
    for (const Palette &p : kPalette)
        s.*(p.member) = p.colour;
    QVERIFY(!s.langlistNames.isEmpty());
    LanguageConfig &lc = LanguageConfig::instance();
    lc.setListFolder(source + QLatin1String("list/"));
    lc.clear();

    QTextDocument doc;
    doc.setPlainText(text);
    Highlighter hl(&doc);
    hl.setLanguage(suffix, QString());
    const QString actual = codes(doc);
    // The temporary folder is set again before the comparison, because a failing QCOMPARE returns
    // at once and would leave the shared LanguageConfig on the shipped files.
    lc.setListFolder(m_list);
    lc.clear();
    QCOMPARE(actual, expected);
}

// Text layouts and fonts need a GUI application, so the guiless variant would not do. The moc
// include below is needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestHighlighter)
#include "tst_highlighter.moc"
