// The menu bar: every command of the toolbars and of the pop-up menus in
// one visible place, each with its key; the file list's context menu; the
// captions of the toolbar buttons; the help.
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QTextBrowser>

#include "app/AboutText.h"
#include "app/qt/MainWindow.h"
#include "app/qt/MainWindowParts.h"

namespace vt {

using namespace mainwindow;

namespace {

// An action of the menu bar that does what a button's click does, enabled
// as the button is whenever its menu opens.
QAction* Mirror(QMenu* menu, QAbstractButton* button, const QString& text, const QKeySequence& key = {})
{
    // The action's name is "MN" plus the button's, so button SBCOPIA gives MNSBCOPIA.
    QAction* a = menu->addAction(button->icon(), text);
    a->setObjectName(QStringLiteral("MN") + button->objectName());
    if (!key.isEmpty())
        a->setShortcut(key);
    if (!button->toolTip().isEmpty())
        a->setToolTip(button->toolTip());
    // The enabled check is needed because the menu's enabled state is only refreshed when it
    // opens. A shortcut can fire while the menu is closed and the button is disabled.
    QObject::connect(a, &QAction::triggered, button, [button] {
        if (button->isEnabled())
            button->click();
    });
    // Connected with the action as context, so the sync ends when the action is destroyed.
    QObject::connect(menu, &QMenu::aboutToShow, a, [a, button] { a->setEnabled(button->isEnabled()); });
    return a;
}

QAction* Make(QMenu* menu, const QString& objectName, const QString& text, const QKeySequence& key = {})
{
    // Unlike Mirror, this makes a bare action with no handler; callers connect it themselves.
    QAction* a = menu->addAction(text);
    a->setObjectName(objectName);
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

// The captions the toolbar buttons show beside their icons.
struct Caption {
    // A pointer to member lets the table be a constant and be resolved against the window in
    // ApplyButtonText.
    QToolButton* MainWindow::*button;
    const char* text;
};
// The same captions appear twice because the copy list and the destination list each have their
// own add, remove and clear buttons.
const Caption kCaptions[] = {
    {&MainWindow::SBDBSTAT, "Controllo titoli"}, {&MainWindow::SBMAPDISK, "Media"},
    {&MainWindow::SBDBLIST, "Dettagli"},         {&MainWindow::SBREN, "Rinomina"},
    {&MainWindow::SBRENWIZ, "Rinomina lista"},   {&MainWindow::PREVIEW, "Anteprima"},
    {&MainWindow::SBUP1L, "Su"},                 {&MainWindow::ADDNAMES, "Aggiungi"},
    {&MainWindow::SBREMOVE, "Togli"},            {&MainWindow::CLEARNAMES, "Pulisci"},
    {&MainWindow::ADDDEST, "Aggiungi"},          {&MainWindow::REMDEST, "Togli"},
    {&MainWindow::SpeedButton1, "Pulisci"},
};

} // namespace

void MainWindow::BuildMenuBar()
{
    MENUBAR = new QMenuBar(this);
    MENUBAR->setObjectName(QStringLiteral("MENUBAR"));
    // The menu bar goes on the window's layout, above its contents; this needs the layout to exist
    // already.
    layout()->setMenuBar(MENUBAR);

    // ---- File: the browser
    MNFILE = MENUBAR->addMenu(QStringLiteral("&File"));
    MNFILE->setObjectName(QStringLiteral("MNFILE"));
    ACTOPEN = Make(MNFILE, QStringLiteral("ACTOPEN"), QStringLiteral("Apri"));
    ACTUP = Make(MNFILE, QStringLiteral("ACTUP"), QStringLiteral("Cartella superiore"), QKeySequence(Qt::ALT | Qt::Key_Up));
    ACTUP->setIcon(SBUP1L->icon());
    ACTBACK = Make(MNFILE, QStringLiteral("ACTBACK"), QStringLiteral("Indietro"), QKeySequence(Qt::ALT | Qt::Key_Left));
    ACTFORWARD = Make(MNFILE, QStringLiteral("ACTFORWARD"), QStringLiteral("Avanti"), QKeySequence(Qt::ALT | Qt::Key_Right));
    ACTTYPEPATH = Make(MNFILE, QStringLiteral("ACTTYPEPATH"), QStringLiteral("Scrivi percorso..."),
                       QKeySequence(Qt::CTRL | Qt::Key_L));
    ACTFILTER = Make(MNFILE, QStringLiteral("ACTFILTER"), QStringLiteral("Filtra la lista..."),
                     QKeySequence(Qt::CTRL | Qt::Key_F));
    ACTHIDDEN = Make(MNFILE, QStringLiteral("ACTHIDDEN"), QStringLiteral("Mostra file nascosti"),
                     QKeySequence(Qt::CTRL | Qt::Key_H));
    // Checkable, so toggled at the connect below passes the new state to ShowHiddenClick.
    ACTHIDDEN->setCheckable(true);
    MNFILE->addSeparator();
    // Existing actions are reused here, so the menu and their older places trigger the same
    // handlers.
    creacartella1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    MNFILE->addAction(creacartella1);
    MNFILE->addAction(CreaCartellaconDatacorrente1);
    MNFILE->addSeparator();
    ACTRENAME = Make(MNFILE, QStringLiteral("ACTRENAME"), QStringLiteral("Rinomina"), QKeySequence(Qt::Key_F2));
    ACTTRASH = Make(MNFILE, QStringLiteral("ACTTRASH"), QStringLiteral("Sposta nel Cestino"),
                    QKeySequence(Qt::Key_Delete));
    ACTUNDO = Make(MNFILE, QStringLiteral("ACTUNDO"), QStringLiteral("Annulla rinomina o spostamento nel Cestino"),
                   QKeySequence(Qt::CTRL | Qt::Key_Z));
    ACTCOPYPATH = Make(MNFILE, QStringLiteral("ACTCOPYPATH"), QStringLiteral("Copia percorso"),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    ACTPROPS = Make(MNFILE, QStringLiteral("ACTPROPS"), QStringLiteral("Proprietà"),
                    QKeySequence(Qt::ALT | Qt::Key_Return));
    MNFILE->addSeparator();
    QAction* quit = Make(MNFILE, QStringLiteral("ACTQUIT"), QStringLiteral("Esci"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Keys that act on the file list's rows work where the list has the
    // focus; elsewhere (an edit field) the key keeps its own meaning.
    for (QAction* a : {ACTRENAME, ACTTRASH, ACTPROPS, ACTCOPYPATH}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Adding the actions to SLV1 gives WidgetWithChildrenShortcut a widget to scope them to.
        SLV1->addAction(a);
    }
    connect(ACTOPEN, &QAction::triggered, this, [this] { Guard([&] { OpenClick(); }); });
    connect(ACTUP, &QAction::triggered, this, [this] { Guard([&] { SBUP1LClick(); }); });
    connect(ACTBACK, &QAction::triggered, this, [this] { Guard([&] { GoBack(); }); });
    connect(ACTFORWARD, &QAction::triggered, this, [this] { Guard([&] { GoForward(); }); });
    connect(ACTTYPEPATH, &QAction::triggered, this, [this] { Guard([&] { TypePathClick(); }); });
    connect(ACTFILTER, &QAction::triggered, this, [this] { Guard([&] { FilterClick(); }); });
    // toggled also fires when the check state is set by code, not only on a click.
    connect(ACTHIDDEN, &QAction::toggled, this, [this](bool on) { Guard([&] { ShowHiddenClick(on); }); });
    connect(ACTRENAME, &QAction::triggered, this, [this] { Guard([&] { RenameInPlaceClick(); }); });
    connect(ACTTRASH, &QAction::triggered, this, [this] { Guard([&] { TrashClick(); }); });
    connect(ACTUNDO, &QAction::triggered, this, [this] { Guard([&] { UndoClick(); }); });
    connect(ACTCOPYPATH, &QAction::triggered, this, [this] { Guard([&] { CopyPathClick(); }); });
    connect(ACTPROPS, &QAction::triggered, this, [this] { Guard([&] { PropertiesClick(); }); });
    connect(quit, &QAction::triggered, this, &QWidget::close);
    // Back and forward stay off until the list's FolderChanged updates them from the history.
    ACTBACK->setEnabled(false);
    ACTFORWARD->setEnabled(false);

    // ---- Media
    MNMEDIA = MENUBAR->addMenu(QStringLiteral("&Media"));
    MNMEDIA->setObjectName(QStringLiteral("MNMEDIA"));
    ACTPLAY = Make(MNMEDIA, QStringLiteral("ACTPLAY"), QStringLiteral("Riproduci"), QKeySequence(Qt::CTRL | Qt::Key_P));
    ACTPLAY->setIcon(PREVIEW->icon());
    connect(ACTPLAY, &QAction::triggered, this, [this] { Guard([&] { PlayClick(); }); });
    MNMEDIA->addSeparator();
    PUMHDSELMEDIA->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    PUMHDEXEC->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    PUMHDSHOWLIST->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    for (QAction* a : {PUMHDSELMEDIA, PUMHDEXEC})
        MNMEDIA->addAction(a);
    // Mirror already enables this action from the button on aboutToShow. The connection below runs
    // after it, since slots run in connection order, so the scan flag decides last.
    QAction* stop = Mirror(MNMEDIA, SBMAPDISK, QStringLiteral("Ferma la scansione titoli"));
    // The button is always there; stopping means something only while a scan runs.
    connect(MNMEDIA, &QMenu::aboutToShow, stop, [this, stop] { stop->setEnabled(state_.MediaScanRunning); });
    for (QAction* a : {PUMHDSHOWLIST, PUMHDTEST})
        MNMEDIA->addAction(a);
    // The popup's hint (the medium chosen) shows in this menu too.
    MNMEDIA->setToolTipsVisible(true);

    // ---- Catalogo: the catalogue of disks and the film archive
    MNCATALOG = MENUBAR->addMenu(QStringLiteral("&Catalogo"));
    MNCATALOG->setObjectName(QStringLiteral("MNCATALOG"));
    PUMHDCATALOG->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    MNCATALOG->addAction(PUMHDCATALOG);
    MNCATALOG->addAction(PUMHDCATTEST);
    MNCATALOG->addSeparator();
    Mirror(MNCATALOG, SBDBSTAT, QStringLiteral("Controlla i titoli sull'archivio (films.txt)"), QKeySequence(Qt::Key_F5));
    Mirror(MNCATALOG, SBDBLIST, QStringLiteral("Dettagli del controllo titoli"), QKeySequence(Qt::Key_F6));
    MNCATALOG->addAction(PUMDETTTIT);
    // With no current row, row() gives -1 and that value is passed on as it is.
    connect(MNCATALOG, &QMenu::aboutToShow, this,
            [this] { PUMDETTTIT->setEnabled(CheckedRowRecord(SLV1->currentIndex().row()) > 0); });
    Mirror(MNCATALOG, SBDBREFR, QStringLiteral("Rileggi l'archivio"));
    Mirror(MNCATALOG, SBDBPOS, QStringLiteral("Scegli la cartella dell'archivio..."));

    // ---- Strumenti: the lists, the copy, the renames, the settings
    MNTOOLS = MENUBAR->addMenu(QStringLiteral("&Strumenti"));
    MNTOOLS->setObjectName(QStringLiteral("MNTOOLS"));
    ACTADDCOPY = Mirror(MNTOOLS, ADDNAMES, QStringLiteral("Aggiungi alla lista da copiare"), QKeySequence(Qt::Key_Insert));
    // Insert works only while the file list or a child has focus, like the row keys above.
    ACTADDCOPY->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    SLV1->addAction(ACTADDCOPY);
    Mirror(MNTOOLS, SBREMOVE, QStringLiteral("Togli dalla lista da copiare"));
    Mirror(MNTOOLS, CLEARNAMES, QStringLiteral("Pulisci la lista da copiare"));
    MNTOOLS->addSeparator();
    // This entry adds the selected folder rows, while the ADDDEST mirror below clicks the
    // destination button.
    ACTADDDEST = Make(MNTOOLS, QStringLiteral("ACTADDDEST"), QStringLiteral("Aggiungi come destinazione"));
    ACTADDDEST->setIcon(ADDDEST->icon());
    connect(ACTADDDEST, &QAction::triggered, this, [this] { Guard([&] { AddAsDestinationClick(); }); });
    Mirror(MNTOOLS, ADDDEST, QStringLiteral("Aggiungi la cartella mostrata come destinazione"));
    Mirror(MNTOOLS, REMDEST, QStringLiteral("Togli destinazione"));
    Mirror(MNTOOLS, SpeedButton1, QStringLiteral("Pulisci le destinazioni"));
    MNTOOLS->addSeparator();
    Mirror(MNTOOLS, SBCOPIA, QStringLiteral("START COPIA"), QKeySequence(Qt::Key_F9));
    Mirror(MNTOOLS, SBVERIFICA, QStringLiteral("Verifica checksum"));
    MNTOOLS->addSeparator();
    Mirror(MNTOOLS, SBREN, QStringLiteral("Rinomina con gli strumenti..."), QKeySequence(Qt::SHIFT | Qt::Key_F2));
    Mirror(MNTOOLS, SBRENWIZ, QStringLiteral("Rinomina automatica intera lista..."));
    Mirror(MNTOOLS, PREVIEW, QStringLiteral("Anteprima filmato / musica"));
    MNTOOLS->addSeparator();
    ACTBTNTEXT = Make(MNTOOLS, QStringLiteral("ACTBTNTEXT"), QStringLiteral("Pulsanti con testo"));
    ACTBTNTEXT->setCheckable(true);
    // Checked before the connection is made, so toggled does not fire at startup; the starting
    // captions are applied at the end of this function.
    ACTBTNTEXT->setChecked(true);
    connect(ACTBTNTEXT, &QAction::toggled, this, [this](bool on) {
        ApplyButtonText(on);
        // A change of caption style enables the save button.
        SBSAVE->setEnabled(true);
    });
    QAction* pum = Make(MNTOOLS, QStringLiteral("MNCBPUMMIO"), QStringLiteral("Menu del tasto destro sulla lista"));
    pum->setCheckable(true);
    // The action copies the checkbox state when the menu opens.
    connect(MNTOOLS, &QMenu::aboutToShow, pum, [this, pum] { pum->setChecked(CBPUMMIO->isChecked()); });
    connect(pum, &QAction::triggered, this, [this](bool on) {
        // The checkbox is clicked only when its state differs, so its own click handling runs and
        // the two never get out of step.
        if (CBPUMMIO->isChecked() != on)
            CBPUMMIO->click();
    });
    Mirror(MNTOOLS, SBSAVE, QStringLiteral("Salva le impostazioni"), QKeySequence(Qt::CTRL | Qt::Key_S));
    QMenu* place = MNTOOLS->addMenu(QStringLiteral("Finestra"));
    place->setObjectName(QStringLiteral("MNWINDOW"));
    for (QAction* a : {Su1, Giu1, Full1})
        place->addAction(a);

    // ---- Aiuto
    MNHELP = MENUBAR->addMenu(QStringLiteral("&Aiuto"));
    MNHELP->setObjectName(QStringLiteral("MNHELP"));
    ACTGUIDE = Make(MNHELP, QStringLiteral("ACTGUIDE"), QStringLiteral("Guida"), QKeySequence(Qt::Key_F1));
    ACTKEYS = Make(MNHELP, QStringLiteral("ACTKEYS"), QStringLiteral("Scorciatoie da tastiera"),
                   QKeySequence(Qt::CTRL | Qt::Key_Question));
    MNHELP->addSeparator();
    ACTABOUT = Make(MNHELP, QStringLiteral("ACTABOUT"), QStringLiteral("Informazioni su Vantaro"));
    connect(ACTGUIDE, &QAction::triggered, this, [this] { Guard([&] { GuideClick(); }); });
    connect(ACTKEYS, &QAction::triggered, this, [this] { Guard([&] { ShortcutsClick(); }); });
    connect(ACTABOUT, &QAction::triggered, this, [this] { Guard([&] { AboutClick(); }); });

    // Every picture without a caption says what it does.
    SpeedButton2->setToolTip(QStringLiteral("Dimensione della finestra: tasto destro per Su, Giu, Full"));
    CBPUMMIO->setToolTip(QStringLiteral(
        "PUM: menu del tasto destro sulla lista dei file (Apri, Rinomina, Crea cartella...); tolto il segno, il tasto destro non apre nulla"));
    // Applies the starting caption style, which the toggled handler did not.
    ApplyButtonText(ACTBTNTEXT->isChecked());
}

void MainWindow::BuildListMenu()
{
    // The rows' own commands come first in the list's menu, above the two
    // that make folders; they show only when rows are selected.
    QAction* before = PopupMenu1->actions().value(0);
    // value(0) returns a null pointer on an empty menu, and inserting before null appends.
    const QList<QAction*> rowActions{ACTOPEN, ACTPLAY, ACTADDCOPY, ACTADDDEST, ACTRENAME, ACTTRASH, ACTCOPYPATH, ACTPROPS};
    PopupMenu1->insertActions(before, rowActions);
    QAction* sep = PopupMenu1->insertSeparator(before);
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this, rowActions, sep] {
        bool any = false, folder = false, video = false;
        // If reading the video types throws, default-constructed types are used so the menu still
        // opens.
        const VideoTypes types = [&] {
            try {
                return VideoTypesSetting();
            } catch (...) {
                return VideoTypes();
            }
        }();
        for (int r : SelectedBrowserRows()) {
            any = true;
            folder = folder || SLV1->IsFolderRow(r);
            video = video || (!SLV1->IsFolderRow(r) && types.Matches(SLV1->Caption(r)));
        }
        // All row actions are shown or hidden together first, then Play and destination are
        // narrowed: Play needs a selected video, destination a selected folder.
        for (QAction* a : rowActions)
            a->setVisible(any);
        ACTPLAY->setVisible(video);
        ACTADDDEST->setVisible(folder);
        sep->setVisible(any);
    });
    // Outside the menu these commands stay visible.
    connect(PopupMenu1, &QMenu::aboutToHide, this, [rowActions] {
        // The same action objects sit in the menu bar, where a hidden action would not show.
        for (QAction* a : rowActions)
            a->setVisible(true);
    });
}

void MainWindow::ApplyButtonText(bool withText)
{
    for (const Caption& c : kCaptions) {
        // Resolves the table's member pointer against this window.
        QToolButton* b = this->*c.button;
        // While a scan runs the media button shows "Ferma", and switching captions leaves it
        // alone.
        if (b == SBMAPDISK && b->text() == QStringLiteral("Ferma"))
            continue; // a scan runs: its caption says how to stop it
        b->setText(withText ? QString::fromUtf8(c.text) : QString());
        b->setToolButtonStyle(withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        // A narrow window may squeeze the captions rather than grow.
        b->setMinimumWidth(withText ? 24 : 0);
    }
}

void MainWindow::ShowMediaButtonCaption(bool scanning)
{
    // ACTBTNTEXT may not exist yet; before the menu bar is built this counts as no captions.
    const bool withText = ACTBTNTEXT && ACTBTNTEXT->isChecked();
    // Scanning gives "Ferma" with text beside the icon whatever the setting. Not scanning gives
    // "Media" with captions on, and the icon alone with them off.
    SBMAPDISK->setText(scanning ? QStringLiteral("Ferma") : withText ? QStringLiteral("Media") : QString());
    SBMAPDISK->setToolButtonStyle(scanning || withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

// ------------------------------------------------------------------ help

void MainWindow::ShowText(const QString& title, const QString& text)
{
    // When showTextHook is set it receives the title and text in place of the dialog.
    if (showTextHook) {
        showTextHook(title, text);
        return;
    }
    // A modal dialog on the stack; the layout, browser and buttons are its children and go with
    // it.
    QDialog dlg(this);
    dlg.setWindowTitle(title);
    dlg.resize(560, 460);
    auto* v = new QVBoxLayout(&dlg);
    auto* body = new QTextBrowser(&dlg);
    body->setObjectName(QStringLiteral("HELPTEXT"));
    body->setOpenExternalLinks(true);
    // Qt's heuristic decides between HTML and plain text, so the same call serves the help pages
    // and plain properties text.
    if (Qt::mightBeRichText(text))
        body->setHtml(text);
    else
        body->setPlainText(text);
    v->addWidget(body);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    // Close has the reject role, so it ends exec.
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    v->addWidget(buttons);
    dlg.exec();
}

std::vector<std::pair<QString, QString>> MainWindow::Shortcuts() const
{
    std::vector<std::pair<QString, QString>> out;
    // std::function lets the lambda call itself for submenus.
    std::function<void(const QMenu*, const QString&)> walk = [&](const QMenu* m, const QString& path) {
        for (QAction* a : m->actions()) {
            // Submenus add their own title to the path, as in "Strumenti › Finestra", and are not
            // listed themselves.
            if (a->menu()) {
                walk(a->menu(), path + QStringLiteral(" › ") + a->text().remove(QLatin1Char('&')));
                continue;
            }
            // Separators and actions without a key are skipped. An entry looks like "File ›
            // Rinomina" with "F2", with the & markers removed.
            if (!a->shortcut().isEmpty())
                out.emplace_back(path + QStringLiteral(" › ") + a->text().remove(QLatin1Char('&')),
                                 a->shortcut().toString(QKeySequence::NativeText));
        }
    };
    // The top level uses each menu's title, so every listed path starts with it.
    for (QAction* top : MENUBAR->actions())
        if (top->menu())
            walk(top->menu(), top->text().remove(QLatin1Char('&')));
    // The keys the file list and the path bar handle themselves.
    out.emplace_back(QStringLiteral("Lista dei file › Apri la cartella o riproduci il video"), QStringLiteral("Invio"));
    out.emplace_back(QStringLiteral("Lista dei file › Cartella superiore"), QStringLiteral("Backspace"));
    out.emplace_back(QStringLiteral("Lista dei file › Seleziona tutto"), QStringLiteral("Ctrl+A"));
    out.emplace_back(QStringLiteral("Barra del percorso › Vai alla cartella scritta"), QStringLiteral("Invio"));
    out.emplace_back(QStringLiteral("Barra del percorso, filtro › Chiudi"), QStringLiteral("Esc"));
    return out;
}

void MainWindow::ShortcutsClick()
{
    QString html = QStringLiteral("<table cellspacing=4>");
    for (const auto& [what, key] : Shortcuts())
        html += QStringLiteral("<tr><td><b>") + key.toHtmlEscaped() + QStringLiteral("</b></td><td>") +
                what.toHtmlEscaped() + QStringLiteral("</td></tr>");
    html += QStringLiteral("</table>");
    ShowText(QStringLiteral("Scorciatoie da tastiera"), html);
}

QString MainWindow::AboutText() const
{
    // The version text is squeezed and has all spaces removed; the licence is escaped before being
    // placed in the HTML.
    QString t = QStringLiteral("<h3>Vantaro ") + ToQ(GetVersionText()).simplified().remove(QLatin1Char(' ')) +
                QStringLiteral("</h3><p>Copia, controlla e cataloga una collezione di film su molti dischi.</p><p>") +
                QString::fromUtf8(kLicenceText).toHtmlEscaped() + QStringLiteral("</p><p>Librerie usate:</p><ul>");
    // qVersion gives the Qt version the program is running on.
    t += QStringLiteral("<li>Qt ") + QString::fromLatin1(qVersion()) + QStringLiteral("</li>");
    for (const auto& [name, version] : CoreLibraryVersions())
        t += QStringLiteral("<li>") + ToQ(name) + QStringLiteral(" ") + ToQ(version) + QStringLiteral("</li>");
    t += QStringLiteral("</ul>");
    return t;
}

void MainWindow::AboutClick()
{
    // The hook, when set, receives the about text instead of the message box.
    if (showTextHook) {
        showTextHook(QStringLiteral("Informazioni su Vantaro"), AboutText());
        return;
    }
    QMessageBox::about(this, QStringLiteral("Informazioni su Vantaro"), AboutText());
}

QString MainWindow::GuideText() const
{
    // A fixed HTML page, shown through ShowText like the other help texts.
    return QStringLiteral(
        "<h3>Vantaro in breve</h3>"
        "<p><b>Selezione Files</b>: a sinistra le <i>Risorse</i> (cartelle personali e dischi collegati), "
        "l'albero delle cartelle e la lista dei file. Selezionate file o cartelle e premete <b>+</b> "
        "(o trascinateli) per metterli nella lista da copiare; la cartella mostrata diventa una "
        "destinazione con il <b>+</b> delle destinazioni, una cartella selezionata con "
        "<i>Aggiungi come destinazione</i> del menu del tasto destro.</p>"
        "<p><b>Copia Files</b>: START COPIA copia la lista in ogni destinazione, una dopo l'altra.</p>"
        "<p><b>Media</b>: scegliete un disco, scansionatene i titoli, confrontate una cartella con quei "
        "titoli, con l'archivio films.txt (Catalogo › Controlla i titoli) o con il catalogo dei dischi.</p>"
        "<p><b>Setting</b>: il lettore video, i tipi di file video, l'archivio e il catalogo; "
        "Salva le impostazioni le conserva.</p>"
        "<p>Le scorciatoie sono in Aiuto › Scorciatoie da tastiera. Il manuale completo: "
        "<code>man vantaro</code> (e <code>man vantaro-cli</code> per il programma a riga di comando).</p>");
}

void MainWindow::GuideClick() { ShowText(QStringLiteral("Guida di Vantaro"), GuideText()); }

} // namespace vt
