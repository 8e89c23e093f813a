#include "app/mainwindowform.h"

#include "settings/fontnames.h"

#include <QCompleter>
#include <QIcon>
#include <QSpacerItem>

namespace {

QFont pointFont(int points, bool bold)
{
    QFont f;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

QCheckBox *fixedCheckBox(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    // As wide as the window's font needs: a set minimum would let the layout
    // clip the text of a wider face. Their column keeps the 182 (see setupUi).
    box->setFixedHeight(20);
    box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return box;
}

} // namespace

void MainWindowForm::setupUi(QMainWindow *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(1219, 461);
    window->setMinimumSize(560, 20);
    window->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    window->setWindowTitle(QStringLiteral("torbalo"));

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    gridLayout_2 = new QGridLayout(centralWidget);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(2);
    gridLayout_2->setContentsMargins(2, 2, 0, 2);

    tabWidget = new QTabWidget(centralWidget);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    gridLayout_2->addWidget(tabWidget, 0, 0);

    // First tab: the search form.
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tab"));
    gridLayout_3 = new QGridLayout(tab);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_3->setSpacing(4);
    gridLayout_3->setContentsMargins(4, 4, 4, 4);

    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(-1, -1, -1, 0);

    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(6);

    label_2 = new QLabel(QStringLiteral("検索パスマスク"), tab);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setFixedSize(100, 21);
    label_2->setFrameShape(QFrame::NoFrame);
    label_2->setAlignment(Qt::AlignCenter);
    label_2->setToolTip(QStringLiteral("検索パスにはパス＋マスク指定をしてください。\n￥マークは、／に置換されます。\n\n"
                                       "例） d:/kelmor/log/*.log  検索結果ログを grep します。"));
    horizontalLayout_3->addWidget(label_2);

    le_pathmask = new QComboBox(tab);
    le_pathmask->setObjectName(QStringLiteral("le_pathmask"));
    le_pathmask->setEditable(true);
    // Inline completion would turn a typed mask into an older history entry
    // unnoticed, and Enter would search that. The popup only offers; Enter
    // neither adds an item nor swaps the text for an item of other case
    // (paths are case-sensitive here).
    le_pathmask->setInsertPolicy(QComboBox::NoInsert);
    le_pathmask->completer()->setCompletionMode(QCompleter::PopupCompletion);
    le_pathmask->completer()->setCaseSensitivity(Qt::CaseSensitive);
    le_pathmask->setMinimumSize(400, 24);
    QFont maskFont(localFontFamily(QStringLiteral("IPAゴシック")));
    maskFont.setPointSize(14);
    le_pathmask->setFont(maskFont);
    horizontalLayout_3->addWidget(le_pathmask);

    pb_path = new QPushButton(tab);
    pb_path->setObjectName(QStringLiteral("pb_path"));
    pb_path->setFixedSize(32, 24);
    pb_path->setIcon(QIcon(QStringLiteral(":/icon/folder.png")));
    horizontalLayout_3->addWidget(pb_path);
    verticalLayout_2->addLayout(horizontalLayout_3);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    label = new QLabel(tab);
    label->setObjectName(QStringLiteral("label"));
    label->setFont(pointFont(9, true));
    label->setText(QStringLiteral("<html><head/><body><p>　/検索文字列/置換文字列/　で入力してください。</p>"
                                  "<p>　/　文字を指定する場合は、\\/ で記述してください。</p></body></html>"));
    horizontalLayout_2->addWidget(label);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addLayout(horizontalLayout_2);
    gridLayout_3->addLayout(verticalLayout_2, 0, 0);

    chkSearch = new QGroupBox(QStringLiteral("検索のみ"), tab);
    chkSearch->setObjectName(QStringLiteral("chkSearch"));
    chkSearch->setCheckable(true);
    chkSearch->setChecked(false);
    chkSearch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    chkSearch->setMinimumSize(200, 100);
    chkSearch->setMaximumSize(400, 120);
    gridLayout_4 = new QGridLayout(chkSearch);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setSpacing(6);
    gridLayout_4->setHorizontalSpacing(6);
    gridLayout_4->setVerticalSpacing(4);
    gridLayout_4->setContentsMargins(9, 12, 6, 6);

    chk_mfind = new QCheckBox(QStringLiteral("１つ見つけたら次のファイルへ"), chkSearch);
    chk_mfind->setObjectName(QStringLiteral("chk_mfind"));
    gridLayout_4->addWidget(chk_mfind, 0, 0);

    chkLine = new QGroupBox(QStringLiteral("結果を複数行出力する"), chkSearch);
    chkLine->setObjectName(QStringLiteral("chkLine"));
    chkLine->setCheckable(true);
    chkLine->setChecked(false);
    chkLine->setMinimumHeight(50);
    gridLayout_5 = new QGridLayout(chkLine);
    gridLayout_5->setObjectName(QStringLiteral("gridLayout_5"));
    gridLayout_5->setSpacing(6);
    gridLayout_5->setContentsMargins(9, -1, 9, 6);
    spnLine = new QSpinBox(chkLine);
    spnLine->setObjectName(QStringLiteral("spnLine"));
    spnLine->setFixedSize(60, 20);
    spnLine->setValue(5);
    spnLine->setSuffix(QStringLiteral(" 行"));
    gridLayout_5->addWidget(spnLine, 0, 0);
    chkRetLine = new QCheckBox(QStringLiteral("改行のみの行まで"), chkLine);
    chkRetLine->setObjectName(QStringLiteral("chkRetLine"));
    gridLayout_5->addWidget(chkRetLine, 0, 1);
    gridLayout_4->addWidget(chkLine, 1, 0);
    gridLayout_3->addWidget(chkSearch, 0, 1);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    chk_case = fixedCheckBox("chk_case", QStringLiteral("大文字小文字を同一視する"), tab);
    chk_subdir = fixedCheckBox("chk_subdir", QStringLiteral("サブディレクトリを検索する"), tab);
    chk_word = fixedCheckBox("chk_word", QStringLiteral("単語として検索する"), tab);
    verticalLayout->addWidget(chk_case);
    verticalLayout->addWidget(chk_subdir);
    verticalLayout->addWidget(chk_word);
    gridLayout_3->addLayout(verticalLayout, 0, 2);
    gridLayout_3->setColumnMinimumWidth(2, 182);

    pb_doGrep = new QPushButton(QStringLiteral("検索開始"), tab);
    pb_doGrep->setObjectName(QStringLiteral("pb_doGrep"));
    pb_doGrep->setMinimumSize(100, 32);
    pb_doGrep->setMaximumSize(120, 32);
    pb_doGrep->setFont(pointFont(11, false));
    pb_doGrep->setDefault(true);
    gridLayout_3->addWidget(pb_doGrep, 0, 3);

    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(6);
    gridLayout_3->addLayout(horizontalLayout_4, 1, 0, 1, 4);
    tabWidget->addTab(tab, QStringLiteral("/検索/置換/パターン"));

    // Second tab: results and preview.
    tab2 = new QWidget();
    tab2->setObjectName(QStringLiteral("tab2"));
    gridLayout = new QGridLayout(tab2);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(2, 2, 0, 2);
    verticalLayout2 = new QVBoxLayout();
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout2"));
    verticalLayout2->setSpacing(4);
    verticalLayout2->setContentsMargins(2, 2, 2, 2);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(2);
    horizontalLayout->setContentsMargins(4, 4, 4, 4);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label_3 = new QLabel(QStringLiteral("置換しない行はＦ８：行削除で削除してください。残った行だけ置換します"), tab2);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setFixedWidth(489);
    label_3->setFont(pointFont(9, true));
    horizontalLayout->addWidget(label_3);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layoutThread = new QHBoxLayout();
    layoutThread->setObjectName(QStringLiteral("layoutThread"));
    layoutThread->setSpacing(6);
    horizontalLayout->addLayout(layoutThread);
    pb_doReplace = new QPushButton(replaceButtonText(), tab2);
    pb_doReplace->setObjectName(QStringLiteral("pb_doReplace"));
    pb_doReplace->setFixedSize(110, 24);
    pb_doReplace->setFont(pointFont(11, false));
    horizontalLayout->addWidget(pb_doReplace);
    verticalLayout2->addLayout(horizontalLayout);
    gridLayout->addLayout(verticalLayout2, 0, 0);
    tabWidget->addTab(tab2, QStringLiteral("置換シミュレーション＆実行"));
    tabWidget->setCurrentIndex(0);

    window->setCentralWidget(centralWidget);

    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setGeometry(0, 0, 1219, 21);
    window->setMenuBar(menuBar);

    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(statusBar);

    mainToolBar = new QToolBar(window);
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    mainToolBar->setWindowTitle(QStringLiteral("toolBar"));
    mainToolBar->setIconSize(QSize(18, 18));
    window->addToolBar(Qt::TopToolBarArea, mainToolBar);

    functionBar = new QToolBar(window);
    functionBar->setObjectName(QStringLiteral("functionBar"));
    functionBar->setWindowTitle(QStringLiteral("toolBar"));
    functionBar->setAllowedAreas(Qt::BottomToolBarArea);
    functionBar->setMovable(false);
    functionBar->setFloatable(false);
    functionBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    window->addToolBar(Qt::BottomToolBarArea, functionBar);

    QMetaObject::connectSlotsByName(window);
}
