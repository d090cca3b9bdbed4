// The main window's setting tab: the options saved in VT_CFG.cfg, the
// player, and their handlers.
#include "app/qt/MainWindow.h"
#include "app/qt/MainWindowParts.h"
#include "catalog/Postgres.h"

namespace vt {

using namespace mainwindow;

// Builds the "Setting" page: SBSAVE in a column on the left and PageControl2 with three pages. The
// values set here are what CollectSettings returns before any file is read. ReadSettings writes
// those values when no settings file exists.
void MainWindow::BuildSettingTab()
{
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Setting"));
    auto* h = new QHBoxLayout(TabSheet3);
    auto* saveCol = new QVBoxLayout;
    SBSAVE = MakeSpeedButton(TabSheet3, "SBSAVE", Std(QStyle::SP_DialogSaveButton), QString(), QStringLiteral("SALVA"));
    SBSAVE->setAutoRaise(false);
    SBSAVE->setMinimumSize(90, 32);
    // SBSAVE starts disabled. The change handlers enable it and WriteSettings disables it again.
    SBSAVE->setEnabled(false);
    saveCol->addWidget(SBSAVE);
    saveCol->addStretch(1);
    h->addLayout(saveCol);
    PageControl2 = new QTabWidget(TabSheet3);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    h->addWidget(PageControl2, 1);

    // "Varie": player, list options, copy options.
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    PageControl2->addTab(TabSheet4, QStringLiteral("   Varie   "));
    // The groups are created with the tab page as parent. Adding them to the layout of the
    // scrolled content moves them into that content widget.
    auto* v4 = new QVBoxLayout(ScrolledPage(TabSheet4));
    GroupBox2 = new QGroupBox(QStringLiteral("  Player filmati associato  "), TabSheet4);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* g2 = new QHBoxLayout(GroupBox2);
    PLAYER = new PathEdit(GroupBox2);
    PLAYER->setObjectName(QStringLiteral("PLAYER"));
    // The player field starts at kDefaultPlayer, so a missing settings file saves that player.
    PLAYER->SetPath(kDefaultPlayer);
    // A player on the search path ("mpv") or a full path, typed or chosen.
    PLAYER->AllowTyping();
    PLAYER->setToolTip(QStringLiteral("Programma che riproduce i video: un nome (xdg-open, mpv, vlc) o un percorso"));
    NAVPLAYER = MakeSpeedButton(GroupBox2, "NAVPLAYER", Std(QStyle::SP_DirOpenIcon), QString());
    g2->addWidget(PLAYER, 1);
    g2->addWidget(NAVPLAYER);
    v4->addWidget(GroupBox2);
    GroupBox1 = new QGroupBox(QStringLiteral("  Opzioni preparazione lista files e destinazioni  "), TabSheet4);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g1 = new QVBoxLayout(GroupBox1);
    CBVERINFILE = MakeCheckBox(GroupBox1, QStringLiteral("Verifica se files selezionati già il lista"), QStringLiteral("CBVERINFILE"));
    // Both duplicate checks are on by default. CBVERINDEST is read by ADDDESTClick each time a
    // destination is added.
    CBVERINFILE->setChecked(true);
    CBVERINDEST = MakeCheckBox(GroupBox1, QStringLiteral("Verifica se unità disco destinazione già nella lista"), QStringLiteral("CBVERINDEST"));
    CBVERINDEST->setChecked(true);
    g1->addWidget(CBVERINFILE);
    g1->addWidget(CBVERINDEST);
    v4->addWidget(GroupBox1);
    GroupBoxDel = new QGroupBox(QStringLiteral("  Lista titoli del Media  "), TabSheet4);
    GroupBoxDel->setObjectName(QStringLiteral("GroupBoxDel"));
    auto* gd = new QVBoxLayout(GroupBoxDel);
    // Permanent deletion starts unchecked.
    CBDELPERM = MakeCheckBox(GroupBoxDel, QStringLiteral("Elimina definitivamente (CANCELLA non usa il Cestino)"), QStringLiteral("CBDELPERM"));
    gd->addWidget(CBDELPERM);
    v4->addWidget(GroupBoxDel);
    GroupBox3 = new QGroupBox(QStringLiteral("  Opzioni Copia  "), TabSheet4);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* g3 = new QVBoxLayout(GroupBox3);
    RBOVERWRITE = new QRadioButton(QStringLiteral("OverWrite su destinazione"), GroupBox3);
    RBOVERWRITE->setObjectName(QStringLiteral("RBOVERWRITE"));
    RBSKIPFILE = new QRadioButton(QStringLiteral("Salta file se già presente su destinazione"), GroupBox3);
    RBSKIPFILE->setObjectName(QStringLiteral("RBSKIPFILE"));
    // The group makes the two radio buttons exclusive. CollectSettings saves only whether
    // RBOVERWRITE is checked, and skipping is the default.
    copyOptionGroup_ = new QButtonGroup(this);
    copyOptionGroup_->addButton(RBOVERWRITE);
    copyOptionGroup_->addButton(RBSKIPFILE);
    RBSKIPFILE->setChecked(true);
    g3->addWidget(RBOVERWRITE);
    g3->addWidget(RBSKIPFILE);
    v4->addWidget(GroupBox3);
    v4->addStretch(1);

    // "DataBase e Media": archive folder, check type, what else to compare.
    TabSheet5 = new QWidget;
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    PageControl2->addTab(TabSheet5, QStringLiteral("   DataBase e Media   "));
    auto* v5 = new QVBoxLayout(ScrolledPage(TabSheet5));
    GroupBox5 = new QGroupBox(QStringLiteral("   Database di controllo presenza titoli (Cinarca)   "), TabSheet5);
    GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
    // A form: each caption beside its control.
    auto* g5 = new QFormLayout(GroupBox5);
    g5->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    EDDBPOS = new PathEdit(GroupBox5);
    EDDBPOS->setObjectName(QStringLiteral("EDDBPOS"));
    SBDBPOS = MakeSpeedButton(GroupBox5, "SBDBPOS", Std(QStyle::SP_DirOpenIcon), QString());
    SBDBREFR = MakeSpeedButton(GroupBox5, "SBDBREFR", Std(QStyle::SP_BrowserReload), QString(),
                               QStringLiteral("Aggiorna"));
    auto* archiveRow = new QHBoxLayout;
    archiveRow->addWidget(EDDBPOS, 1);
    archiveRow->addWidget(SBDBPOS);
    archiveRow->addWidget(SBDBREFR);
    g5->addRow(QStringLiteral("Posizione archivio o postizione CNR"), archiveRow);
    CBXTIPOCONTR = new QComboBox(GroupBox5);
    CBXTIPOCONTR->setObjectName(QStringLiteral("CBXTIPOCONTR"));
    // Items 0 and 1 are "Nessuno" and "Titolo Smart".
    CBXTIPOCONTR->addItems({QStringLiteral("Nessuno"), QStringLiteral("Titolo Smart")});
    // The design chooses no item and only shows the text "Nessuno".
    CBXTIPOCONTR->setPlaceholderText(QStringLiteral("Nessuno"));
    // With no item chosen, CollectSettings saves checkType -1. Choosing "Nessuno" saves 0 and
    // "Titolo Smart" saves 1, so the same text can stand for two saved values.
    CBXTIPOCONTR->setCurrentIndex(-1);
    CBXTIPOCONTR->setMinimumWidth(220);
    // The box does not grow with the form, unlike the path rows.
    CBXTIPOCONTR->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The text "Nessuno" stands for a choice, not for an empty box: it is
    // drawn in the normal text colour, not the faint one of a placeholder.
    QPalette comboPal = CBXTIPOCONTR->palette();
    comboPal.setColor(QPalette::PlaceholderText, comboPal.color(QPalette::Text));
    CBXTIPOCONTR->setPalette(comboPal);
    g5->addRow(QStringLiteral("Tipo controllo sui files"), CBXTIPOCONTR);
    v5->addWidget(GroupBox5);
    GroupBox6 = new QGroupBox(QStringLiteral("   Controlla anche...   "), TabSheet5);
    GroupBox6->setObjectName(QStringLiteral("GroupBox6"));
    auto* g6 = new QVBoxLayout(GroupBox6);
    CBDBDATAF = MakeCheckBox(GroupBox6, QStringLiteral("Data file"), QStringLiteral("CBDBDATAF"));
    CBDBDIMF = MakeCheckBox(GroupBox6, QStringLiteral("Dimensione file"), QStringLiteral("CBDBDIMF"));
    CBDBRIS = MakeCheckBox(GroupBox6, QStringLiteral("Risoluzione video solo su Media"), QStringLiteral("CBDBRIS"));
    // The three comparisons start checked but disabled. They are enabled only while the check type
    // index is above 0, that is "Titolo Smart".
    for (QCheckBox* b : {CBDBDATAF, CBDBDIMF, CBDBRIS}) {
        b->setChecked(true);
        b->setEnabled(false);
        g6->addWidget(b);
    }
    v5->addWidget(GroupBox6);
    GroupBox7 = new QGroupBox(QStringLiteral("   File video e catalogo dischi   "), TabSheet5);
    GroupBox7->setObjectName(QStringLiteral("GroupBox7"));
    auto* g7 = new QFormLayout(GroupBox7);
    g7->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The field starts with the default types. CollectSettings also falls back to
    // kDefaultVideoTypes when the field is empty or only spaces.
    EDVIDEOEXT = new QLineEdit(QString::fromLatin1(kDefaultVideoTypes), GroupBox7);
    EDVIDEOEXT->setObjectName(QStringLiteral("EDVIDEOEXT"));
    EDVIDEOEXT->setToolTip(QStringLiteral("Estensioni separate da spazi, per esempio: avi mkv mp4 m4v mov webm mpg ts"));
    g7->addRow(QStringLiteral("Tipi di file video"), EDVIDEOEXT);
    EDSIDECAREXT = new QLineEdit(GroupBox7);
    EDSIDECAREXT->setObjectName(QStringLiteral("EDSIDECAREXT"));
    // The field itself starts empty, so by default no extra types are saved. The list shown is
    // only a placeholder.
    EDSIDECAREXT->setPlaceholderText(QStringLiteral("srt sub idx ass ssa vtt smi sup nfo jpg jpeg png tbn"));
    EDSIDECAREXT->setToolTip(QStringLiteral("Altre estensioni dei file che viaggiano con il film (rinomina, "
                                            "Cestino, copia), oltre a quelle note; separate da spazi"));
    g7->addRow(QStringLiteral("Altri file collegati"), EDSIDECAREXT);
    CBANYFORMAT = MakeCheckBox(GroupBox7, QStringLiteral("Stesso film in altro formato"), QStringLiteral("CBANYFORMAT"));
    CBANYFORMAT->setToolTip(QStringLiteral("I titoli sono confrontati senza estensione: «Film.mkv» trova «Film.avi»"));
    g7->addRow(CBANYFORMAT);
    EDCATPOS = new PathEdit(GroupBox7);
    EDCATPOS->setObjectName(QStringLiteral("EDCATPOS"));
    // The path starts empty and only the placeholder shows. SBCATPOSClick treats a PostgreSQL
    // address differently from a file path.
    EDCATPOS->setPlaceholderText(QStringLiteral("~/.local/share/vantaro/catalogo.sqlite"));
    // A file, chosen or typed, or the address of a shared server.
    EDCATPOS->AllowTyping();
    EDCATPOS->setToolTip(QStringLiteral("Un file del catalogo, oppure un server PostgreSQL condiviso: "
                                        "postgresql://utente@server/database (la password va in ~/.pgpass, "
                                        "o il programma la chiede)"));
    SBCATPOS = MakeSpeedButton(GroupBox7, "SBCATPOS", Std(QStyle::SP_DirOpenIcon), QString());
    auto* catalogRow = new QHBoxLayout;
    catalogRow->addWidget(EDCATPOS, 1);
    catalogRow->addWidget(SBCATPOS);
    g7->addRow(QStringLiteral("File del catalogo dischi"), catalogRow);
    v5->addWidget(GroupBox7);
    v5->addStretch(1);

    // "Avanzate": reserve, voice messages, copy mode.
    TabSheet6 = new QWidget;
    TabSheet6->setObjectName(QStringLiteral("TabSheet6"));
    PageControl2->addTab(TabSheet6, QStringLiteral("   Avanzate   "));
    auto* v6 = new QVBoxLayout(ScrolledPage(TabSheet6));
    GroupBox4 = new QGroupBox(QStringLiteral("  Avanzate  "), TabSheet6);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    auto* g4 = new QFormLayout(GroupBox4);
    MINMB = new SpinEdit(GroupBox4);
    MINMB->setObjectName(QStringLiteral("MINMB"));
    // The reserve runs from 0 to 1000 MB in steps of 5 and starts at 10. ShowDestList passes it to
    // BuildDestListView.
    MINMB->setRange(0, 1000);
    MINMB->setSingleStep(5);
    MINMB->setValue(10);
    MINMB->setMinimumWidth(90);
    MINMB->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    g4->addRow(QStringLiteral("Spazio da lasciare libero sulle unità destinazione in MB"), MINMB);
    VOCAL = MakeCheckBox(GroupBox4, QStringLiteral("Usa messaggi vocali"), QStringLiteral("VOCAL"));
    VOCAL->setChecked(true);
    g4->addRow(VOCAL);
    RBFBYF = new QRadioButton(QStringLiteral("Invoca API File per File"), GroupBox4);
    RBFBYF->setObjectName(QStringLiteral("RBFBYF"));
    RBALLLIST = new QRadioButton(QStringLiteral("Invoca API su Intera Lista"), GroupBox4);
    RBALLLIST->setObjectName(QStringLiteral("RBALLLIST"));
    copyModeGroup_ = new QButtonGroup(this);
    copyModeGroup_->addButton(RBFBYF);
    copyModeGroup_->addButton(RBALLLIST);
    RBFBYF->setChecked(true);
    RBALLLIST->setEnabled(false); // the list mode is never offered
    g4->addRow(RBFBYF);
    g4->addRow(RBALLLIST);
    v6->addWidget(GroupBox4);
    v6->addStretch(1);

    // The settings open on the "DataBase e Media" page, index 1, not on "Varie".
    PageControl2->setCurrentIndex(1);
}

// Wires every setting control to a handler that marks the settings as changed. It also uses
// CBVERIFY, CBCHECKSUM, CBWINNAMES, CBTOGETHER, CBSIDECARS and ACTBTNTEXT, so those must exist
// before it runs.
void MainWindow::ConnectSettingHandlers()
{
    // A typed player is a change to save, as a chosen one is.
    connect(PLAYER, &PathEdit::PathTyped, this, [this] { SBSAVE->setEnabled(true); });
    connect(EDCATPOS, &PathEdit::PathTyped, this, [this] { SBSAVE->setEnabled(true); });
    // A check box or radio button changed, also from code, calls its click
    // handler, as the window toolkit this program was designed on does; a
    // change while the settings are read therefore leaves SBSAVE alone.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{CBVERINFILE, CBVERINDEST, RBOVERWRITE, RBSKIPFILE,
                                                                     VOCAL, CBDBDATAF, CBDBDIMF, CBDBRIS, CBDELPERM,
                                                                     CBVERIFY, CBCHECKSUM, CBANYFORMAT, CBWINNAMES, CBTOGETHER,
                                                                     CBSIDECARS})
        connect(b, &QAbstractButton::toggled, this, [this] { Guard([&] { CBVERINFILEClick(); }); });
    // valueChanged also fires when ApplySettings sets MINMB, but the shared handler does nothing
    // while state_.FormShown is false.
    connect(MINMB, &QDoubleSpinBox::valueChanged, this, [this] { Guard([&] { CBVERINFILEClick(); }); });
    // textEdited fires only for the user's typing and not for setText. Filling the field from the
    // file therefore never marks a change.
    connect(EDVIDEOEXT, &QLineEdit::textEdited, this, [this] { Guard([&] { CBVERINFILEClick(); }); });
    connect(EDSIDECAREXT, &QLineEdit::textEdited, this, [this] { Guard([&] { CBVERINFILEClick(); }); });
    // On leaving the field, the text is rewritten the way SidecarTypesSetting reads it, as is done
    // for the video types. Only a text that differs is rewritten, and that setText raises no
    // textEdited.
    connect(EDSIDECAREXT, &QLineEdit::editingFinished, this, [this] {
        Guard([&] {
            const QString read = QString::fromStdString(SidecarTypesSetting().ExtraText());
            if (read != EDSIDECAREXT->text())
                EDSIDECAREXT->setText(read);
        });
    });
    // Leaving the field: the types as they are read ("*.MKV, mp4" shows as
    // "mkv mp4"), or the error of an entry that is no extension.
    connect(EDVIDEOEXT, &QLineEdit::editingFinished, this, [this] {
        Guard([&] {
            const QString read = QString::fromStdString(VideoTypesSetting().Text());
            if (read != EDVIDEOEXT->text())
                EDVIDEOEXT->setText(read);
        });
    });
    connect(SBCATPOS, &QToolButton::clicked, this, [this] { Guard([&] { SBCATPOSClick(); }); });
    // activated fires only for a choice made by the user, not for setCurrentIndex in
    // ApplySettings. Because of this, CBXTIPOCONTRChange can enable SBSAVE without checking
    // FormShown.
    connect(CBXTIPOCONTR, &QComboBox::activated, this, [this] { Guard([&] { CBXTIPOCONTRChange(); }); });
    for (QRadioButton* b : {RBFBYF, RBALLLIST})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Guard([&] { RBALLLISTClick(); });
        });
    // No Guard is needed here because SBSAVEClick wraps its own work in Guard.
    connect(SBSAVE, &QToolButton::clicked, this, [this] { SBSAVEClick(); });
}

// Reads every setting control into one SettingsValues. The same values serve for writing and as
// the base ReadSettings starts from.
SettingsValues MainWindow::CollectSettings() const
{
    SettingsValues v;
    v.player = PLAYER->Path();
    v.verifInFile = CBVERINFILE->isChecked();
    v.verifInDest = CBVERINDEST->isChecked();
    v.overwrite = RBOVERWRITE->isChecked();
    v.minMb = MINMB->value();
    v.fileByFile = RBFBYF->isChecked();
    v.vocal = VOCAL->isChecked();
    v.archiveFolder = EDDBPOS->Path();
    // This is -1 while no item has been chosen, as the box is after construction.
    v.checkType = CBXTIPOCONTR->currentIndex();
    v.testDate = CBDBDATAF->isChecked();
    v.testSize = CBDBDIMF->isChecked();
    v.testResolution = CBDBRIS->isChecked();
    v.deletePermanently = CBDELPERM->isChecked();
    v.catalogFile = EDCATPOS->Path();
    v.verifyCopy = CBVERIFY->isChecked();
    v.checksumFiles = CBCHECKSUM->isChecked();
    v.videoTypes = EDVIDEOEXT->text().trimmed().isEmpty() ? kDefaultVideoTypes : EDVIDEOEXT->text().trimmed().toStdString();
    v.anyFormat = CBANYFORMAT->isChecked();
    v.windowsNames = CBWINNAMES->isChecked();
    v.buttonText = ACTBTNTEXT->isChecked();
    v.copyTogether = CBTOGETHER->isChecked();
    v.withSidecars = CBSIDECARS->isChecked();
    // Unlike the video types, an empty field stays empty here and has no default.
    v.sidecarExtra = EDSIDECAREXT->text().trimmed().toStdString();
    return v;
}

// Applies only the first n settings, in a fixed order: player first and sidecar extras last. For
// example, n = 5 sets the player through MINMB and leaves VOCAL and every later widget at its
// current value.
void MainWindow::ApplySettings(const SettingsValues& v, int n)
{
    if (n >= 1)
        PLAYER->SetPath(v.player);
    if (n >= 2)
        CBVERINFILE->setChecked(v.verifInFile);
    if (n >= 3)
        CBVERINDEST->setChecked(v.verifInDest);
    if (n >= 4)
        (v.overwrite ? RBOVERWRITE : RBSKIPFILE)->setChecked(true);
    if (n >= 5)
        MINMB->setValue(v.minMb);
    // A false value changes nothing, so RBALLLIST is never checked from here.
    if (n >= 6 && v.fileByFile)
        RBFBYF->setChecked(true);
    if (n >= 7)
        VOCAL->setChecked(v.vocal);
    if (n >= 8)
        EDDBPOS->SetPath(v.archiveFolder);
    if (n >= 9) {
        // For a negative value, the placeholder text is cleared and the box shows neither an item
        // nor "Nessuno". In either case the three comparisons are enabled only for an index above
        // 0.
        if (v.checkType < 0)
            CBXTIPOCONTR->setPlaceholderText(QString()); // no item and no text
        CBXTIPOCONTR->setCurrentIndex(v.checkType);
        for (QCheckBox* b : {CBDBDATAF, CBDBDIMF, CBDBRIS})
            b->setEnabled(v.checkType > 0);
    }
    if (n >= 10)
        CBDBDATAF->setChecked(v.testDate);
    if (n >= 11)
        CBDBDIMF->setChecked(v.testSize);
    if (n >= 12)
        CBDBRIS->setChecked(v.testResolution);
    if (n >= 13)
        CBDELPERM->setChecked(v.deletePermanently);
    if (n >= 14)
        EDCATPOS->SetPath(v.catalogFile);
    if (n >= 15)
        CBVERIFY->setChecked(v.verifyCopy);
    if (n >= 16)
        CBCHECKSUM->setChecked(v.checksumFiles);
    if (n >= 17)
        EDVIDEOEXT->setText(QString::fromStdString(v.videoTypes));
    if (n >= 18)
        CBANYFORMAT->setChecked(v.anyFormat);
    if (n >= 19)
        CBWINNAMES->setChecked(v.windowsNames);
    if (n >= 20) {
        // The blocker stops the toggle signals from the ACTBTNTEXT action. ApplyButtonText is then
        // called directly, so the read value is still applied.
        const QSignalBlocker quiet(ACTBTNTEXT); // read, not changed by the user
        ACTBTNTEXT->setChecked(v.buttonText);
        ApplyButtonText(v.buttonText);
    }
    if (n >= 21)
        CBTOGETHER->setChecked(v.copyTogether);
    if (n >= 22)
        CBSIDECARS->setChecked(v.withSidecars);
    if (n >= 23)
        EDSIDECAREXT->setText(QString::fromStdString(v.sidecarExtra));
}

void MainWindow::ReadSettings()
{
    // When no settings file exists, the current widget values are written to create one, and
    // nothing is read.
    if (!FileExists(state_.SettingsFile)) {
        WriteSettings();
        return;
    }
    // The read starts from the current widget values. Lines the file lacks therefore keep what the
    // widgets show.
    SettingsReadResult r = ReadSettingsFile(state_.SettingsFile, CollectSettings(), ItalianFormat());
    // The lines that were read are applied before the error is thrown, so a fault in a later line
    // does not discard the earlier values.
    ApplySettings(r.values, r.linesApplied);
    if (!r.ok())
        throw PlatformError(r.error);
}

void MainWindow::WriteSettings()
{
    // If WriteSettingsFile throws, the next line is skipped and SBSAVE stays enabled.
    WriteSettingsFile(state_.SettingsFile, CollectSettings(), ItalianFormat());
    SBSAVE->setEnabled(false);
}

void MainWindow::SBSAVEClick()
{
    Guard([&] { WriteSettings(); });
}

// This is the shared handler for every toggled setting, MINMB and both extension fields, and it
// ignores which control changed. Without the FormShown check, filling the controls from the file
// would enable SBSAVE.
void MainWindow::CBVERINFILEClick()
{
    if (state_.FormShown)
        SBSAVE->setEnabled(true);
}

void MainWindow::CBXTIPOCONTRChange()
{
    for (QCheckBox* b : {CBDBDATAF, CBDBDIMF, CBDBRIS})
        b->setEnabled(CBXTIPOCONTR->currentIndex() > 0);
    SBSAVE->setEnabled(true);
}

void MainWindow::RBALLLISTClick()
{
    // Shows the chosen copy mode in STTIPOCOPIA. It then marks a change without the FormShown
    // check that CBVERINFILEClick makes.
    STTIPOCOPIA->setText(RBALLLIST->isChecked() ? QStringLiteral("Invoca API su Intera Lista")
                                                : QStringLiteral("Invoca API File per file"));
    SBSAVE->setEnabled(true);
}

void MainWindow::SBCATPOSClick()
{
    // The catalogue may be a new file: the dialog does not ask for an
    // existing one.
    const std::string& now = EDCATPOS->Path();
    QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("File del catalogo dischi"),
                                                  IsPostgresUri(now) ? QString() : PathToQ(now), QStringLiteral("Catalogo (*.sqlite)"),
                                                  nullptr, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    EDCATPOS->SetPath(PathFromQ(chosen));
    SBSAVE->setEnabled(true);
}

void MainWindow::CBPUMMIOClick()
{
    // The checked state gives SLV1 a custom context menu, and the unchecked state gives it the
    // default one.
    SLV1->setContextMenuPolicy(CBPUMMIO->isChecked() ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

void MainWindow::NAVPLAYERClick()
{
    // The dialog starts at the location ExtractFilePath takes from the current player path.
    // Cancelling leaves the player unchanged.
    QString chosen = QFileDialog::getOpenFileName(this, QString(), PathToQ(ExtractFilePath(PLAYER->Path())));
    if (chosen.isEmpty())
        return;
    PLAYER->SetPath(PathFromQ(chosen));
    SBSAVE->setEnabled(true);
}

} // namespace vt
