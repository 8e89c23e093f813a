#include "app/mainwindow.h"

#include "dialogs/optiondialog.h"
#include "dialogs/propertydialog.h"
#include "editor/codeedit.h"
#include "highlight/highlighter.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

namespace {

QString settingsNotSaved() { return QStringLiteral("設定ファイルを保存できませんでした"); }

} // namespace

void MainWindow::optionDialogPopup()
{
    if (!optionDialog::run(this))
        return;
    AppSettings &s = AppSettings::instance();
    s.geometry = saveGeometry();
    s.pos = pos();
    s.size = size();
    s.layoutsplitter = splitterState();
    if (!s.save(settingsdir))
        statusBar()->showMessage(settingsNotSaved(), 5000);

    // Fonts and colours reach every editor now, not only at the next start.
    for (CodeEdit *editor : {patternEdit, resultsEditor(), previewEdit}) {
        editor->applyEditorStyle();
        editor->viewport()->update();
    }
    CodeEdit *target = documentEditor();
    target->getHighlighter()->setLanguage(QFileInfo(target->getFileName()).suffix(), QString());
    target->moveCursor(2);
    target->ensureCursorVisible();
    target->moveCursor(1);
    target->setFocus();
    target->ensureCursorVisible();

    // The menu whose action brought us here is still inside its own event
    // handler: it and its actions are rebuilt once that has returned.
    QTimer::singleShot(0, this, [this] {
        buildActions();
        refreshActionStates(true);
    });
}

void MainWindow::propertyDialogPopup()
{
    CodeEdit *editor = documentEditor();
    int codec = editor->documentCodec();
    int lineBreak = editor->documentLineBreak();
    bool bom = editor->documentBom();
    bool reload = false;
    if (!txtPropertyDialog::run(codec, lineBreak, bom, reload, this))
        return;
    DocumentProperties chosen;
    chosen.encoding = TextEncoding::encodingFromInt(codec);
    chosen.lineBreak = TextEncoding::lineBreakFromInt(lineBreak);
    chosen.bom = bom;
    const QString encodingName = QLatin1String(TextEncoding::encodingName(chosen.encoding));

    if (reload) {
        // The document is replaced only by a whole, decoded file: a refused
        // or failed reload leaves text, properties and edits as they were.
        const QString path = editor->getFileName();
        if (path.isEmpty()) {
            statusBar()->showMessage(txtPropertyDialog::noFileToReload(), 5000);
            QApplication::beep();
            return;
        }
        if (editor->document()->isModified()
            && QMessageBox::question(this, appTitle(), txtPropertyDialog::askDiscardEdits().arg(path, encodingName),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes) {
            return;
        }
        beginBusy();
        if (takeDocument(editor, path, DocumentFile::reread(path, chosen, documentReadOptions())))
            statusBar()->showMessage(txtPropertyDialog::reloaded().arg(encodingName), 5000);
        showDocumentProperties(editor);
        return;
    }

    // The text stays; it must fit the new encoding, or the user knows
    // before any save that some characters cannot be kept.
    if (codec != editor->documentCodec()) {
        const int line = DocumentFile::firstUnrepresentableLine(DocumentFile::documentText(*editor->document()),
                                                                chosen.encoding);
        if (line > 0
            && QMessageBox::question(this, appTitle(),
                                     txtPropertyDialog::askUnrepresentable().arg(line).arg(encodingName),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes) {
            return;
        }
    }
    editor->setDocumentProperties(codec, lineBreak, bom);
    showDocumentProperties(editor);
}
