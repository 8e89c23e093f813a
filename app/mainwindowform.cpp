#include "app/mainwindowform.h"

#include "settings/fontnames.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>

void MainWindowForm::setupUi(QMainWindow *window)
{
    Ui::MainWindowForm::setupUi(window);

    // Inline completion would turn a typed mask into an older history entry
    // unnoticed, and Enter would search that. The popup only offers; Enter
    // neither adds an item nor swaps the text for an item of other case
    // (paths are case-sensitive here). The completer is not a form property.
    le_pathmask->completer()->setCompletionMode(QCompleter::PopupCompletion);
    le_pathmask->completer()->setCaseSensitivity(Qt::CaseSensitive);
    // The face is looked up among the installed ones at run time.
    QFont maskFont(localFontFamily(QStringLiteral("IPAゴシック")));
    maskFont.setPointSize(14);
    le_pathmask->setFont(maskFont);
    // setupUi has laid the page out once already, and a combo box keeps the
    // minimum size it measured then through a font change: a style change
    // makes it measure again with this face.
    QEvent restyle(QEvent::StyleChange);
    QCoreApplication::sendEvent(le_pathmask, &restyle);

    // The code puts this constant back after each run; the form leaves the
    // text empty so that it is written once.
    pb_doReplace->setText(replaceButtonText());
}
