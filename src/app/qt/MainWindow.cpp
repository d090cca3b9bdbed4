#include "app/qt/MainWindow.h"
#include "app/qt/MainWindowParts.h"
#include "archive/qt/CheckLegend.h"

#include <exception>

namespace vt {

using namespace mainwindow;


MainWindow::MainWindow(UiServices& ui, std::string programFolder, QWidget* parent) : QWidget(parent), ui_(ui)
{
    setObjectName(QStringLiteral("MainWindow"));
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    setWindowTitle(QString::fromLatin1(kCaptionPrefix));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    BuildSelectionTab();
    BuildCopyTab();
    BuildSettingTab();
    BuildBottomBar();
    BuildMenus();
    ConnectSettingHandlers();
    ConnectSelectionHandlers();
    ConnectArchiveHandlers();
    ConnectTitleCheckHandlers();
    ConnectMediaHandlers();

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->setSpacing(2);
    main->addWidget(PageControl1, 1);
    main->addWidget(Panel2);
    BuildDesktop();

    FD1 = std::make_unique<FolderBrowseDialog>(this, QStringLiteral("Seleziona cartella CNR o Films.txt"));

    state_.ProgramFolder = programFolder.empty() ? ExtractFilePath(ExecutablePath()) : programFolder;
    if (!state_.ProgramFolder.empty() && state_.ProgramFolder.back() != PathDelim)
        state_.ProgramFolder += PathDelim;

    scanCountTimer_.setInterval(200);
    connect(&scanCountTimer_, &QTimer::timeout, this, [this] { LBSCAN->setText(ToQ(MediaCountText(state_))); });
    SLV1->SetUi(&ui_);
    connect(SLV1, &ShellList::FolderChanged, this, [this] { EDCURPATH->SetPath(SLV1->FolderPath()); });
    SLV1->SetStateIcons(ImageList3());
    InstallCheckHints(SLV1);
    archiveWatch = new ArchiveWatcher(this);
    connect(archiveWatch, &ArchiveWatcher::changed, this, [this] { ArchiveFileChanged(); });
    STV1->SetShellList(SLV1);
    if (RememberWindowState)
        remembered_ = ReadWindowState(WindowStatePath());
    // The folder shown when the program was last closed, else the home
    // folder.
    const char* home = getenv("HOME");
    if (remembered_.folder.empty() || !DirectoryExists(remembered_.folder) || !SLV1->OpenFolder(remembered_.folder))
        if (!SLV1->OpenFolder(home && *home ? home : "/"))
            SLV1->OpenFolder("/");
    // Nothing selected in a folder just opened: the counters of the bar say
    // so instead of keeping the last folder's selection.
    connect(SLV1, &ShellList::FolderChanged, this, [this] { Guard([&] { ShowNoSelection(); }); });

    FormCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::AttachWindows(RenameDialog* rename, ComparisonWindow* comparison, TitleDetailsWindow* details,
                   MediaTitlesWindow* mediaTitles, AssistedRenameWindow* assistedRename)
{
    renameDialog = rename;
    comparisonWindow = comparison;
    detailsWindow = details;
    mediaTitlesWindow = mediaTitles;
    assistedRenameWindow = assistedRename;
}

// ------------------------------------------------------------------ layout

void MainWindow::BuildBottomBar()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* h = new QHBoxLayout(Panel2);
    h->setContentsMargins(4, 0, 4, 0);
    LBDFREE = MakeLabel(Panel2, QString(), QStringLiteral("LBDFREE"));
    LBDFREE->setStyleSheet(QStringLiteral("color: blue;"));
    LBDFREE->setMinimumWidth(80);
    LBNUMSEL = MakeLabel(Panel2, QStringLiteral("0"), QStringLiteral("LBNUMSEL"));
    LBNUMSEL->setMinimumWidth(40);
    LBDIMSEL = MakeLabel(Panel2, QStringLiteral("0  B"), QStringLiteral("LBDIMSEL"));
    LBDIMSEL->setMinimumWidth(80);
    auto* freeCaption = MakeLabel(Panel2, QStringLiteral("Spazio : "));
    freeCaption->setStyleSheet(QStringLiteral("color: blue;"));
    h->addWidget(freeCaption);
    h->addWidget(LBDFREE);
    h->addSpacing(10);
    h->addWidget(Pair(Panel2, QStringLiteral("Num sel. : "), LBNUMSEL));
    h->addSpacing(10);
    h->addWidget(Pair(Panel2, QStringLiteral("Dim sel. : "), LBDIMSEL));
    SpeedButton2 = MakeSpeedButton(Panel2, "SpeedButton2", VtIcon("win_full"), QString());
    h->addWidget(SpeedButton2);
    LBSCAN = MakeLabel(Panel2, QString(), QStringLiteral("LBSCAN"));
    LBSCAN->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    LBSCAN->hide();
    h->addWidget(LBSCAN);
    Label4 = MakeLabel(Panel2, QStringLiteral("Path..."), QStringLiteral("Label4"));
    Label4->setTextFormat(Qt::PlainText);
    Label4->setMinimumWidth(100);
    h->addWidget(Label4, 1);
    LBARCHIVIO = MakeLabel(Panel2, QString(), QStringLiteral("LBARCHIVIO"));
    h->addWidget(LBARCHIVIO);
}

void MainWindow::BuildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // A double click plays a video file: the archive details of a checked
    // file are here.
    PUMDETTTIT = PopupMenu1->addAction(VtIcon("db_list"), QStringLiteral("Dettagli titolo DB"));
    PUMDETTTIT->setObjectName(QStringLiteral("PUMDETTTIT"));
    connect(PUMDETTTIT, &QAction::triggered, this, [this] { Guard([&] { ShowCheckedRowDetails(SLV1->currentIndex().row()); }); });
    connect(PopupMenu1, &QMenu::aboutToShow, this,
            [this] { PUMDETTTIT->setEnabled(CheckedRowRecord(SLV1->currentIndex().row()) > 0); });
    PopupMenu1->addSeparator();
    creacartella1 = PopupMenu1->addAction(QStringLiteral("Crea Nuova Cartella"));
    creacartella1->setObjectName(QStringLiteral("creacartella1"));
    CreaCartellaconDatacorrente1 = PopupMenu1->addAction(QStringLiteral("Crea Cartella con Data corrente"));
    CreaCartellaconDatacorrente1->setObjectName(QStringLiteral("CreaCartellaconDatacorrente1"));

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PUMHDSELMEDIA = PopupMenu2->addAction(QStringLiteral("Seleziona media per scansione titoli"));
    PUMHDSELMEDIA->setObjectName(QStringLiteral("PUMHDSELMEDIA"));
    PUMHDEXEC = PopupMenu2->addAction(QStringLiteral("Esegui scansione titoli del Media selezionato"));
    PUMHDEXEC->setObjectName(QStringLiteral("PUMHDEXEC"));
    PUMHDSHOWLIST = PopupMenu2->addAction(QStringLiteral("Visualizza lista titoli del disco"));
    PUMHDSHOWLIST->setObjectName(QStringLiteral("PUMHDSHOWLIST"));
    PUMHDTEST = PopupMenu2->addAction(QStringLiteral("Esegui controllo su titoli Del Media selezionato"));
    PUMHDTEST->setObjectName(QStringLiteral("PUMHDTEST"));
    PUMHDCATTEST = PopupMenu2->addAction(QStringLiteral("Controlla su Catalogo i titoli della cartella"));
    PUMHDCATTEST->setObjectName(QStringLiteral("PUMHDCATTEST"));
    PopupMenu2->addSeparator();
    PUMHDCATALOG = PopupMenu2->addAction(VtIcon("database"), QStringLiteral("Catalogo dei media..."));
    PUMHDCATALOG->setObjectName(QStringLiteral("PUMHDCATALOG"));
    for (QAction* a : {PUMHDEXEC, PUMHDSHOWLIST, PUMHDTEST})
        a->setEnabled(false);
    // The chosen medium is the hint of PUMHDSELMEDIA: Qt menus show hints
    // only when asked to.
    PopupMenu2->setToolTipsVisible(true);
    SBMAPDISK->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SBMAPDISK, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(SBMAPDISK->mapToGlobal(p)); });

    const QList<QIcon> sizes = ImageList4();
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Su1 = PopupMenu3->addAction(sizes[1], QStringLiteral("Su"));
    Su1->setObjectName(QStringLiteral("Su1"));
    Giu1 = PopupMenu3->addAction(sizes[0], QStringLiteral("Giu"));
    Giu1->setObjectName(QStringLiteral("Giu1"));
    Full1 = PopupMenu3->addAction(sizes[2], QStringLiteral("Full"));
    Full1->setObjectName(QStringLiteral("Full1"));
    connect(Su1, &QAction::triggered, this, [this] { Guard([&] { Su1Click(); }); });
    connect(Giu1, &QAction::triggered, this, [this] { Guard([&] { Giu1Click(); }); });
    connect(Full1, &QAction::triggered, this, [this] { Guard([&] { Full1Click(); }); });
    SpeedButton2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SpeedButton2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu3->popup(SpeedButton2->mapToGlobal(p)); });

    // The shell list's menu follows CBPUMMIO.
    connect(SLV1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (CBPUMMIO->isChecked())
            PopupMenu1->popup(SLV1->viewport()->mapToGlobal(p));
    });
    connect(CBPUMMIO, &QCheckBox::clicked, this, [this] { Guard([&] { CBPUMMIOClick(); }); });
    CBPUMMIOClick();

    connect(SBUP1L, &QToolButton::clicked, this, [this] { Guard([&] { SBUP1LClick(); }); });
}

// ------------------------------------------------------------------ start

void MainWindow::FormCreate()
{
    // 1. Program folder and settings path.
    state_.SettingsFile = SettingsFilePath(state_.ProgramFolder);
    // 2. Counters.
    state_.FileCount = 0;
    state_.TotalBytes = 0;
    state_.DestCount = 0;
    // 3. First tab.
    PageControl1->setCurrentIndex(0);
    // 4. The whole desktop width and the work-area height.
    ApplyPlacement(WindowPlacement::Full);
    // 5. Caption with the version.
    setWindowTitle(QString::fromLatin1(kCaptionPrefix) + ToQ(GetVersionText()));
    // 6. Browser half 710 wide, the tree 250.
    // The list gets what its four columns need, the copy list the rest:
    // on a 1366 pixel screen half the width would cut the date column off,
    // so the browser may take up to five eighths of it.
    const int listWidth = SLV1->header()->length() + SLV1->verticalScrollBar()->sizeHint().width() + 4;
    const int browser = std::clamp(250 + listWidth, 710, std::max(710, width() * 5 / 8));
    Splitter1->setSizes({browser, std::max(290, width() - browser)});
    Splitter2->setSizes({250, browser - 250});
    // What the last run left, over the first start's sizing.
    RestoreWindowState();
    // 7. Default archive folder: an installed program's own folder holds
    // no archive; the user's home does.
    EDDBPOS->SetPath(DefaultArchiveFolder(state_.ProgramFolder));
    // 8. Settings; an error ends the start-up here, the window still opens.
    if (!RunGuarded(ui_, [&] { ReadSettings(); }))
        return;
    // 9 to 11. Archive paths.
    SetArchivePaths(state_, EDDBPOS->Path());
    // 12. The film archive. A big one waits until the window is on the
    // screen; the title buttons stay off until it is there.
    struct stat st {};
    if (stat(state_.FilmsFile.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= LoadArchiveAfterPaintFrom) {
        SBDBSTAT->setEnabled(false);
        SBDBLIST->setEnabled(false);
        archiveLoadPending_ = true;
        return;
    }
    Guard([&] { LoadFilmArchive(); });
}

void MainWindow::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    // The window has been painted once this paint is on the screen: the
    // load waiting for it runs next.
    if (archiveLoadPending_)
        QTimer::singleShot(0, this, [this] { RunPendingArchiveLoad(); });
}

void MainWindow::RunPendingArchiveLoad()
{
    if (!archiveLoadPending_ || state_.Closing)
        return;
    archiveLoadPending_ = false;
    BusyCursor busy(ui_);
    Guard([&] { LoadFilmArchive(); });
}

void MainWindow::FormShow() { state_.FormShown = true; }

void MainWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous()) {
        FormShow();
        if (!placedOnce_) {
            placedOnce_ = true;
            PlaceAgainWhenFramed(30);
            // Where no paint comes (a window opened minimised), the load
            // waiting for it runs anyway.
            if (archiveLoadPending_)
                QTimer::singleShot(1000, this, [this] { RunPendingArchiveLoad(); });
        }
        emit shown();
    }
}

// ------------------------------------------------------------------ settings

// ------------------------------------------------------------------ window

void MainWindow::ApplyPlacement(WindowPlacement p)
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    int desktopWidth = screen ? screen->virtualGeometry().width() : kMinWindowWidth;
    int workHeight = screen ? screen->availableGeometry().height() : kMinWindowHeight;
    const int workTop = screen ? screen->availableGeometry().top() : 0;
    WindowRect r = PlaceWindow(p, desktopWidth, workHeight);
    // The rectangle is the outer one, frame and title bar included, as the
    // desktop counts it. Before the window is first shown it has no frame
    // yet: the placement is made again once the window manager gave it one.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QSize extra(frame.width() - inner.width(), frame.height() - inner.height());
    resize(std::max(kMinWindowWidth, r.width - extra.width()), std::max(kMinWindowHeight, r.height - extra.height()));
    move(r.left, workTop + r.top); // a window's position is that of its frame
    placement_ = p;
    placedFrame_ = extra;
}

void MainWindow::PlaceAgainWhenFramed(int triesLeft)
{
    // The frame arrives from the window manager a moment after the window
    // is mapped; until then the inner area would take the whole work area
    // and the title bar would stand above the screen.
    const QSize extra(frameGeometry().width() - width(), frameGeometry().height() - height());
    if (restoredGeometry_)
        return; // the remembered size and place are the frame's already
    if (extra != placedFrame_ && !extra.isEmpty()) {
        ApplyPlacement(placement_);
        return;
    }
    if (triesLeft > 0)
        QTimer::singleShot(100, this, [this, triesLeft] { PlaceAgainWhenFramed(triesLeft - 1); });
}

void MainWindow::Su1Click() { ApplyPlacement(WindowPlacement::TopHalf); }
void MainWindow::Giu1Click() { ApplyPlacement(WindowPlacement::BottomHalf); }
void MainWindow::Full1Click() { ApplyPlacement(WindowPlacement::Full); }

void MainWindow::SBUP1LClick() { SLV1->GoUp(1); }

void MainWindow::closeEvent(QCloseEvent* e)
{
    // A running copy is stopped only when the user says so.
    if (state_.CopyRunning && !ui_.Confirm(MsgIcon::Warning, kStopCopyQuestion)) {
        e->ignore();
        return;
    }
    if (!SettingsSavedOrDropped()) {
        e->ignore();
        return;
    }
    if (runningCopier_)
        runningCopier_->RequestCancel();
    SaveWindowState();
    // A folder walk still running ends with the window, and so does the
    // whole add or scan it belongs to: no further walk starts.
    state_.StopRequested = true;
    state_.Closing = true;
    QWidget::closeEvent(e);
}

bool MainWindow::SettingsSavedOrDropped()
{
    if (!SBSAVE->isEnabled())
        return true;
    const int answer = ui_.Choose(MsgIcon::Warning, "Le impostazioni sono state modificate e non salvate. Salvarle?",
                                  {"Salva", "Non salvare", "Annulla"}, 2);
    if (answer == 2)
        return false;
    if (answer == 0)
        return RunGuarded(ui_, [&] { WriteSettings(); }); // a failed save keeps the window open
    return true;
}

// ------------------------------------------------------------------ window state

std::string MainWindow::WindowStatePath() const
{
    return WindowStateFile.empty() ? DefaultWindowStatePath() : WindowStateFile;
}

WindowStateValues MainWindow::CurrentWindowState() const
{
    WindowStateValues v = remembered_;
    v.maximized = isMaximized();
    // A maximised window keeps the place it had before, for its way back.
    const QRect normal = isMaximized() ? normalGeometry() : QRect(pos(), size());
    if (normal.isValid()) {
        v.hasGeometry = true;
        v.left = isMaximized() ? normal.x() : pos().x();
        v.top = isMaximized() ? normal.y() : pos().y();
        v.width = normal.width();
        v.height = normal.height();
    }
    const QList<int> s1 = Splitter1->sizes(), s2 = Splitter2->sizes();
    v.splitter1.assign(s1.begin(), s1.end());
    v.splitter2.assign(s2.begin(), s2.end());
    v.folder = SLV1->FolderPath();
    v.mediaSortColumn = state_.MediaSort.column;
    v.mediaSortAscending.assign(state_.MediaSort.ascending.begin(), state_.MediaSort.ascending.end());
    v.mediaDetailColumns = state_.DetailColumns;
    return v;
}

void MainWindow::SaveWindowState()
{
    if (!RememberWindowState)
        return;
    // Not being able to keep the window's state costs the next start its
    // sizing, nothing more: no message while the program closes.
    try {
        WriteWindowState(WindowStatePath(), CurrentWindowState());
    } catch (const PlatformError&) {
    }
}

void MainWindow::RestoreWindowState()
{
    const WindowStateValues& v = remembered_;
    if (v.hasGeometry) {
        // Only a place that is still on a screen (another monitor may be
        // gone): at least a corner of the title bar must be reachable.
        QRect want(v.left, v.top, std::max(kMinWindowWidth, v.width), std::max(kMinWindowHeight, v.height));
        bool reachable = false;
        for (QScreen* sc : QGuiApplication::screens()) {
            const QRect area = sc->availableGeometry();
            if (!area.intersects(QRect(want.topLeft(), QSize(want.width(), 40))))
                continue;
            reachable = true;
            // The title bar stays below the top of the screen, where it can
            // be taken.
            if (want.top() < area.top())
                want.moveTop(area.top());
            break;
        }
        if (reachable) {
            resize(want.size());
            move(want.topLeft());
            restoredGeometry_ = true;
        }
    }
    if (v.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (v.splitter1.size() == 2)
        Splitter1->setSizes({v.splitter1[0], v.splitter1[1]});
    if (v.splitter2.size() == 2)
        Splitter2->setSizes({v.splitter2[0], v.splitter2[1]});
    state_.DetailColumns = v.mediaDetailColumns;
    if (v.mediaSortColumn >= 0 && v.mediaSortColumn < kMediaColumnCount) {
        state_.MediaSort.column = v.mediaSortColumn;
        for (std::size_t i = 0; i < state_.MediaSort.ascending.size() && i < v.mediaSortAscending.size(); ++i)
            state_.MediaSort.ascending[i] = v.mediaSortAscending[i];
    }
}

// ------------------------------------------------------------------ copy list

// ------------------------------------------------------------------ title check

void MainWindow::ConnectTitleCheckHandlers()
{
    connect(SBDBSTAT, &QToolButton::clicked, this, [this] { Guard([&] { SBDBSTATClick(CheckMode::Archive); }); });
    connect(PUMHDTEST, &QAction::triggered, this, [this] { Guard([&] { SBDBSTATClick(CheckMode::Media); }); });
    connect(PUMHDCATTEST, &QAction::triggered, this, [this] { Guard([&] { SBDBSTATClick(CheckMode::Catalog); }); });
    connect(SBDBLIST, &QToolButton::clicked, this, [this] { Guard([&] { SBDBLISTClick(); }); });
    connect(SBCOPIA, &QToolButton::clicked, this, [this] { Guard([&] { SBCOPIAClick(); }); });
    connect(SBVERIFICA, &QToolButton::clicked, this, [this] { Guard([&] { SBVERIFICAClick(); }); });
    connect(SBREN, &QToolButton::clicked, this, [this] { Guard([&] { SBRENClick(); }); });
    connect(SBRENWIZ, &QToolButton::clicked, this, [this] { Guard([&] { SBRENWIZClick(); }); });
    connect(SLV1, &ShellList::DblClickOpen, this,
            [this](int row, bool& handled) { Guard([&] { SLV1DblClickOpen(row, handled); }); });
}

void MainWindow::SBDBSTATClick(CheckMode mode)
{
    // The check hands the event loop turns: a second press meanwhile is
    // refused.
    if (titleCheckRunning_) {
        ui_.Beep();
        return;
    }
    titleCheckRunning_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{titleCheckRunning_};
    comparisonWindow->SetUpForMode(mode);
    TitleCheckOptions opt{CBXTIPOCONTR->currentIndex(), CBDBDATAF->isChecked(), CBDBDIMF->isChecked(),
                          CBDBRIS->isChecked(), VideoTypesSetting(), AnyFormat()};
    // The files not found keep a mark of their own once their selection
    // is gone.
    opt.markMissing = true;
    bool cleared = false; // the check ran: the comparison starts over
    int examined = 0;
    // After a check that ran: its marks explained under the list, and a
    // word when there was nothing to compare.
    struct Told {
        MainWindow& w;
        const bool& cleared;
        const int& examined;
        ~Told()
        {
            if (!cleared)
                return;
            w.titleCheckDone_ = true;
            w.CHECKLEGEND->show();
            // A check that failed half way has its own error box.
            if (examined == 0 && !w.state_.Closing && std::uncaught_exceptions() == 0)
                w.ui_.ShowInfo(kNothingCheckedText);
        }
    } told{*this, cleared, examined};
    ComparisonSink sink{[&] {
                            cleared = true;
                            state_.ComparisonRows.clear();
                            state_.LastCheckMode = mode;
                            comparisonWindow->LISTATITDB->clear();
                        },
                        [&](const ComparisonRow& row) {
                            state_.ComparisonRows.push_back(row);
                            comparisonWindow->AddRow(row);
                        },
                        [&](int, const MatchResult&) { ++examined; }};
    if (mode != CheckMode::Catalog) {
        RunTitleCheck(mode, opt, *SLV1, state_.FilmArchive, state_.MediaTitles, state_.MediaPixels, ui_, sink);
        return;
    }
    Catalog catalog(CatalogPath());
    CatalogMatches matches;
    // The comparison rows point into the matches: kept with them, also when
    // the check stops half way; a check that did not run leaves both.
    struct Keep {
        CatalogMatches& from;
        std::vector<TMediaTitle>& to;
        const bool& cleared;
        ~Keep()
        {
            if (cleared)
                to = std::move(from.titles);
        }
    } keep{matches, state_.CatalogTitles, cleared};
    RunCatalogTitleCheck(catalog, opt, *SLV1, ui_, sink, matches, state_.MediaPixels);
    // Its comparison needs no film archive.
    if (cleared && !archiveLoadPending_)
        SBDBLIST->setEnabled(true);
}

void MainWindow::SBDBLISTClick()
{
    // An empty comparison is not worth a window: say why it is empty.
    if (state_.ComparisonRows.empty()) {
        ui_.ShowInfo(titleCheckDone_ ? kNoDifferencesText : kNoCheckYetText);
        return;
    }
    comparisonWindow->setGeometry(0, comparisonWindow->y(), width(), comparisonWindow->height());
    FitColumnsToContents(comparisonWindow->LISTATITDB);
    comparisonWindow->exec();
}

void MainWindow::SLV1DblClickOpen(int row, bool& handled)
{
    // A video file plays in the chosen player, as in a file manager; the
    // archive details of a checked file are in the list's menu. Other
    // files are never opened through the desktop.
    handled = true;
    if (row < 0 || row >= SLV1->RowCount() || !VideoTypesSetting().Matches(SLV1->Caption(row)))
        return;
    PlayVideo(SLV1->FolderPath() + PathDelim + SLV1->Caption(row));
}

std::int32_t MainWindow::CheckedRowRecord(int row) const
{
    // Details only for a file the check examined, looked up by its exact
    // name (not by its key).
    if (!SBDBSTAT->isEnabled() || row < 0 || row >= SLV1->RowCount() || SLV1->StateImage(row) < 0 ||
        SLV1->StateImage(row) == kOutcomeMissing)
        return -1;
    return FindFilmByName(state_.FilmArchive, SLV1->Caption(row));
}

void MainWindow::ShowCheckedRowDetails(int row)
{
    const std::int32_t n = CheckedRowRecord(row);
    if (n > 0)
        detailsWindow->ShowRecord(n);
    else
        ui_.Beep();
}

// ------------------------------------------------------------------ media

void MainWindow::ConnectMediaHandlers()
{
    connect(SLV1, &ShellList::SelectItem, this,
            [this](int row, bool selected) { Guard([&] { SLV1SelectItem(row, selected); }); });
    connect(PUMHDSELMEDIA, &QAction::triggered, this, [this] { Guard([&] { PUMHDSELMEDIAClick(); }); });
    connect(PUMHDEXEC, &QAction::triggered, this, [this] { Guard([&] { PUMHDEXECClick(); }); });
    connect(PUMHDSHOWLIST, &QAction::triggered, this, [this] { Guard([&] { PUMHDSHOWLISTClick(); }); });
    connect(PUMHDCATALOG, &QAction::triggered, this, [this] { Guard([&] { PUMHDCATALOGClick(); }); });
    connect(SBMAPDISK, &QToolButton::clicked, this, [this] { Guard([&] { SBMAPDISKClick(); }); });
    connect(PREVIEW, &QToolButton::clicked, this, [this] { Guard([&] { PREVIEWClick(); }); });
    connect(NAVPLAYER, &QToolButton::clicked, this, [this] { Guard([&] { NAVPLAYERClick(); }); });
}

void MainWindow::SLV1SelectItem(int row, bool selected)
{
    ShowSelectionInfo(ComputeSelectionInfo(state_, *SLV1, SLV1->Caption(row), selected, ItalianFormat(),
                                           selected ? VideoTypesSetting() : VideoTypes()));
}

void MainWindow::ShowNoSelection() { ShowSelectionInfo(NoSelectionInfo()); }

void MainWindow::ShowSelectionInfo(const SelectionInfo& s)
{
    if (s.label4)
        Label4->setText(PathToQ(*s.label4));
    if (s.lbNumSel)
        LBNUMSEL->setText(ToQ(*s.lbNumSel));
    if (s.lbDimSel)
        LBDIMSEL->setText(ToQ(*s.lbDimSel));
    if (s.sbRenEnabled)
        SBREN->setEnabled(*s.sbRenEnabled);
    if (s.previewEnabled)
        PREVIEW->setEnabled(*s.previewEnabled);
    if (!s.error.empty())
        ui_.ShowError(s.error);
}

void MainWindow::PUMHDSELMEDIAClick()
{
    // The dialog opens on the medium chosen last, else on the first
    // external disk, and says what it chooses.
    if (const std::string start = MediaDialogStart(); !start.empty())
        FD1->SetFolder(start);
    const QString title = FD1->Title();
    FD1->SetTitle(QStringLiteral("Scegli il disco (o la cartella) di cui scansionare i titoli"));
    const bool chosen = FD1->Execute();
    FD1->SetTitle(title);
    if (!chosen)
        return;
    state_.MediaPath = MediaPathFor(FD1->SelectedFolder());
    PUMHDEXEC->setEnabled(true);
    PUMHDSELMEDIA->setToolTip(PathToQ(state_.MediaPath));
    // Named by the disk that holds it: the longest mount point above it.
    std::string m = state_.MediaPath, disk = state_.MediaPath;
    while (m.size() > 1 && m.back() == '/')
        m.pop_back();
    std::size_t best = 0;
    for (const Place& p : PLACES->Places())
        if (p.kind == Place::Kind::Disk && p.path.size() >= best &&
            (m == p.path || m.rfind(p.path == "/" ? "/" : p.path + "/", 0) == 0)) {
            best = p.path.size();
            disk = p.name + " (" + state_.MediaPath + ")";
        }
    ShowStatus(QStringLiteral("Media scelto per la scansione: ") + PathToQ(disk));
}

void MainWindow::PUMHDEXECClick()
{
    // The folders the walk could not read are named in the list window.
    std::vector<std::string> unread;
    MediaScanOptions opt{CBDBRIS->isChecked(), [this](const std::string& p) { ShowScanProgress(p); },
                         [&unread](const std::string& folder, int err) { unread.push_back(SkippedFolderText(folder, err)); },
                         VideoTypesSetting(), AnyFormat()};
    // The list's detail columns, when any is shown, need the titles' details.
    opt.readDetails = state_.DetailColumns != 0;
    opt.sidecars = SidecarTypesSetting();
    ShowScanRunning(true);
    const bool scanned = StartMediaScan(state_, state_, state_.FilmArchive, ui_, opt);
    ShowScanRunning(false);
    if (!scanned || state_.Closing)
        return;
    mediaTitlesWindow->SetScanMessages(unread, state_.StopRequested);
    mediaTitlesWindow->ShowAfterScan(state_.StopRequested);
    FinishMediaScan(state_);
    PUMHDTEST->setEnabled(true);
    PUMHDSHOWLIST->setEnabled(true);
}

void MainWindow::PUMHDSHOWLISTClick() { mediaTitlesWindow->ShowList(); }

void MainWindow::PUMHDCATALOGClick() { catalogWindow->Execute(); }

void MainWindow::ShowStoredMediumList(const std::string& label, const std::string& mountedAt)
{
    // The stored titles are the media list now: the media check and the
    // list work on them as on a scan.
    PUMHDTEST->setEnabled(true);
    PUMHDSHOWLIST->setEnabled(true);
    mediaTitlesWindow->ShowStored(label, mountedAt);
}

void MainWindow::ShowScanProgress(const std::string& folder)
{
    ShowWalkPath(folder);
    LBSCAN->setText(ToQ(MediaCountText(state_)));
}

void MainWindow::ShowScanRunning(bool running)
{
    // While a scan runs, a click on the media button stops it: its caption
    // and hint say so.
    ShowMediaButtonCaption(running);
    SBMAPDISK->setToolTip(running ? QStringLiteral("Ferma la scansione titoli del Media")
                                  : QStringLiteral("Funzioni su Media Titoli"));
    LBSCAN->setText(running ? ToQ(MediaCountText(state_)) : QString());
    LBSCAN->setVisible(running);
    // The count also moves while a folder's titles are read, between the
    // folders the walk reports.
    if (running)
        scanCountTimer_.start();
    else
        scanCountTimer_.stop();
}

void MainWindow::SBMAPDISKClick() { RequestMediaScanStop(state_, state_); }

void MainWindow::PREVIEWClick()
{
    std::string file = PreviewFile(*SLV1);
    if (!file.empty())
        PlayVideo(file);
}

// ------------------------------------------------------------------ copy job

// ------------------------------------------------------------------ renaming

void MainWindow::SBRENClick()
{
    renameDialog->SetSidecarRule(VideoTypesSetting(), SidecarTypesSetting());
    renameDialog->Execute(*SLV1);
}
void MainWindow::SBRENWIZClick()
{
    assistedRenameWindow->Execute(*SLV1, VideoTypesSetting(), SidecarTypesSetting());
}

// ------------------------------------------------------------------ player

ShellRows& MainWindow::CheckedRows() { return *SLV1; }

void MainWindow::ShowRecordDetails(int n) { detailsWindow->ShowRecord(n); }

std::string MainWindow::PlayerPath() const { return PLAYER->Path(); }

bool MainWindow::DeletePermanently() const { return CBDELPERM->isChecked(); }

std::string MainWindow::CatalogPath() const
{
    const std::string& chosen = EDCATPOS->Path();
    return chosen.empty() ? DefaultCatalogPath() : chosen;
}

bool MainWindow::AnyFormat() const { return CBANYFORMAT->isChecked(); }

VideoTypes MainWindow::VideoTypesSetting() const { return VideoTypes::Parse(EDVIDEOEXT->text().toStdString()); }

SidecarTypes MainWindow::SidecarTypesSetting() const
{
    return SidecarTypes::WithExtra(EDSIDECAREXT->text().toStdString());
}

AddFilesOptions MainWindow::CopyListAddOptions()
{
    AddFilesOptions opt{CBVERINFILE->isChecked(), [this](const std::string& p) { ShowWalkPath(p); }};
    opt.withSidecars = CBSIDECARS->isChecked();
    if (opt.withSidecars) {
        opt.videoTypes = VideoTypesSetting();
        opt.sidecarTypes = SidecarTypesSetting();
    }
    return opt;
}

void MainWindow::PlayVideo(const std::string& first, const std::string& second)
{
    vt::PlayVideo(PLAYER->Path(), first, second, PlayerSpawner);
}

// ------------------------------------------------------------------ archive

void MainWindow::ConnectArchiveHandlers()
{
    connect(SBDBPOS, &QToolButton::clicked, this, [this] { Guard([&] { SBDBPOSClick(); }); });
    connect(SBDBREFR, &QToolButton::clicked, this, [this] { Guard([&] { SBDBREFRClick(); }); });
}

void MainWindow::LoadFilmArchive()
{
    // The title buttons follow whether films.txt is there; a load that
    // fails keeps the previous archive and its hint.
    // From now on an edit of films.txt is read again by itself, and a
    // films.txt that appears later is loaded.
    archiveWatch->Watch(state_.FilmsFile);
    const bool found = FileExists(state_.FilmsFile);
    SBDBSTAT->setEnabled(found);
    SBDBLIST->setEnabled(found);
    SBDBSTAT->setToolTip(found ? ToQ(ArchiveStatusHint(state_)) : QString());
    if (!found) {
        LBARCHIVIO->clear();
        return;
    }
    vt::LoadFilmArchive(state_);
    SBDBSTAT->setToolTip(ToQ(ArchiveStatusHint(state_)));
    LBARCHIVIO->setText(ToQ(ArchiveLoadedText(state_.FilmArchive.Count(), Now(), ItalianFormat())));
    LBARCHIVIO->setToolTip(PathToQ(state_.FilmsFile));
}

void MainWindow::ArchiveFileChanged()
{
    // A check or a scan works on the archive as it is: the new one waits
    // for them, and for the start-up load.
    if (titleCheckRunning_ || state_.FolderWalkRunning || archiveLoadPending_) {
        archiveWatch->Retry();
        return;
    }
    if (state_.Closing || state_.FilmsFile.empty())
        return;
    try {
        // A films.txt that was not there before counts as changed.
        if (ReloadFilmArchiveIfChanged(state_) != ArchiveReload::Reloaded)
            return; // unchanged, or gone: the archive read before stays
        SBDBSTAT->setEnabled(true);
        SBDBLIST->setEnabled(true);
        SBDBSTAT->setToolTip(ToQ(ArchiveStatusHint(state_)));
        LBARCHIVIO->setText(ToQ(ArchiveLoadedText(state_.FilmArchive.Count(), Now(), ItalianFormat())));
        LBARCHIVIO->setToolTip(PathToQ(state_.FilmsFile));
    } catch (const PlatformError& e) {
        // Nobody asked for this load: no box, the bar says it, and the
        // archive read before stays.
        LBARCHIVIO->setText(ToQ(ArchiveReloadFailedText(e.what())));
    }
}

void MainWindow::SBDBPOSClick()
{
    const std::string& current = EDDBPOS->Path();
    FD1->SetFolder(!current.empty() && DirectoryExists(current) ? current : state_.ProgramFolder);
    if (!FD1->Execute())
        return;
    EDDBPOS->SetPath(FD1->SelectedFolder());
    SBSAVE->setEnabled(true);
}

void MainWindow::SBDBREFRClick()
{
    if (EDDBPOS->Path().empty())
        return;
    SetArchivePaths(state_, EDDBPOS->Path());
    LoadFilmArchive();
}

void MainWindow::creacartella1Click() { ReportNewFolder(SLV1->CreateNewFolder(true), ui_); }

void MainWindow::CreaCartellaconDatacorrente1Click() { CreateDateFolder(SLV1->FolderPath(), Now(), ui_); }

// ------------------------------------------------------------------ program

std::unique_ptr<MainWindow> CreateMainWindow(UiServices& ui, std::string programFolder)
{
    auto mainWindow = std::make_unique<MainWindow>(ui, std::move(programFolder));
    MainWindow* f = mainWindow.get();
    ProgramState& s = f->state();
    f->AttachWindows(new RenameDialog(f, f->ui()), new ComparisonWindow(f, s, s, s, f->ui(), *f),
                   new TitleDetailsWindow(f, s), new MediaTitlesWindow(f, s, f->ui(), *f),
                   new AssistedRenameWindow(f, f->ui()));
    f->mediaTitlesWindow->ShowFilmDetailsHook = [f](std::int32_t n) { f->ShowRecordDetails(n); };
    f->catalogWindow = new CatalogWindow(f, s, f->ui(), *f);
    return mainWindow;
}

void InstallItalianTranslation(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
}

} // namespace vt
