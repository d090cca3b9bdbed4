// The main window's selection tab: the shell list with its folder tree,
// the copy list and the destination list, and their handlers, each a call
// into the selection room.
#include "app/qt/MainWindow.h"
#include "app/qt/MainWindowParts.h"
#include "archive/qt/CheckLegend.h"

namespace vt {

using namespace mainwindow;

// Builds the "Selezione Files" page as two halves in Splitter1: the browser (Panel5) on the left
// and the copy and destination lists (Panel3) on the right. The handlers and views read these
// widgets through the member pointers set here.
void MainWindow::BuildSelectionTab()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Selezione Files"));

    Splitter1 = new QSplitter(Qt::Horizontal, TabSheet1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Both halves have a minimum width of 290, and collapsing is off, so dragging the splitter
    // never hides either half.
    Splitter1->setChildrenCollapsible(false);
    auto* tabLayout = new QVBoxLayout(TabSheet1);
    tabLayout->setContentsMargins(2, 2, 2, 2);
    tabLayout->addWidget(Splitter1);

    // Browser half: a row of buttons over the tree and the list.
    Panel5 = new QWidget(Splitter1);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setMinimumWidth(290);
    auto* p5 = new QVBoxLayout(Panel5);
    p5->setContentsMargins(0, 0, 0, 0);
    p5->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    // SBDBSTAT, SBDBLIST, SBREN and PREVIEW start disabled. SBMAPDISK and SBRENWIZ start usable.
    SBDBSTAT = MakeSpeedButton(Panel5, "SBDBSTAT", VtIcon("db_check"), "Esegui controllo titoli su DataBase");
    SBDBSTAT->setEnabled(false);
    SBMAPDISK = MakeSpeedButton(Panel5, "SBMAPDISK", VtIcon("media"), "Funzioni su Media Titoli");
    SBDBLIST = MakeSpeedButton(Panel5, "SBDBLIST", VtIcon("db_list"), "Mostra dettagli controllo titoli su DataBase");
    SBDBLIST->setEnabled(false);
    SBREN = MakeSpeedButton(Panel5, "SBREN", VtIcon("rename"), "Rinomina Oggetto selezionato");
    SBREN->setEnabled(false);
    SBRENWIZ = MakeSpeedButton(Panel5, "SBRENWIZ", VtIcon("rename_all"), "Rinomina automatica intera lista");
    PREVIEW = MakeSpeedButton(Panel5, "PREVIEW", VtIcon("play"), "Preview Filmato / Musica");
    PREVIEW->setEnabled(false);
    CBPUMMIO = MakeCheckBox(Panel5, QStringLiteral("PUM"), QStringLiteral("CBPUMMIO"));
    // Checked is the default. CBPUMMIOClick reads this box to give SLV1 a custom context menu when
    // it is checked and the default menu when it is not.
    CBPUMMIO->setChecked(true);
    SBUP1L = MakeSpeedButton(Panel5, "SBUP1L", Std(QStyle::SP_FileDialogToParent), "Su di 1 livello di directory");
    // The row takes the buttons in this order, with the check box last. SBUP1L is left out because
    // it goes on the path row below.
    for (QWidget* w : {static_cast<QWidget*>(SBDBSTAT), static_cast<QWidget*>(SBMAPDISK),
                       static_cast<QWidget*>(SBDBLIST), static_cast<QWidget*>(SBREN),
                       static_cast<QWidget*>(SBRENWIZ), static_cast<QWidget*>(PREVIEW),
                       static_cast<QWidget*>(CBPUMMIO)})
        row->addWidget(w);
    row->addStretch(1);
    p5->addLayout(row);

    // The folder the list shows, with the "up" arrow beside it: the arrow
    // belongs to the browser, away from the copy list's buttons.
    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(2);
    EDCURPATH = new PathEdit(Panel5);
    EDCURPATH->setObjectName(QStringLiteral("EDCURPATH"));
    EDCURPATH->setToolTip(QStringLiteral("Cartella mostrata"));
    pathRow->addWidget(SBUP1L);
    pathRow->addWidget(EDCURPATH, 1);
    p5->addLayout(pathRow);

    Splitter2 = new QSplitter(Qt::Horizontal, Panel5);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    STV1 = new ShellTree(Splitter2);
    STV1->setObjectName(QStringLiteral("STV1"));
    SLV1 = new ShellList(Splitter2);
    SLV1->setObjectName(QStringLiteral("SLV1"));
    // Index 1 is SLV1, so extra width goes to the file list and the tree keeps its own width.
    Splitter2->setStretchFactor(1, 1);
    p5->addWidget(Splitter2, 1);
    CHECKLEGEND = MakeCheckLegend(Panel5);
    p5->addWidget(CHECKLEGEND);

    // Copy list over destination list.
    Panel3 = new QWidget(Splitter1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setMinimumWidth(290);
    auto* p3 = new QVBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->setSpacing(2);
    auto* listRow = new QHBoxLayout;
    ADDNAMES = MakeSpeedButton(Panel3, "ADDNAMES", VtIcon("add"), "Aggiungi files selezionati alla lista");
    SBREMOVE = MakeSpeedButton(Panel3, "SBREMOVE", VtIcon("remove"), "Togli files selezionati dalla lista");
    CLEARNAMES = MakeSpeedButton(Panel3, "CLEARNAMES", VtIcon("clear"), "Pulisci lista");
    listRow->addWidget(ADDNAMES);
    listRow->addWidget(SBREMOVE);
    listRow->addWidget(CLEARNAMES);
    listRow->addStretch(1);
    // LBNUM and LBDIM show "0" only until ShowFileList writes the counts from the FileListView.
    LBNUM = MakeLabel(Panel3, QStringLiteral("0"), QStringLiteral("LBNUM"));
    LBDIM = MakeLabel(Panel3, QStringLiteral("0"), QStringLiteral("LBDIM"));
    listRow->addWidget(Pair(Panel3, QStringLiteral("Files : "), LBNUM));
    listRow->addSpacing(12);
    listRow->addWidget(Pair(Panel3, QStringLiteral("Dim. : "), LBDIM));
    p3->addLayout(listRow);
    LISTANOMI = MakeListView(Panel3, "LISTANOMI", {QStringLiteral("Files da copiare")}, true);
    p3->addWidget(LISTANOMI, 3);

    auto* destRow = new QHBoxLayout;
    ADDDEST = MakeSpeedButton(Panel3, "ADDDEST", VtIcon("add"), "Aggiungi destinazione alla lista");
    REMDEST = MakeSpeedButton(Panel3, "REMDEST", VtIcon("remove"), "Togli destinazione dalla lista");
    SpeedButton1 = MakeSpeedButton(Panel3, "SpeedButton1", VtIcon("clear"), "Pulisci lista");
    destRow->addWidget(ADDDEST);
    destRow->addWidget(REMDEST);
    destRow->addWidget(SpeedButton1);
    auto* destCaption = MakeLabel(Panel3, QStringLiteral("Destinazioni"));
    destCaption->setAlignment(Qt::AlignCenter);
    destRow->addWidget(destCaption, 1);
    p3->addLayout(destRow);
    // The columns are Volume, Directory and free space in MB. Each row's tooltip is set by
    // ShowDestList.
    LDEST2 = MakeListView(Panel3, "LDEST2",
                          {QStringLiteral("Volume"), QStringLiteral("Directory"), QStringLiteral("Spazio MB")}, true);
    // The last column does not stretch, so Directory (column 1) takes the spare width. Volume
    // starts at 90 px and Spazio MB at 65 px.
    LDEST2->header()->setStretchLastSection(false);
    LDEST2->header()->resizeSection(0, 90);
    LDEST2->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    LDEST2->header()->resizeSection(2, 65);
    p3->addWidget(LDEST2, 2);

    // Panel3, the lists half, takes any extra width when the window grows.
    Splitter1->setStretchFactor(1, 1);
}

// Each signal is sent through Guard to its handler. The connects read the member pointers when
// they run, so the buttons, SLV1 and both folder-creation actions must already exist.
void MainWindow::ConnectSelectionHandlers()
{
    connect(ADDNAMES, &QToolButton::clicked, this, [this] { Guard([&] { ADDNAMESClick(); }); });
    connect(SBREMOVE, &QToolButton::clicked, this, [this] { Guard([&] { SBREMOVEClck(); }); });
    connect(CLEARNAMES, &QToolButton::clicked, this, [this] { Guard([&] { CLEARNAMESClic(); }); });
    connect(ADDDEST, &QToolButton::clicked, this, [this] { Guard([&] { ADDDESTClick(); }); });
    connect(REMDEST, &QToolButton::clicked, this, [this] { Guard([&] { REMDESTClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guard([&] { SpeedButton1Click(); }); });
    // SLV1 reports the end of a fill, and that refreshes LBDFREE for the folder it now shows.
    connect(SLV1, &ShellList::FillComplete, this, [this] { Guard([&] { SLV1FillComplete(); }); });
    connect(creacartella1, &QAction::triggered, this, [this] { Guard([&] { creacartella1Click(); }); });
    connect(CreaCartellaconDatacorrente1, &QAction::triggered, this,
            [this] { Guard([&] { CreaCartellaconDatacorrente1Click(); }); });
}

void MainWindow::ShowWalkPath(const std::string& path) { Label4->setText(PathToQ(path)); }

void MainWindow::ADDNAMESClick()
{
    // AddSelectedFiles receives state_ in two argument places. The lists are redrawn only when it
    // returns true.
    if (AddSelectedFiles(state_, state_, *SLV1, ui_, CopyListAddOptions()))
        ShowFileList();
}

void MainWindow::SBREMOVEClck()
{
    // This removes the rows selected in LISTANOMI, and the views are redrawn even when nothing was
    // selected.
    RemoveSelected(state_, SelectedRows(LISTANOMI));
    ShowFileList();
}

void MainWindow::CLEARNAMESClic()
{
    // A long list is work: it goes only when the user says so.
    if (state_.FileCount > kClearWithoutAsking &&
        !ui_.Confirm(MsgIcon::Warning, "Togliere tutti i " + std::to_string(state_.FileCount) +
                                           " elementi dalla lista dei files da copiare?"))
        return;
    ClearList(state_);
    ShowFileList();
}

// Builds the whole file-list view from state_ in Italian number format. It fills LISTANOMI and the
// two count labels, refreshes the copy tab when no copy is running, and ends by redrawing the
// destinations too. Any handler that calls it therefore refreshes both lists.
void MainWindow::ShowFileList()
{
    FileListView v = BuildFileListView(state_, ItalianFormat());
    const QList<QIcon> files = ImageList3();
    FillListView(LISTANOMI, v.listaNomi, files);
    // The count check keeps topLevelItem(0) from being read on an empty list.
    if (v.selectFirstRow && LISTANOMI->topLevelItemCount() > 0)
        LISTANOMI->topLevelItem(0)->setSelected(true);
    LBNUM->setText(ToQ(v.lbNum));
    LBDIM->setText(ToQ(v.lbDim));
    // While a copy runs, the copy tab shows that job (it works on its own
    // copy of the lists); the list being built shows there afterwards.
    if (!state_.CopyRunning) {
        // The copy tab's LISTASORG takes a second icon list, ImageList2, which LISTANOMI does not.
        FillListView(LISTASORG, v.listaSorg, files, ImageList2());
        NFDC->setText(ToQ(v.nfdc));
        MBDC->setText(ToQ(v.mbdc));
        // The last job's figures belonged to the list it copied.
        TPASSATO->setText(QStringLiteral("0:00:00"));
        PBTOT->setValue(PBTOT->minimum());
        P100TOT->setText(QStringLiteral("0%"));
    }
    ShowDestList();
}

void MainWindow::ShowDestList()
{
    // The reserve in MINMB goes into the destination view. A change to the reserve shows only on
    // the next redraw.
    DestListView v = BuildDestListView(state_, MINMB->value(), ItalianFormat());
    const QList<QIcon> marks = ImageList1();
    FillListView(LDEST2, v.ldest2, marks);
    if (!state_.CopyRunning) {
        FillListView(LDEST, v.ldest, marks, ImageList2());
        // The loop stops at the shorter of the row count and the tooltip count. Tooltip i goes to
        // column 0 of row i, so a mismatch never reads past either.
        for (int i = 0; i < LDEST->topLevelItemCount() && i < static_cast<int>(v.tooltips.size()); ++i)
            LDEST->topLevelItem(i)->setToolTip(0, ToQ(v.tooltips[static_cast<std::size_t>(i)]));
    }
    // LDEST2 gets its tooltips even while a copy runs, unlike LDEST.
    for (int i = 0; i < LDEST2->topLevelItemCount() && i < static_cast<int>(v.tooltips.size()); ++i)
        LDEST2->topLevelItem(i)->setToolTip(0, ToQ(v.tooltips[static_cast<std::size_t>(i)]));
}

void MainWindow::SLV1FillComplete() { LBDFREE->setText(ToQ(FreeSpaceText(SLV1->FolderPath(), ItalianFormat()))); }

void MainWindow::ADDDESTClick()
{
    // The duplicate-volume check follows the CBVERINDEST option on the setting tab.
    AddDestOptions opt;
    opt.verifyInDest = CBVERINDEST->isChecked();
    if (AddDestination(state_, SLV1->FolderPath(), ui_, opt))
        ShowDestList();
}

void MainWindow::REMDESTClick()
{
    // ShowFileList is called rather than ShowDestList. It also ends in ShowDestList, so both lists
    // and the copy tab are redrawn.
    RemoveSelectedDests(state_, SelectedRows(LDEST2));
    ShowFileList();
}

void MainWindow::SpeedButton1Click()
{
    // Unlike clearing the file list, clearing destinations never asks first, whatever their
    // number.
    ClearDests(state_);
    ShowDestList();
}

} // namespace vt
