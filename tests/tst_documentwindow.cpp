/*
 * Loads, edits and saves files through a real MainWindow, then compares the bytes on disk, the
 * editor's state, the labels, the title and the status bar with what is expected. The tests build
 * their own window and temporary directory, and init() reloads the settings singleton they share.
 * Bytes go from writeBytes() through loadFile() into the pattern editor, typeAtEnd() changes the
 * text, and writeFile() takes it back to disk. A message box blocks the call that opens it, so a
 * BoxAnswer must be alive before a load or save that may ask.
 */
#include "app/mainwindow.h"
#include "document/documentfile.h"
#include "document/documentmessages.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"
#include "documentfixtures.h"
#include "windowfixtures.h"
#include "filesizelimit.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace DocumentFixtures;
using namespace WindowFixtures;

namespace {

// Answers the next message box with button and keeps its text.
class BoxAnswer : public QObject
{
public:
    // The timer keeps polling while the object lives, so a second box is answered too and count
    // tells how many came. Its timeouts arrive inside the box's own event loop, which is how a
    // blocking question gets answered from the test's single thread.
    explicit BoxAnswer(QMessageBox::StandardButton button) : m_button(button)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // With no message box open yet, this timeout does nothing and the next one looks
            // again.
            if (!box)
                return;
            // Copied before the click, because the click ends the box and the waiting caller may
            // then destroy it.
            text = box->text();
            ++count;
            // button() returns null for a standard button the box does not offer, so m_button must
            // be one that the expected box has.
            box->button(m_button)->click();
        });
        m_timer.start(10);
    }

    QString text;
    // Still zero after a save or load means that no question came up.
    int count = 0;

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
};

} // namespace

class TestDocumentWindow : public QObject
{
    Q_OBJECT

private:
    // Must end in a slash, since resetSettings() appends file names to it directly.
    QString appdir;

    void resetSettings()
    {
        // The wildcard also matches names that continue after the extension. The files have to go
        // before load() runs, or settings stored earlier would be read back in.
        for (const QString &name : QDir(appdir).entryList({QStringLiteral("torbalo.ini*")}))
            QFile::remove(appdir + name);
        AppSettings::instance().load(appdir);
    }

private slots:
    void initTestCase()
    {
        // The umask set below it makes the mode of newly created files independent of the shell
        // that starts the test.
        appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        ::umask(022);
    }
    // Qt Test runs this before each test function and again for each data row, so a changed
    // newfile_codeset or backno does not reach the next one.
    void init() { resetSettings(); }

    // The labels kept the last loaded file's encoding for a new document,
    // and were empty at start: a new Shift-JIS document read "UTF-8 LF". The
    // preview editor, before any file was shown in it, had CR line breaks.
    void labelsFollowTheDocument()
    {
        // The new-file settings are changed before the window exists, because the labels are
        // checked straight after construction.
        AppSettings &s = AppSettings::instance();
        s.newfile_codeset = TextEncoding::toInt(Encoding::ShiftJis);
        s.newfile_lb = TextEncoding::toInt(LineBreak::CRLF);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        // The three escaped bytes form one UTF-8 character, so the file is not plain ASCII, and
        // its encoding and line break both differ from the new-file settings.
        writeBytes(path, QByteArray("utf-8 \xe6\x96\x87\n"));
        // Looks for whole label texts, not parts of them, so "LF" is not satisfied by a label
        // reading "CRLF".
        auto shows = [](MainWindow &w, const char *encoding, const char *lineBreak) {
            const QStringList labels = labelTexts(w);
            return labels.contains(QLatin1String(encoding)) && labels.contains(QLatin1String(lineBreak));
        };

        // Empty arguments mean no startup file. The braces matter: with parentheses, this line
        // would declare a function taking two parameters instead of creating a window.
        MainWindow w{QString(), QString()};
        QVERIFY(shows(w, "Shift-JIS", "CRLF"));
        QVERIFY(w.loadFile(path));
        QVERIFY(shows(w, "UTF-8", "LF"));
        w.findChild<QAction *>(QStringLiteral("actNew"))->trigger();
        QVERIFY(shows(w, "Shift-JIS", "CRLF"));
        QVERIFY(w.loadFile(path));
        // The main editor now holds a UTF-8 file with LF, so the labels can only match if they
        // switch to the other tab's document.
        w.formObject().tabWidget->setCurrentIndex(1);   // the preview editor, still new
        QVERIFY(shows(w, "Shift-JIS", "CRLF"));
    }

    // A file with mixed line breaks was written with one kind on save, bytes
    // the user never edited, with no more than a load message as warning.
    void mixedLineBreaksAskBeforeSave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mixed.txt"));
        // Three CRLF, one LF and one CR. CRLF comes first and is also the most frequent, and it is
        // what the editor reports for the document.
        const QByteArray mixed("a\r\nb\nc\r\nd\re\r\n");
        writeBytes(path, mixed);
        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(path));
        CodeEdit *editor = w.patternEditor();
        QCOMPARE(editor->documentLineBreak(), int(LineBreak::CRLF));
        typeAtEnd(editor, QStringLiteral("x"));
        {
            // The block ends this answerer before the one for Yes starts; with both alive, either
            // could click first.
            BoxAnswer no(QMessageBox::No);
            QVERIFY(!w.writeFile(path, editor));
            QCOMPARE(no.count, 1);
            QCOMPARE(no.text, DocumentMessages::askMixedLineBreaks().arg(QStringLiteral("CRLF")));
        }
        // A declined save leaves even the mixed line breaks as they were.
        QCOMPARE(readBytes(path), mixed);
        {
            BoxAnswer yes(QMessageBox::Yes);
            QVERIFY(w.writeFile(path, editor));
            QCOMPARE(yes.count, 1);
        }
        // The lone LF after b and the lone CR after d have become CRLF, while the typed x, which
        // ends the text, gets no break.
        QCOMPARE(readBytes(path), QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nx"));
        // Once written in one kind, the next save asks nothing.
        typeAtEnd(editor, QStringLiteral("y"));
        // Answers No so that an unexpected question makes writeFile() return false, rather than
        // leaving the test waiting in the box.
        BoxAnswer none(QMessageBox::No);
        QVERIFY(w.writeFile(path, editor));
        QCOMPARE(none.count, 0);
    }

    void roundTripThroughEditor_data() { addColumns(); addRows(); }
    void roundTripThroughEditor()
    {
        QFETCH(int, encoding);
        QFETCH(int, lineBreak);
        QFETCH(bool, bom);
        QFETCH(bool, finalBreak);
        // The data columns carry the enums as plain int, hence the casts here and the direct
        // comparisons with documentCodec() and documentLineBreak() below.
        const Fixture f = make(Encoding(encoding), LineBreak(lineBreak), bom, finalBreak);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        writeBytes(path, f.bytes);

        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(path));
        CodeEdit *editor = w.patternEditor();
        QCOMPARE(editor->getFileName(), path);
        QCOMPARE(blocksText(editor), f.text);
        QCOMPARE(editor->documentCodec(), encoding);
        QCOMPARE(editor->documentLineBreak(), lineBreak);
        QCOMPARE(editor->documentBom(), bom);
        QVERIFY(!editor->isReadOnly());
        QVERIFY(!editor->document()->isModified());
        // Loading must not be an undoable step, or undo would take the user back to an editor
        // without the file's text.
        QVERIFY(!editor->document()->isUndoAvailable());
        // The length counts UTF-16 units of the text, not bytes in the file. Each line break
        // counts once, or twice when lineBreak is 2: "a\nb\n" gives 4, or 4 + 2 = 6.
        QCOMPARE(editor->getLoadedLength(), f.text.size() + f.text.count(QLatin1Char('\n')) * (lineBreak == 2 ? 1 : 0));
        QVERIFY(labelTexts(w).contains(QLatin1String(TextEncoding::EncodingNames[encoding])));
        QVERIFY(labelTexts(w).contains(QLatin1String(TextEncoding::LineBreakNames[lineBreak])));
        QCOMPARE(w.statusBar()->currentMessage(), DocumentMessages::loaded().arg(editor->getLoadedLength()));
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo - ") + path);

        // The save goes through although nothing was edited, so the file and its backup must both
        // equal the fixture's bytes, BOM and final break included.
        QVERIFY(w.writeFile(path, editor));
        QCOMPARE(readBytes(path), f.bytes);
        QCOMPARE(readBytes(path + QStringLiteral(".bak.1")), f.bytes);
        QCOMPARE(w.statusBar()->currentMessage(), DocumentMessages::saved());
    }

    // The plain-text export turned U+00A0 into a blank and U+2028 into a line break on save.
    void noBreakSpaceAndLineSeparatorSurviveSave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("u.txt"));
        // The literal is split because a hex escape takes in as many hex digits as follow: without
        // the gaps, b and c would be read as part of the escapes before them.
        const QByteArray bytes("a\xC2\xA0" "b\xE2\x80\xA8" "c\n\nlast\n");
        writeBytes(path, bytes);
        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(path));
        QCOMPARE(DocumentFile::documentText(*w.patternEditor()->document()), blocksText(w.patternEditor()));
        QVERIFY(w.writeFile(path, w.patternEditor()));
        QCOMPARE(readBytes(path), bytes);
    }

    void stray0x00ByteSurvivesEditor()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nul.txt"));
        // The length is given because a QByteArray built from a plain C string would stop at the
        // NUL after 8 bytes; the whole content is 30. A single NUL in text still loads, unlike the
        // run of four that the failed-load tests use.
        const QByteArray bytes("line one\0 with a NUL\nline two\n", 30);
        writeBytes(path, bytes);
        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(path));
        QVERIFY(w.writeFile(path, w.patternEditor()));
        QCOMPARE(readBytes(path), bytes);
    }

    void editedLinesGetTheDocumentsLineBreak()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("crlf.txt"));
        writeBytes(path, "one\r\ntwo\r\n");
        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(path));
        typeAtEnd(w.patternEditor(), QStringLiteral("three\nfour"));
        QVERIFY(w.writeFile(path, w.patternEditor()));
        // The typed "\n" is written as CRLF like the loaded breaks, and the last line stays
        // without one. In the editor the same breaks remain "\n".
        QCOMPARE(readBytes(path), QByteArray("one\r\ntwo\r\nthree\r\nfour"));
        QCOMPARE(w.patternEditor()->toPlainText(), QStringLiteral("one\ntwo\nthree\nfour"));
        QVERIFY(!w.patternEditor()->document()->isModified());
    }

    void readOnlyFileLocksEditor()
    {
        QTemporaryDir dir;
        const QString ro = dir.filePath(QStringLiteral("ro.txt"));
        const QString rw = dir.filePath(QStringLiteral("rw.txt"));
        writeBytes(ro, "locked\n");
        writeBytes(rw, "open\n");
        // The mode has to be set before loading, as the editor's lock and the title marker are
        // checked right after loadFile().
        QVERIFY(::chmod(QFile::encodeName(ro).constData(), 0444) == 0);
        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(ro));
        QVERIFY(w.patternEditor()->isReadOnly());
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo --ReadOnly--  - ") + ro);

        // Written over only when the user agrees (a save used to replace it
        // without a word), and then it stays read-only.
        typeAtEnd(w.patternEditor(), QStringLiteral("x"));
        {
            BoxAnswer no(QMessageBox::No);
            QVERIFY(!w.writeFile(ro, w.patternEditor()));
            QCOMPARE(no.count, 1);
            QCOMPARE(no.text, DocumentMessages::askReadOnly().arg(ro));
        }
        QCOMPARE(readBytes(ro), QByteArray("locked\n"));
        {
            BoxAnswer yes(QMessageBox::Yes);
            QVERIFY(w.writeFile(ro, w.patternEditor()));
            QCOMPARE(yes.count, 1);
        }
        // The x typed into the locked editor is in the file: the read-only state does not stop
        // changes made by code, and writeFile() goes by the user's answer.
        QCOMPARE(readBytes(ro), QByteArray("locked\nx"));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(ro).constData(), &st) == 0);
        // The mask drops the file type bits, leaving only the permission and special mode bits to
        // compare.
        QCOMPARE(st.st_mode & 07777, 0444u);
        // A writable file is saved without a question.
        {
            BoxAnswer none(QMessageBox::No);
            // This writes the document loaded from ro to another path. No question comes, so what
            // counts is the file being written, not the one that was loaded.
            QVERIFY(w.writeFile(rw, w.patternEditor()));
            QCOMPARE(none.count, 0);
        }
        // The save above put the other document's text into rw, so its first content is restored
        // before it is loaded.
        writeBytes(rw, "open\n");

        QVERIFY(w.loadFile(rw));
        QVERIFY(!w.patternEditor()->isReadOnly());
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo - ") + rw);
    }

    // The box column tells where the message must appear: in a message box when true, otherwise in
    // the status bar.
    void failedLoadKeepsDocument_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("box");
        QTest::newRow("binary") << "binary" << DocumentMessages::binaryFile() << false;
        QTest::newRow("folder") << "folder" << DocumentMessages::readError() << false;
        QTest::newRow("missing") << "missing" << DocumentMessages::missing() << false;
        // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
        // load that simply opened it would hang.
        QTest::newRow("fifo") << "fifo" << DocumentMessages::readError() << false;
        QTest::newRow("too large") << "large" << DocumentMessages::tooLarge() << true;
    }
    void failedLoadKeepsDocument()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, box);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.txt"));
        const QString bad = dir.filePath(QStringLiteral("bad.txt"));
        writeBytes(good, "kept\r\n");
        // "missing" matches no branch, so nothing is created under that name. The oversized file
        // exceeds the limit by exactly one byte.
        if (kind == QLatin1String("binary"))
            writeBytes(bad, QByteArray("ab\0\0\0\0cd", 8));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bad.txt")));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(bad).constData(), 0600) == 0);
        else if (kind == QLatin1String("large"))
            writeBytes(bad, QByteArray(int(DocumentFile::SizeLimit) + 1, 'a'));

        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(good));
        CodeEdit *editor = w.patternEditor();
        // The edit gives the failed load something to lose: unsaved text, the modified flag and an
        // undo step.
        typeAtEnd(editor, QStringLiteral("edit"));
        const QStringList labels = labelTexts(w);

        // Present for the rows without a box too; there an unexpected box shows up as a count of 1
        // instead of blocking the run.
        BoxAnswer answer(QMessageBox::Ok);
        QVERIFY(!w.loadFile(bad));
        QCOMPARE(answer.count, box ? 1 : 0);
        if (box)
            QCOMPARE(answer.text, message);
        else
            QCOMPARE(w.statusBar()->currentMessage(), message);
        QCOMPARE(editor->toPlainText(), QStringLiteral("kept\nedit"));
        QCOMPARE(editor->getFileName(), good);
        QVERIFY(editor->document()->isModified());
        QVERIFY(editor->document()->isUndoAvailable());
        QCOMPARE(editor->documentLineBreak(), int(LineBreak::CRLF));
        QCOMPARE(labelTexts(w), labels);
        w.changeFocusTab();
        // The ＊ before the name goes with the modified state checked above.
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo - ＊") + good);
    }

    // A file named on the command line that could not be loaded became an
    // empty document under its name: a save would have written over it.
    void unloadableStartupFileIsNotAdopted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("binary") << "binary";
        QTest::newRow("folder") << "folder";
        QTest::newRow("too large") << "large";
    }
    void unloadableStartupFileIsNotAdopted()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("arg.txt"));
        if (kind == QLatin1String("binary"))
            writeBytes(path, QByteArray("ab\0\0\0\0cd", 8));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("arg.txt")));
        else
            writeBytes(path, QByteArray(int(DocumentFile::SizeLimit) + 1, 'a'));
        // Created before the window, because the constructor already loads the named file and a
        // box shown there would block it.
        BoxAnswer answer(QMessageBox::Ok);
        MainWindow w(path, QString());
        QVERIFY(w.patternEditor()->getFileName().isEmpty());
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo - 新規作成"));

        // Nothing names it, so no save goes there.
        QVERIFY(!w.writeFile(w.patternEditor()->getFileName(), w.patternEditor()));
        // The refused save must neither replace the folder with a file nor, in the binary row,
        // change the eight bytes.
        QCOMPARE(QFileInfo(path).isDir(), kind == QLatin1String("folder"));
        if (kind == QLatin1String("binary"))
            QCOMPARE(readBytes(path), QByteArray("ab\0\0\0\0cd", 8));
    }

    void unrepresentableCharacterAsks_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("declined") << false;
        QTest::newRow("agreed") << true;
    }
    void unrepresentableCharacterAsks()
    {
        QFETCH(bool, agree);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sjis.txt"));
        const QByteArray old = QByteArray::fromHex("93fa967b0d0a").repeated(3);
        writeBytes(path, old);
        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(path));
        QCOMPARE(w.patternEditor()->documentCodec(), int(Encoding::ShiftJis));
        typeAtEnd(w.patternEditor(), QStringLiteral("x") + QString::fromUcs4(U"\U0001F600"));

        BoxAnswer answer(agree ? QMessageBox::Yes : QMessageBox::No);
        QCOMPARE(w.writeFile(path, w.patternEditor()), agree);
        QCOMPARE(answer.count, 1);
        QCOMPARE(answer.text, DocumentMessages::askUnrepresentable().arg(4).arg(QStringLiteral("Shift-JIS")));
        if (agree) {
            // The emoji takes two QChars in the editor, a surrogate pair, yet it is written as a
            // single question mark.
            QCOMPARE(readBytes(path), old + "x?");
            QVERIFY(!w.patternEditor()->document()->isModified());
        } else {
            QCOMPARE(readBytes(path), old);
            // Hidden files are listed as well, so a leftover temporary file or backup from the
            // cancelled save would show here.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sjis.txt")});
            QVERIFY(w.patternEditor()->document()->isModified());
            QCOMPARE(w.statusBar()->currentMessage(), DocumentMessages::saveCancelled());
        }
    }

    void invalidBytesAreReportedAndAsked_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("question");
        // A Shift-JIS lead byte without its trail: the mark shown in its
        // place cannot be written in Shift-JIS, and that question names its line.
        QTest::newRow("sjis") << QByteArray::fromHex("93fa967b0a8c0a").repeated(400) << QStringLiteral("Shift-JIS")
                              << DocumentMessages::askUnrepresentable().arg(2).arg(QStringLiteral("Shift-JIS"));
        // The byte FF never occurs in valid UTF-8. The mark shown for it can be written in UTF-8,
        // so the general question is asked, not the one about a character. The literal is split to
        // keep "cd" out of the hex escape.
        QTest::newRow("utf8") << QByteArray("\xEF\xBB\xBF") + QByteArray("ab\xFF" "cd\n").repeated(100)
                              << QStringLiteral("UTF-8") << DocumentMessages::askNotFaithful().arg(QStringLiteral("UTF-8"));
    }
    void invalidBytesAreReportedAndAsked()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, question);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.txt"));
        writeBytes(path, bytes);
        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(path));
        // Only the end is compared, which leaves room for other text in front of the warning.
        QVERIFY(w.statusBar()->currentMessage().endsWith(DocumentMessages::notFaithful().arg(encoding)));
        QVERIFY(w.patternEditor()->isUnfaithfulLoad());

        {
            BoxAnswer answer(QMessageBox::No);
            QVERIFY(!w.writeFile(path, w.patternEditor()));
            QCOMPARE(answer.count, 1);
            QCOMPARE(answer.text, question);
            QCOMPARE(readBytes(path), bytes);
        }
        BoxAnswer answer(QMessageBox::Yes);
        QVERIFY(w.writeFile(path, w.patternEditor()));
        QCOMPARE(answer.count, 1);
        // The invalid bytes are replaced in the saved file, so the backup is what still holds the
        // original content.
        QCOMPARE(readBytes(path + QStringLiteral(".bak.1")), bytes);
        // The file now holds what the editor shows, so the mark from loading is cleared.
        QVERIFY(!w.patternEditor()->isUnfaithfulLoad());
    }

    void renameFailureShowsBox()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        // A folder with a file in it takes the backup's name: a file cannot be renamed onto it,
        // nor can it be removed as an empty folder.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a.txt.bak")));
        writeBytes(dir.filePath(QStringLiteral("a.txt.bak/x")), "x");
        // Switches the backup name from "a.txt.bak.1" to "a.txt.bak", where the folder stands. The
        // next init() loads the settings again.
        AppSettings::instance().backno = false;
        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(path));
        typeAtEnd(w.patternEditor(), QStringLiteral("new"));

        BoxAnswer answer(QMessageBox::Ok);
        QVERIFY(!w.writeFile(path, w.patternEditor()));
        QCOMPARE(answer.count, 1);
        QCOMPARE(answer.text, QStringLiteral(" %1\n　　　　　　↓　　　　　\n %2\nリネーム失敗しました。").arg(path, path + QStringLiteral(".bak")));
        // Without a backup the save stops before touching the file, so the old text is still
        // there.
        QCOMPARE(readBytes(path), QByteArray("old\n"));
        QVERIFY(w.patternEditor()->document()->isModified());
        QVERIFY(w.statusBar()->currentMessage() != DocumentMessages::saved());
    }

    void failedWriteIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        const QByteArray old = QByteArray("old line\n").repeated(50);
        writeBytes(path, old);
        MainWindow w{QString(), QString()};
        QVERIFY(w.loadFile(path));
        // The old file has 50 lines of 9 bytes, 450 in all, and fits under the 4096 limit; with
        // 65536 more characters the new text does not.
        typeAtEnd(w.patternEditor(), QString(64 * 1024, QLatin1Char('n')));
        bool written = true;
        {
            // Only the save runs under the limit. The block lifts it before the checks, and
            // written starts as true so that the later check fails unless writeFile() reports the
            // error.
            FileSizeLimit limit(4096);
            QVERIFY(limit.isActive());
            written = w.writeFile(path, w.patternEditor());
        }
        QVERIFY(!written);
        QCOMPARE(w.statusBar()->currentMessage(), DocumentMessages::saveError());
        QCOMPARE(readBytes(path), old);
        // Neither a partly written file nor a backup may stay behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
        QVERIFY(w.patternEditor()->document()->isModified());
        w.changeFocusTab();
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo - ＊") + path);
    }

    void saveAsNamesTheDocument()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.txt"));
        MainWindow w{QString(), QString()};
        typeAtEnd(w.patternEditor(), QStringLiteral("/a/b/"));
        QVERIFY(w.writeFile(path, w.patternEditor()));
        QCOMPARE(w.patternEditor()->getFileName(), path);
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo - ") + path);
        // A new document uses the new-file properties: Shift-JIS, CRLF.
        QCOMPARE(readBytes(path), QByteArray("/a/b/"));

        typeAtEnd(w.patternEditor(), QStringLiteral("\n/c/d/"));
        // Called by name through the meta-object; invokeMethod() returns false if there is no such
        // slot. It takes no path, so it relies on the name the first save gave the document.
        QVERIFY(QMetaObject::invokeMethod(&w, "save"));
        QCOMPARE(readBytes(path), QByteArray("/a/b/\r\n/c/d/"));
        // The backup holds the content of the first save, before the second line was added.
        QCOMPARE(readBytes(path + QStringLiteral(".bak.1")), QByteArray("/a/b/"));
    }

    void readDocumentFileUsesEditorProperties()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("e.txt"));
        writeBytes(path, QByteArray::fromHex("c6fccbdc0a"));
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        // Set before reading, because readDocumentFile() decodes with the editor's own encoding:
        // the bytes c6fc and cbdc are the two characters of 日本 in EUC-JP.
        editor->setDocumentProperties(int(Encoding::EucJp), int(LineBreak::LF), false);
        QVERIFY(w.readDocumentFile(editor, path));
        QCOMPARE(editor->toPlainText(), QStringLiteral("日本\n"));
        QCOMPARE(editor->getFileName(), path);
        QVERIFY(w.writeFile(path, editor));
        QCOMPARE(readBytes(path), QByteArray::fromHex("c6fccbdc0a"));
    }
};

// Creates the QApplication that widgets need and runs the private slots. The .moc file is included
// after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestDocumentWindow)
#include "tst_documentwindow.moc"
