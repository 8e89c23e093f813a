#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// The two texts of pb_doReplace: its own, and the one it has while a search
// or a replace run can be stopped with it.
inline QString replaceButtonText() { return QStringLiteral("(&X)置換実行"); }
inline QString stopButtonText() { return QStringLiteral("中止"); }

// The main window's form, built in code with the object names, texts and
// layout properties the rest of the program (and its tests) look up.
struct MainWindowForm {
    QWidget *centralWidget = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QTabWidget *tabWidget = nullptr;
    QWidget *tab = nullptr;
    QGridLayout *gridLayout_3 = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QLabel *label_2 = nullptr;
    QComboBox *le_pathmask = nullptr;
    QPushButton *pb_path = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *label = nullptr;
    QGroupBox *chkSearch = nullptr;
    QGridLayout *gridLayout_4 = nullptr;
    QCheckBox *chk_mfind = nullptr;
    QGroupBox *chkLine = nullptr;
    QGridLayout *gridLayout_5 = nullptr;
    QSpinBox *spnLine = nullptr;
    QCheckBox *chkRetLine = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QCheckBox *chk_case = nullptr;
    QCheckBox *chk_subdir = nullptr;
    QCheckBox *chk_word = nullptr;
    QPushButton *pb_doGrep = nullptr;
    QHBoxLayout *horizontalLayout_4 = nullptr;
    QWidget *tab2 = nullptr;
    QGridLayout *gridLayout = nullptr;
    QVBoxLayout *verticalLayout2 = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *label_3 = nullptr;
    QHBoxLayout *layoutThread = nullptr;
    QPushButton *pb_doReplace = nullptr;
    QMenuBar *menuBar = nullptr;
    QStatusBar *statusBar = nullptr;
    QToolBar *mainToolBar = nullptr;
    QToolBar *functionBar = nullptr;

    void setupUi(QMainWindow *window);
};
