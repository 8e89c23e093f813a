/*
 * Drives the document-property dialog from the main window's menu action: choosing encoding, line
 * break and byte-order mark, then reloading the file, accepting or cancelling. The dialog is
 * modal, so a test first queues its answers in a ModalDriver, in the order in which the boxes will
 * open, and then calls runProperty, which triggers the action and waits for the queue to empty.
 * After that the test reads text, codec, line break, mark and modified flag from the editor, and
 * labels or message from the window. Encodings are indexes into TextEncoding::EncodingNames with 0
 * for "Default", and line breaks are 0 for CR, 1 for LF and 2 for CRLF.
 */
#include "app/mainwindow.h"
#include "dialogs/propertydialog.h"
#include "document/documentmessages.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"
#include "documentfixtures.h"
#include "windowfixtures.h"
#include "modaldriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

using namespace DocumentFixtures;
using namespace WindowFixtures;

namespace {

// Chooses encoding and line break in the property dialog, sets the mark,
// then presses "再読み込み" or OK.
ModalDriver::Step choose(int encoding, int lineBreak, bool bom, bool reload)
{
    // The step runs after choose() has returned, so it captures its values by copy. A failed check
    // in it leaves just the lambda, not the test that queued it.
    return [=](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("txtPropertyDialog"));
        // The box has no row for encoding 0, so encoding 1 sits in row 0. Line breaks start at 0
        // and need no shift.
        child<QComboBox>(dialog, "cb_codeset")->setCurrentIndex(encoding - 1);
        child<QComboBox>(dialog, "cb_crlf")->setCurrentIndex(lineBreak);
        child<QCheckBox>(dialog, "checkBox")->setChecked(bom);
        if (reload)
            child<QPushButton>(dialog, "pushButton")->click();
        else
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    };
}

// Answers a question box and keeps its text.
ModalDriver::Step answer(QMessageBox::StandardButton button, QString *text = nullptr)
{
    // The pointer is copied, not the string, so the caller's string must live until the box has
    // been answered.
    return [=](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        // The text is read before the click, because the click ends the box.
        if (text)
            *text = box->text();
        box->button(button)->click();
    };
}

} // namespace

class TestPropertyDialog : public QObject
{
    Q_OBJECT

private:
    // Ends with a slash, so file names can be appended directly.
    QString appdir;

    // Runs the document-property command from its menu action and waits
    // until every step has been answered.
    static void runProperty(MainWindow &w, ModalDriver &driver)
    {
        auto *act = w.findChild<QAction *>(QStringLiteral("actProperty"));
        QVERIFY(act);
        QVERIFY(act->isEnabled());
        act->trigger();
        // A step whose box does not open stays pending and fails this after five seconds. The
        // failure returns from this helper alone; the calling test goes on to its own checks.
        QVERIFY(QTest::qWaitFor([&] { return driver.pending() == 0; }, 5000));
    }

    // Opens path with every property wrong: as the one other encoding.
    static void openAs(MainWindow &w, const QString &path, int encoding)
    {
        CodeEdit *editor = w.patternEditor();
        // The properties have to be set before the read, because the file is decoded with the
        // encoding the editor holds at that moment.
        editor->setDocumentProperties(encoding, 1, false);
        QVERIFY(w.readDocumentFile(editor, path));
        // The reload takes its path from the editor's file name; with an empty one it would refuse
        // to read.
        editor->setFileName(path);
    }

private slots:
    void initTestCase()
    {
        appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        // Settings left by an earlier run would change the starting state. The result is ignored,
        // since the file need not exist.
        QFile::remove(appdir + QStringLiteral("torbalo.ini"));
        AppSettings::instance().load(appdir);
    }

    void formShowsProperties_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("lineBreak");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<int>("row");
        QTest::newRow("sjis crlf") << 1 << 2 << false << 0;
        QTest::newRow("utf8 lf bom") << 4 << 1 << true << 3;
        QTest::newRow("utf32le cr") << 8 << 0 << true << 7;
        // Encoding 0 has no row, so the box shows no choice at all, row -1.
        QTest::newRow("default") << 0 << 2 << false << -1;
    }
    void formShowsProperties()
    {
        QFETCH(int, encoding);
        QFETCH(int, lineBreak);
        QFETCH(bool, bom);
        QFETCH(int, row);
        txtPropertyDialog dialog(encoding, lineBreak, bom);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Property"));
        auto *codeset = child<QComboBox>(&dialog, "cb_codeset");
        // Eight rows for encodings 1 to 8; row 2, for instance, is encoding 3.
        QCOMPARE(codeset->count(), 8);
        QCOMPARE(codeset->itemText(0), QStringLiteral("Shift-JIS"));
        QCOMPARE(codeset->itemText(2), QStringLiteral("ISO 2022-JP"));
        QCOMPARE(codeset->itemText(7), QStringLiteral("UTF-32LE"));
        QCOMPARE(codeset->currentIndex(), row);
        auto *crlf = child<QComboBox>(&dialog, "cb_crlf");
        QCOMPARE(crlf->count(), 3);
        QCOMPARE(crlf->currentText(), QLatin1String(TextEncoding::LineBreakNames[lineBreak]));
        QCOMPARE(child<QCheckBox>(&dialog, "checkBox")->isChecked(), bom);
        QCOMPARE(child<QCheckBox>(&dialog, "checkBox")->text(), QStringLiteral("Bomコードあり"));
        QCOMPARE(child<QLabel>(&dialog, "label")->text(), QStringLiteral("文字コード"));
        QCOMPARE(child<QLabel>(&dialog, "label_2")->text(), QStringLiteral("改行コード"));
        QCOMPARE(child<QPushButton>(&dialog, "pushButton")->text(), QStringLiteral("再読み込み"));
        // Accepting without choosing keeps "Default".
        QCOMPARE(dialog.encodingIndex(), encoding);
        QVERIFY(!dialog.reloadRequested());
    }

    // Each encoding: a file opened as another one is read again as the
    // right one, unmodified, with the labels naming it.
    void reloadInEachEncoding_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("bom");
        // Starts at 1 to leave out "Default". The inner loop adds a second row, with mark, for
        // encodings that have one.
        for (int e = 1; e < TextEncoding::EncodingCount; ++e) {
            for (int bom = 0; bom < (hasBom(Encoding(e)) ? 2 : 1); ++bom) {
                const QByteArray name = QByteArray(TextEncoding::EncodingNames[e]) + (bom ? " bom" : "");
                QTest::newRow(name.constData()) << e << bool(bom);
            }
        }
    }
    void reloadInEachEncoding()
    {
        QFETCH(int, encoding);
        QFETCH(bool, bom);
        const Fixture f = make(Encoding(encoding), LineBreak::LF, bom, true, 20);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        writeBytes(path, f.bytes);
        MainWindow w{QString(), QString()};
        // UTF-8 serves as the wrong guess, except for a UTF-8 file, which is opened as Shift-JIS.
        const int wrong = encoding == 4 ? 1 : 4;
        openAs(w, path, wrong);
        CodeEdit *editor = w.patternEditor();
        // Guards the premise: if the wrong encoding already gave the right text, the reload below
        // would prove nothing.
        QVERIFY(blocksText(editor) != f.text);

        // The mark box is left as the wrong guess had it: a mark at the
        // start of the file is found by the reload itself.
        ModalDriver driver;
        driver.then(choose(encoding, 1, false, true));
        runProperty(w, driver);
        QCOMPARE(blocksText(editor), f.text);
        QCOMPARE(editor->documentCodec(), encoding);
        QCOMPARE(editor->documentBom(), bom);
        QVERIFY(!editor->document()->isModified());
        QVERIFY(labelTexts(w).contains(QLatin1String(TextEncoding::EncodingNames[encoding])));
        // Saved unchanged, the file keeps its bytes.
        QVERIFY(w.writeFile(path, editor));
        QCOMPARE(readBytes(path), f.bytes);
    }

    // A reload used to drop unsaved edits without asking.
    void reloadWithEditsAsks_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("discard");
        for (int e = 1; e < TextEncoding::EncodingCount; ++e) {
            const QByteArray name = TextEncoding::EncodingNames[e];
            // Qt Test keeps its own copy of the row name, so the temporary byte array may go at
            // the end of the statement.
            QTest::newRow((name + " keep").constData()) << e << false;
            QTest::newRow((name + " discard").constData()) << e << true;
        }
    }
    void reloadWithEditsAsks()
    {
        QFETCH(int, encoding);
        QFETCH(bool, discard);
        const Fixture f = make(Encoding(encoding), LineBreak::CRLF, false, true, 20);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        writeBytes(path, f.bytes);
        MainWindow w{QString(), QString()};
        const int wrong = encoding == 4 ? 1 : 4;
        openAs(w, path, wrong);
        CodeEdit *editor = w.patternEditor();
        // Typing is what marks the document as modified, and that in turn brings up the question.
        typeAtEnd(editor, QStringLiteral("edited"));
        // Taken after typing, so it holds wrongly decoded text and edit together: exactly what
        // "No" has to preserve.
        const QString edited = blocksText(editor);

        QString question;
        ModalDriver driver;
        // The property dialog opens first and the question second; the steps are used up in this
        // order.
        driver.then(choose(encoding, 2, false, true))
            .then(answer(discard ? QMessageBox::Yes : QMessageBox::No, &question));
        runProperty(w, driver);
        // Both values go into one arg() call, which fills them in a single pass, so a "%2" inside
        // the path would not be replaced.
        QCOMPARE(question, txtPropertyDialog::askDiscardEdits().arg(path, QLatin1String(TextEncoding::EncodingNames[encoding])));
        if (discard) {
            QCOMPARE(blocksText(editor), f.text);
            QCOMPARE(editor->documentCodec(), encoding);
            QVERIFY(!editor->document()->isModified());
        } else {
            QCOMPARE(blocksText(editor), edited);
            QCOMPARE(editor->documentCodec(), wrong);
            // The dialog chose line break 2. Finding 1, as set by openAs, shows that "No" drops
            // all choices and not just the encoding.
            QCOMPARE(editor->documentLineBreak(), 1);
            QVERIFY(editor->document()->isModified());
        }
    }

    // A reload of a document without a file emptied it.
    void reloadWithoutFileKeepsText()
    {
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        QVERIFY(editor->getFileName().isEmpty());
        editor->setPlainText(QStringLiteral("/foo/bar/\n"));
        const int codec = editor->documentCodec();
        ModalDriver driver;
        // A single step is queued, so no question is expected: without a file the reload ends with
        // a status message.
        driver.then(choose(4, 1, false, true));
        runProperty(w, driver);
        QCOMPARE(editor->toPlainText(), QStringLiteral("/foo/bar/\n"));
        QCOMPARE(editor->documentCodec(), codec);
        QCOMPARE(w.statusBar()->currentMessage(), txtPropertyDialog::noFileToReload());
    }

    // A file gone since it was opened: nothing of the document changes.
    void failedReloadLeavesDocument()
    {
        const Fixture f = make(Encoding::ShiftJis, LineBreak::CRLF, false, true, 20);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        writeBytes(path, f.bytes);
        MainWindow w{QString(), QString()};
        // Opened the normal way, so encoding 1 and line break 2 come from the file itself.
        QVERIFY(w.loadFile(path));
        CodeEdit *editor = w.patternEditor();
        QVERIFY(QFile::remove(path));
        ModalDriver driver;
        // Each choice differs from the document (4 against 1, 1 against 2, mark against none), so
        // any that took hold before the failed read would show.
        driver.then(choose(4, 1, true, true));
        runProperty(w, driver);
        QCOMPARE(blocksText(editor), f.text);
        QCOMPARE(editor->documentCodec(), 1);
        QCOMPARE(editor->documentLineBreak(), 2);
        QVERIFY(!editor->documentBom());
        QCOMPARE(w.statusBar()->currentMessage(), DocumentMessages::missing());
        QVERIFY(labelTexts(w).contains(QStringLiteral("Shift-JIS")));
    }

    // OK changes properties and labels, never the text; characters the new
    // encoding lacks are named before anything is saved.
    void changeProperties_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("answerButton");   // 0: no question expected
        QTest::addColumn<bool>("changed");
        const QString kanji = QStringLiteral("日本語\nabc");
        // The first character of the second line lies outside the 16-bit range. The rows expect
        // Shift-JIS and ISO 2022-JP to lack it and UTF-16 to hold it.
        const QString rare = QStringLiteral("abc\n𠮟る\n");
        QTest::newRow("to utf8") << kanji << 4 << 0 << true;
        QTest::newRow("to euc") << kanji << 2 << 0 << true;
        QTest::newRow("rare to sjis no") << rare << 1 << int(QMessageBox::No) << false;
        QTest::newRow("rare to sjis yes") << rare << 1 << int(QMessageBox::Yes) << true;
        QTest::newRow("rare to iso2022 no") << rare << 3 << int(QMessageBox::No) << false;
        QTest::newRow("rare to utf16") << rare << 6 << 0 << true;
    }
    void changeProperties()
    {
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(int, answerButton);
        QFETCH(bool, changed);
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(text);
        // Starts from values that no row chooses, so a changed and an unchanged document cannot be
        // confused.
        editor->setDocumentProperties(7, 2, false);
        QString question;
        ModalDriver driver;
        driver.then(choose(encoding, 0, true, false));
        // Without an expected question no second step is queued.
        if (answerButton)
            driver.then(answer(QMessageBox::StandardButton(answerButton), &question));
        runProperty(w, driver);
        QCOMPARE(editor->toPlainText(), text);
        // The number 2 in the question fits the rare text. A further text that raises the question
        // may need another number here.
        if (answerButton)
            QCOMPARE(question, txtPropertyDialog::askUnrepresentable().arg(2).arg(
                                   QLatin1String(TextEncoding::EncodingNames[encoding])));
        // One box for the dialog, a second for the question.
        QCOMPARE(driver.seen.size(), answerButton ? 2 : 1);
        // All or nothing: "No" keeps the line break and mark too, though the encoding alone was in
        // question.
        QCOMPARE(editor->documentCodec(), changed ? encoding : 7);
        QCOMPARE(editor->documentLineBreak(), changed ? 0 : 2);
        // The mark is stored as chosen for each of these encodings.
        QCOMPARE(editor->documentBom(), changed);
        if (changed) {
            QVERIFY(labelTexts(w).contains(QLatin1String(TextEncoding::EncodingNames[encoding])));
            QVERIFY(labelTexts(w).contains(QStringLiteral("CR")));
        }
    }

    void cancelChangesNothing()
    {
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(QStringLiteral("text"));
        editor->setDocumentProperties(2, 1, false);
        ModalDriver driver;
        // Written out here because choose() can reload or accept but not cancel.
        driver.then([](QWidget *dialog) {
            // Row 5 is encoding 6, which differs from the document's 2.
            child<QComboBox>(dialog, "cb_codeset")->setCurrentIndex(5);
            child<QCheckBox>(dialog, "checkBox")->setChecked(true);
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        });
        runProperty(w, driver);
        QCOMPARE(editor->documentCodec(), 2);
        QCOMPARE(editor->documentLineBreak(), 1);
        QVERIFY(!editor->documentBom());
        QCOMPARE(editor->toPlainText(), QStringLiteral("text"));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestPropertyDialog)
#include "tst_propertydialog.moc"
