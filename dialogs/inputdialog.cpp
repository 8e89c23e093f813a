/*
 * Lets the user type a text or pick one from a named history, with the list narrowing as the text
 * changes. The model shows a list of history indexes, so a table row has to go through
 * historyIndex() before it is used on the history. Text and list drive each other: typing runs
 * filter(), and choosing a row writes its entry into the line edit. The navigating flag breaks
 * that circle by keeping text set by the code from filtering. getText() runs the dialog, and
 * finish() stores the history after OK.
 */
#include "dialogs/inputdialog.h"

#include "dialogs/inputtablemodel.h"
#include "dialogs/tableview.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include <memory>

InputDialog::InputDialog(const QString &historyName, const QString &historyFolder, QWidget *parent)
    : QDialog(parent), historyFolder(historyFolder), historyName(historyName)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Also connects the on_..._... slots to the widgets by object name. Renaming a widget or such
    // a slot drops its connection without a compile error.
    setupUi(this);

    history.load(historyFolder, historyName);
    // Follows setupUi() so that the remembered size wins over that of the form.
    resize(history.size);
    cursorLast = history.cursorLast;
    chkCursorLast->setChecked(cursorLast);
    // This one history also takes in the keywords shared through the settings.
    if (historyName == QLatin1String("Insert-Word"))
        history.mergeShared(AppSettings::instance().keyhistory);

    // These stay off until a row becomes current; onCurrentChanged() turns them on.
    btnDown->setEnabled(false);
    btnUp->setEnabled(false);
    btnDel->setEnabled(false);
    if (!history.fontFamily.isEmpty())
        font = QFont(history.fontFamily, history.fontPointSize, history.fontBold ? QFont::Bold : QFont::Normal);
    else
        font = AppSettings::instance().inpFont;
    setFont(font);
    lineEdit->setFont(font);
    tableView->setFont(font);
    setSizeGripEnabled(true);

    model = new InputTableModel(this);
    model->setHistory(&history.entries());
    tableView->setModel(model);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->horizontalHeader()->hide();
    tableView->verticalHeader()->hide();
    tableView->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->setSortingEnabled(false);
    tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView->setStyleSheet(QStringLiteral("QTableView::item:selected:!active { color:white; background: steelblue; }"));
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tableView, &TableView::CurrentChanged, this, &InputDialog::onCurrentChanged);
    showAll();

    lineEdit->setFocus();
    // Lets eventFilter() see the keys first, so the list can be worked while the focus stays in
    // the line edit.
    lineEdit->installEventFilter(this);
}

InputDialog::~InputDialog() = default;

bool InputDialog::getText(QWidget *parent, QString &text, const QString &title, const QString &historyName,
                          const QString &historyFolder)
{
    std::unique_ptr<InputDialog> dialog(new InputDialog(historyName, historyFolder, parent));
    dialog->title = title;
    dialog->setWindowTitle(title);
    dialog->setInitialText(text);
    // On Cancel finish() is skipped: text stays as it was, and nothing is learned.
    if (dialog->exec() != QDialog::Accepted)
        return false;
    text = dialog->finish();
    return true;
}

void InputDialog::setInitialText(const QString &text)
{
    // No filtering: every entry stays listed.
    const QSignalBlocker block(lineEdit);
    lineEdit->setText(text);
    placeCaret();
}

// The false arguments move the caret without marking, which also drops a selection. The position
// matters beyond looks, since filter() searches for the text left of the caret.
void InputDialog::placeCaret()
{
    if (cursorLast)
        lineEdit->end(false);
    else
        lineEdit->home(false);
}

void InputDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Shown, the dialog hands the line edit the focus as if by Tab, which
    // selects all its text: the first key would replace the text given.
    if (visible)
        placeCaret();
}

QString InputDialog::finish()
{
    // The history learns the text as typed, while the caller gets it with slashes: "a\b" is
    // learned as such and returned as "a/b". After Shift+Enter only the learning is skipped; size
    // and caret choice are still saved.
    const QString typed = lineEdit->text();
    if (!noLearn)
        history.learn(typed);
    cursorLast = chkCursorLast->isChecked();
    history.cursorLast = cursorLast;
    history.size = size();
    history.save();
    QString out = typed;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

// Maps row i to entry i. deleteCurrent() and moveCurrent() rely on this when they use a history
// index as a row.
void InputDialog::showAll()
{
    QVector<int> all(history.entries().size());
    for (int i = 0; i < all.size(); ++i)
        all[i] = i;
    model->showRows(all);
    // A new list: the next Up or Down starts at its first row again.
    navigationStarted = false;
}

void InputDialog::filter()
{
    const int p = lineEdit->cursorPosition();
    {
        // Keeps the table from announcing a change of current row while the rows are removed,
        // which could reach onCurrentChanged() and overwrite the text being typed.
        const QSignalBlocker block(tableView);
        model->clear();
    }
    if (p == 0) {
        showAll();
    } else {
        // In a narrowed list neighbouring rows need not be neighbouring entries, so reordering is
        // switched off.
        btnDown->setEnabled(false);
        btnUp->setEnabled(false);
        // Only the part before the caret counts: with "select" and the caret at 3, entries are
        // matched against "sel". chkInstr accepts it anywhere in the entry instead of just at the
        // start.
        const QString prefix = lineEdit->text().left(p);
        const Qt::CaseSensitivity cs = chkCase->isChecked() ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QStringList &entries = history.entries();
        QVector<int> shown;
        for (int i = 0; i < entries.size(); ++i) {
            const bool hit = chkInstr->isChecked() ? entries.at(i).contains(prefix, cs)
                                                   : entries.at(i).startsWith(prefix, cs);
            if (hit)
                shown << i;
        }
        model->showRows(shown);
    }
    tableView->viewport()->update();
}

void InputDialog::makeCurrent(int row)
{
    tableView->setCurrentIndex(model->index(row, 0));
    tableView->viewport()->update();
}

void InputDialog::onCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    const int i = model->historyIndex(current.row());
    if (i < 0)
        return;
    navigating = true;
    // Taken before setText(), which moves the caret to the end. Unless cursorLast is set, the
    // caret is put back, so the same prefix stays in force.
    const int p = lineEdit->cursorPosition();
    tableView->scrollTo(current);
    lineEdit->setText(history.entries().at(i));
    if (!cursorLast)
        lineEdit->setCursorPosition(p);
    // Caret 0 is the case in which filter() lists everything, so moving entries makes sense again.
    if (p == 0) {
        btnDown->setEnabled(true);
        btnUp->setEnabled(true);
    }
    if (!history.entries().isEmpty())
        btnDel->setEnabled(true);
    tableView->viewport()->update();
    navigating = false;
}

bool InputDialog::eventFilter(QObject *obj, QEvent *event)
{
    if (obj != lineEdit || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, event);
    auto *key = static_cast<QKeyEvent *>(event);
    navigating = false;
    switch (key->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Enter accepts the text but keeps it out of the history.
        if (key->modifiers() & Qt::ShiftModifier)
            noLearn = true;
        accept();
        return true;
    case Qt::Key_Delete:
        // Exactly Shift: a plain Delete falls through to the line edit and erases a character.
        if (key->modifiers() == Qt::ShiftModifier) {
            deleteCurrent();
            return true;
        }
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Nothing listed: keep the text rather than replacing it by nothing.
        if (model->rowCount() == 0)
            return true;
        // The first Up or Down both land on row 0; later ones move from the current row.
        if (!navigationStarted) {
            navigationStarted = true;
            // Row 0 may be current already (after a delete): no change is
            // announced then, so take its entry here.
            if (tableView->currentIndex().row() == 0)
                onCurrentChanged(model->index(0, 0), QModelIndex());
            else
                makeCurrent(0);
            return true;
        }
        {
            // The table gets a copy of the key without modifiers and moves its own current row,
            // which comes back through onCurrentChanged().
            QKeyEvent copy(QEvent::KeyPress, key->key(), Qt::NoModifier);
            QApplication::sendEvent(tableView, &copy);
        }
        return false;
    default:
        return false;
    }
}

void InputDialog::deleteCurrent()
{
    navigating = true;
    const int r = tableView->currentIndex().row();
    // Only the row the user chose goes; with none chosen nothing does.
    if (!history.removeAt(model->historyIndex(r))) {
        navigating = false;
        QApplication::beep();
        return;
    }
    showAll();
    // The entry that moved up into the gap becomes current: in a full list of five, deleting row 2
    // selects the former row 3. After the last row is deleted, r equals the row count and no row
    // is chosen.
    if (r < model->rowCount())
        makeCurrent(r);
    tableView->viewport()->update();
    if (history.entries().isEmpty())
        btnDel->setEnabled(false);
    navigating = false;
}

void InputDialog::moveCurrent(bool up)
{
    const int r = tableView->currentIndex().row();
    const int i = model->historyIndex(r);
    if (i < 0)
        return;
    const bool moved = up ? history.moveUp(i) : history.moveDown(i);
    if (!moved)
        return;
    showAll();
    // The full list is showing now, so the entry's new index is also its row: entry 3 moved up is
    // found at row 2.
    makeCurrent(up ? i - 1 : i + 1);
}

void InputDialog::slotHelpClose() {}

void InputDialog::on_okButton_accepted()
{
    accept();
}

void InputDialog::on_tableView_doubleClicked(const QModelIndex &index)
{
    const int i = model->historyIndex(index.row());
    if (i < 0)
        return;
    makeCurrent(index.row());
    navigating = true;
    // Needed even after makeCurrent(): a row that was current already announces no change, and the
    // text may have been edited since.
    lineEdit->setText(history.entries().at(i));
    navigating = false;
    accept();
}

void InputDialog::on_btnClear_clicked()
{
    // Emptying the text runs filter() with the caret at 0, which brings the whole list back.
    lineEdit->clear();
    lineEdit->setFocus();
}

void InputDialog::on_btnDel_clicked()
{
    deleteCurrent();
}

void InputDialog::on_chkInstr_clicked()
{
    filter();
}

void InputDialog::on_chkCase_clicked()
{
    filter();
}

void InputDialog::on_btnUp_clicked()
{
    moveCurrent(true);
}

void InputDialog::on_btnDown_clicked()
{
    moveCurrent(false);
}

void InputDialog::on_lineEdit_textChanged(const QString &)
{
    // Also called for text set by the code; filtering then would rebuild the list in the middle of
    // choosing a row.
    if (!navigating)
        filter();
}

void InputDialog::on_btnHelp_clicked() {}
