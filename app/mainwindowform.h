#pragma once

#include "ui_mainwindowform.h"

#include <QString>

// The two texts of pb_doReplace: its own, and the one it has while a search
// or a replace run can be stopped with it.
inline QString replaceButtonText() { return QStringLiteral("(&X)置換実行"); }
inline QString stopButtonText() { return QStringLiteral("中止"); }

// The main window's form: mainwindowform.ui holds the widgets and layouts
// with the object names, texts and layout properties the rest of the program
// (and its tests) look up; setupUi adds what a form cannot say.
//
// Notes on the form: its texts are not for translation (the program is
// Japanese only), so uic gives each widget its text as it makes it, before
// the first layout pass measures it. chk_case, chk_subdir and chk_word have
// no minimum width, as a set one would let the layout clip the text of a
// wider face; their column keeps 182 pixels instead.
struct MainWindowForm : Ui::MainWindowForm {
    void setupUi(QMainWindow *window);
};
