#pragma once

// Helpers of the tests that run the window's commands and keys and then look
// at what a user would see: an editor's text and caret written as one string,
// a catcher for the modal dialogs a command opens, and one line that sums up
// the window after a command.

#include "app/mainwindow.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"
#include "windowfixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace CommandFixtures {

// "ab|c": the caret after b. "a[bc|d": b and c selected from '[' (the
// anchor) to '|' (the caret). Fixture texts hold neither character.
inline void setState(CodeEdit *editor, const QString &marked)
{
    const int caretAt = marked.indexOf(QLatin1Char('|'));
    const int anchorAt = marked.indexOf(QLatin1Char('['));
    const int caret = caretAt - (anchorAt >= 0 && anchorAt < caretAt ? 1 : 0);
    const int anchor = anchorAt < 0 ? caret : anchorAt - (anchorAt > caretAt ? 1 : 0);
    editor->setPlainText(QString(marked).remove(QLatin1Char('|')).remove(QLatin1Char('[')));
    QTextCursor c(editor->document());
    c.setPosition(anchor);
    c.setPosition(caret, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
}

inline QString stateOf(const CodeEdit *editor)
{
    QString text = WindowFixtures::blocksText(editor);
    const QTextCursor c = editor->textCursor();
    if (c.anchor() == c.position())
        return text.insert(c.position(), QLatin1Char('|'));
    const bool anchorFirst = c.anchor() < c.position();
    text.insert(qMax(c.anchor(), c.position()), QLatin1Char(anchorFirst ? '|' : '['));
    text.insert(qMin(c.anchor(), c.position()), QLatin1Char(anchorFirst ? '[' : '|'));
    return text;
}

// Types answer into a dialog's one text field and presses OK; a file chooser
// takes it as the chosen file.
inline void fillAndAccept(QWidget *dialog, const QString &answer)
{
    if (auto *chooser = qobject_cast<QFileDialog *>(dialog)) {
        // Typed as a user types a path; selectFile() waits for the folder listing.
        if (auto *edit = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(answer);
        QMetaObject::invokeMethod(chooser, "accept");   // protected, but a slot
        if (chooser->isVisible()) {
            qWarning() << "the chooser refused" << answer;
            chooser->close();
        }
        return;
    }
    for (const char *name : {"lineEdit", "le_init"}) {
        if (auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(name)))
            edit->setText(answer);
    }
    for (const char *name : {"cbox_moji", "le_keyword"}) {
        if (auto *box = dialog->findChild<QComboBox *>(QLatin1String(name)))
            box->setEditText(answer);
    }
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    if (!buttons || !buttons->button(QDialogButtonBox::Ok)) {
        qWarning() << "no OK button in" << dialog->objectName();
        dialog->close();
        return;
    }
    buttons->button(QDialogButtonBox::Ok)->click();
}

// While it lives, every modal window that opens is noted and closed, or
// answered when an answer waits for it: an unexpected dialog never hangs a
// test, it shows up in what was seen. One at a time: each takes every dialog.
class DialogCatcher : public QObject
{
public:
    DialogCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last || !modal->isVisible())
                return;
            m_last = modal;
            const QString name = modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className())
                                                                : modal->objectName();
            seen << name;
            titles << modal->windowTitle();
            const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
            // Queued: an answer may open the next modal window, which this
            // timer must be free to catch.
            QPointer<QWidget> target(modal);
            QTimer::singleShot(0, modal, [target, answer] {
                if (!target)
                    return;
                if (answer.isEmpty())
                    target->close();
                else
                    fillAndAccept(target, answer);
            });
        });
        m_timer.start(10);
    }

    // The next dialog to open gets text typed and OK; an empty text closes it.
    void answer(const QString &text) { m_answers << text; }

    QStringList seen;     // object names (class names where unnamed), in order
    QStringList titles;   // their window titles

private:
    QStringList m_answers;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// Where the user works when a command runs.
enum class Place { Pattern, Preview, ReadOnly, Results, Group };

// The window's defaults around a command: the find box's keyword and the clipboard.
const char *const Keyword = "key";
const char *const Clip = "clip";

// Puts the window back to a plain state: no modes, nothing modified, the
// keyword in the find box and a known clipboard.
inline void resetWindow(MainWindow &w)
{
    for (CodeEdit *e : {w.patternEditor(), w.resultsEditor(), w.previewEditor()}) {
        e->setGroupEditMode(false);
        e->setBoxSelectMode(false);
        if (e->isGrepView())
            e->ungrep();
        e->setGrepView(false);
        e->setReadOnly(false);
        e->setFileName(QString());
        e->setPlainText(QString());
        e->document()->setModified(false);
    }
    w.findBox()->setEditText(QLatin1String(Keyword));
    QApplication::clipboard()->setText(QLatin1String(Clip));
    w.statusBar()->clearMessage();
}

// Shows the place's tab, puts marked text into its editor (or, for the
// menu commands, into the document editor of that tab) and gives that
// place's editor the focus, as a click into it would. Group edit is entered
// as a user does, with F1. Null when the focus did not arrive.
inline CodeEdit *prepare(MainWindow &w, Place place, const QString &marked, bool intoDocument = false)
{
    resetWindow(w);
    const bool lowerTab = place == Place::Preview || place == Place::ReadOnly || place == Place::Results;
    w.formObject().tabWidget->setCurrentIndex(lowerTab ? 1 : 0);
    CodeEdit *focus = place == Place::Results ? w.resultsEditor()
                      : lowerTab              ? w.previewEditor()
                                              : w.patternEditor();
    setState(intoDocument ? w.documentEditor() : focus, marked);
    if (place == Place::ReadOnly)
        focus->setReadOnly(true);
    // A closed dialog may leave no window active, as if the user had gone
    // elsewhere; the user comes back to this one.
    if (QApplication::activeWindow() != &w) {
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w))
            return nullptr;
    }
    focus->setFocus();
    if (!QTest::qWaitFor([focus] { return focus->hasFocus(); }))
        return nullptr;
    // The window follows focus changes; a lock set on the focused editor needs telling.
    QMetaObject::invokeMethod(&w, "changeFocusTab");
    if (place == Place::Group) {
        QTest::keyClick(focus, Qt::Key_F1);
        if (!focus->isGroupEditMode())
            return nullptr;
    }
    return focus;
}

// What a user sees after a command: the editor's text and caret, its modes,
// the find box and the clipboard where they changed, and the dialogs that
// opened (with their titles when asked).
inline QString observe(MainWindow &w, const CodeEdit *editor, const DialogCatcher &dialogs, bool withTitles = false)
{
    QStringList parts{stateOf(editor)};
    if (editor->isGroupEditMode())
        parts << QStringLiteral("group");
    if (editor->isBoxSelectMode())
        parts << QStringLiteral("box");
    if (editor->isGrepView()) {
        QStringList shown;   // line numbers the filter leaves on screen
        for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) {
            if (b.isVisible())
                shown << QString::number(b.blockNumber());
        }
        parts << QStringLiteral("grep=") + shown.join(QLatin1Char(','));
    }
    if (w.findBox()->currentText() != QLatin1String(Keyword))
        parts << QStringLiteral("find=") + w.findBox()->currentText();
    if (QApplication::clipboard()->text() != QLatin1String(Clip))
        parts << QStringLiteral("clip=") + QApplication::clipboard()->text();
    for (int i = 0; i < dialogs.seen.size(); ++i)
        parts << dialogs.seen.at(i) + (withTitles ? QStringLiteral(" \"%1\"").arg(dialogs.titles.at(i)) : QString());
    return parts.join(QStringLiteral("; "));
}

// Window tests keep their settings and input histories in the test's own
// program folder; each test starts from the defaults.
inline void resetProgramFolder()
{
    const QString appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    for (const QString &name :
         QDir(appdir).entryList({QStringLiteral("torbalo.ini*"), QStringLiteral("input*.ini")}, QDir::Files))
        QFile::remove(appdir + name);
    AppSettings::instance().load(appdir);
}

// A shown, active window on the default settings; null when it never
// became active.
inline std::unique_ptr<MainWindow> openWindow()
{
    resetProgramFolder();
    std::unique_ptr<MainWindow> w(new MainWindow(QString(), QString()));
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    return w;
}

} // namespace CommandFixtures
