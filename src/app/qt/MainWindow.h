#pragma once
// The main window: three tabs ("Selezione Files", "Copia Files", "Setting")
// over a bar of counters. The controls carry the names the rest of the
// program knows them by; the handlers read controls, call the logic and
// write the results back.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ProgramState.h"
#include "app/Settings.h"
#include "app/WindowSize.h"
#include "app/WindowState.h"
#include "app/qt/ArchiveWatcher.h"
#include "archive/TitleCheck.h"
#include "archive/qt/ComparisonWindow.h"
#include "catalog/qt/CatalogWindow.h"
#include "media/qt/MediaTitlesWindow.h"
#include "media/PlayerLaunch.h"
#include "media/SelectionInfo.h"
#include "platform/UiServices.h"
#include "platform/Browsing.h"
#include "platform/qt/PlacesList.h"
#include "platform/qt/ShellBrowser.h"
#include "platform/qt/Widgets.h"
#include "rename/SessionUndo.h"

namespace vt {

class RenameDialog;
class ComparisonWindow;
class TitleDetailsWindow;
class MediaTitlesWindow;
class AssistedRenameWindow;
class QtFileCopier;

class MainWindow : public QWidget, public ComparisonHost, public MediaTitlesHost, public CatalogHost {
    Q_OBJECT
public:
    // `programFolder` is where the settings file lives; empty: the folder
    // of the executable. FormCreate runs before the constructor returns.
    explicit MainWindow(UiServices& ui, std::string programFolder = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    ProgramState& state() { return state_; }

    // A films.txt of at least this many bytes is loaded at start-up only
    // once the window has been painted, under the busy cursor, so a big
    // archive never leaves the screen without a window while it loads; a
    // smaller one is loaded before the window opens. Window tests lower it.
    static inline std::int64_t LoadArchiveAfterPaintFrom = 4 << 20;
    // Where the window's size, place, splitters, last folder and sorts are
    // kept between runs; empty: the per-user state folder. Window tests
    // turn the keeping off, or point it at a folder of their own.
    static inline bool RememberWindowState = true;
    static inline std::string WindowStateFile;
    // The window as it is now, as the next start would get it back.
    WindowStateValues CurrentWindowState() const;
    UiServices& ui() { return ui_; }

    // The secondary windows, created hidden after this one.
    void AttachWindows(RenameDialog* rename, ComparisonWindow* comparison, TitleDetailsWindow* details,
                   MediaTitlesWindow* mediaTitles, AssistedRenameWindow* assistedRename);
    RenameDialog* renameDialog = nullptr;
    ComparisonWindow* comparisonWindow = nullptr;
    TitleDetailsWindow* detailsWindow = nullptr;
    MediaTitlesWindow* mediaTitlesWindow = nullptr;
    AssistedRenameWindow* assistedRenameWindow = nullptr;
    CatalogWindow* catalogWindow = nullptr;

    // ---- handlers of the window itself and of the settings
    void FormCreate();
    void FormShow();
    void ReadSettings();
    void WriteSettings();
    void SBSAVEClick();
    void CBVERINFILEClick();
    void CBXTIPOCONTRChange();
    void RBALLLISTClick();
    void CBPUMMIOClick();
    void SBCATPOSClick();
    void Su1Click();
    void Giu1Click();
    void Full1Click();
    void SBUP1LClick();

    // ---- copy list, destination list, folder creation
    void ADDNAMESClick();
    void SBREMOVEClck();
    // "Pulisci lista" asks first when the list holds more than this many.
    static constexpr int kClearWithoutAsking = 5;
    void CLEARNAMESClic();
    void ShowFileList();
    void ShowDestList();
    void SLV1FillComplete();
    void ADDDESTClick();
    void REMDESTClick();
    void SpeedButton1Click();
    void creacartella1Click();
    void CreaCartellaconDatacorrente1Click();

    // ---- title check and its windows
    void SBDBSTATClick(CheckMode mode);
    void SBDBLISTClick();
    void SLV1DblClickOpen(int row, bool& handled);
    // The archive record of a row the check found, by its exact name; -1
    // when it has none. The list menu's "Dettagli titolo DB" shows it.
    std::int32_t CheckedRowRecord(int row) const;
    void ShowCheckedRowDetails(int row);

    // ---- selection info, media scan, player
    void SLV1SelectItem(int row, bool selected);
    void ShowNoSelection(); // a folder was opened: nothing is selected in it
    void PUMHDSELMEDIAClick();
    void PUMHDEXECClick();
    void PUMHDSHOWLISTClick();
    void PUMHDCATALOGClick(); // the "Catalogo" window
    void SBMAPDISKClick();
    void PREVIEWClick();
    void NAVPLAYERClick();

    // ---- copy job
    void SBCOPIAClick();
    // Reads the selected destination's files back against its checksum
    // file; a second click while it runs stops it.
    void SBVERIFICAClick();
    bool verifyRunning_ = false, verifyStop_ = false;

    // ---- renaming
    void SBRENClick();
    void SBRENWIZClick();

    // ---- player
    // The configured player on one file, or the side-by-side player on two.
    void PlayVideo(const std::string& first, const std::string& second = {});

    // What the secondary windows ask of this one.
    ShellRows& CheckedRows() override;
    void PlayFiles(const std::string& first, const std::string& second = {}) override { PlayVideo(first, second); }
    void ShowRecordDetails(int n) override;
    std::string PlayerPath() const override;
    bool DeletePermanently() const override;
    std::string CatalogPath() const override;
    bool AnyFormat() const override;
    // The setting "Tipi di file video"; PlatformError when it holds no
    // extension.
    VideoTypes VideoTypesSetting() const;
    void ShowStoredMediumList(const std::string& label, const std::string& mountedAt) override;
    // Starts the players; empty: the real detached start. Tests record.
    Spawner PlayerSpawner;

    // ---- film archive
    void LoadFilmArchive();
    void SBDBPOSClick();
    void SBDBREFRClick();

    // The options of the "Setting" tab as plain values, and back.
    SettingsValues CollectSettings() const;
    // Applies lines 1..linesApplied of `v` to the controls.
    void ApplySettings(const SettingsValues& v, int linesApplied = kSettingsLines);

    // ---- tab 1 "Selezione Files"
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QSplitter* Splitter1;
    QWidget* Panel5;
    QWidget* Panel3;
    QToolButton* SBDBSTAT;
    QToolButton* SBMAPDISK;
    QToolButton* SBDBLIST;
    QToolButton* SBREN;
    QToolButton* SBRENWIZ;
    QToolButton* PREVIEW;
    QCheckBox* CBPUMMIO;
    QToolButton* SBUP1L;
    QSplitter* Splitter2;
    ShellTree* STV1;
    ShellList* SLV1;
    QToolButton* ADDNAMES;
    QToolButton* SBREMOVE;
    QToolButton* CLEARNAMES;
    QTreeWidget* LISTANOMI;
    QLabel* LBNUM;
    QLabel* LBDIM;
    QToolButton* ADDDEST;
    QToolButton* REMDEST;
    QToolButton* SpeedButton1;
    QTreeWidget* LDEST2;

    // ---- tab 2 "Copia Files"
    QWidget* TabSheet2;
    QLabel* NFDC;
    QLabel* MBDC;
    QLabel* TPASSATO;
    QToolButton* SBCOPIA;
    QLabel* STTIPOCOPIA;
    QCheckBox* CBHIDEAPI;
    QTreeWidget* LISTASORG;
    QTreeWidget* LDEST;
    QToolButton* SBVERIFICA;
    QProgressBar* PBTOT;
    QLabel* P100TOT;
    QLabel* LRIEPILOGO; // what the last copy job did, kept after it ends
    QTreeWidget* LNONCOPIATI; // what the last copy job could not copy: file, destination, reason

    // ---- tab 3 "Setting"
    QWidget* TabSheet3;
    QToolButton* SBSAVE;
    QTabWidget* PageControl2;
    QWidget* TabSheet4;
    QWidget* TabSheet5;
    QWidget* TabSheet6;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QGroupBox* GroupBox3;
    QGroupBox* GroupBox4;
    QGroupBox* GroupBox5;
    QGroupBox* GroupBox6;
    PathEdit* PLAYER;
    QToolButton* NAVPLAYER;
    QCheckBox* CBVERINFILE;
    QCheckBox* CBVERINDEST;
    QRadioButton* RBOVERWRITE;
    QRadioButton* RBSKIPFILE;
    PathEdit* EDDBPOS;
    QToolButton* SBDBPOS;
    QToolButton* SBDBREFR;
    QComboBox* CBXTIPOCONTR;
    QCheckBox* CBDBDATAF;
    QCheckBox* CBDBDIMF;
    QCheckBox* CBDBRIS;
    QGroupBox* GroupBoxDel;
    QCheckBox* CBDELPERM;
    QCheckBox* CBVERIFY;
    QCheckBox* CBCHECKSUM;
    QCheckBox* CBWINNAMES;
    QCheckBox* CBTOGETHER; // every destination's disk at once (settings line 21)
    QGroupBox* GroupBox7;
    QLineEdit* EDVIDEOEXT;
    QCheckBox* CBANYFORMAT;
    PathEdit* EDCATPOS;
    QToolButton* SBCATPOS;
    SpinEdit* MINMB;
    QCheckBox* VOCAL;
    QRadioButton* RBFBYF;
    QRadioButton* RBALLLIST;

    // ---- bottom bar
    QWidget* Panel2;
    QLabel* LBDFREE;
    QLabel* LBNUMSEL;
    QLabel* LBDIMSEL;
    QToolButton* SpeedButton2;
    QLabel* Label4;
    // The running count of titles while a media scan walks (hidden otherwise).
    QLabel* LBSCAN;
    // The folder SLV1 shows, above the list.
    PathEdit* EDCURPATH;
    // What films.txt gave at its last load, and when (bottom bar).
    QLabel* LBARCHIVIO;
    // The legend of the title check's marks, under SLV1.
    QWidget* CHECKLEGEND;
    // films.txt read again by itself when it changes on disk.
    void ArchiveFileChanged();
    ArchiveWatcher* archiveWatch;

    // ---- menus and dialogs
    QMenu* PopupMenu1;
    QAction* creacartella1;
    QAction* CreaCartellaconDatacorrente1;
    QAction* PUMDETTTIT;
    QMenu* PopupMenu2;
    QAction* PUMHDSELMEDIA;
    QAction* PUMHDEXEC;
    QAction* PUMHDSHOWLIST;
    QAction* PUMHDTEST;
    QAction* PUMHDCATTEST; // the title check against the catalogue
    QAction* PUMHDCATALOG;
    QMenu* PopupMenu3;
    QAction* Su1;
    QAction* Giu1;
    QAction* Full1;
    std::unique_ptr<FolderBrowseDialog> FD1;

    // ---- places, typed path, browser keys, menu bar, drops, help
    // (MainWindowDesktop.cpp, MainWindowMenus.cpp)
    PlacesList* PLACES;
    QSplitter* SplitterPlaces; // places over the folder tree
    QLabel* LBPATHERR;         // beside the path bar: a typed folder that is not there
    QLineEdit* EDFILTER;       // Ctrl+F: narrows the list to the names holding its text
    QLabel* LBSTATUS;          // the status bar's message
    QMenuBar* MENUBAR;
    QMenu* MNFILE;
    QMenu* MNMEDIA;
    QMenu* MNCATALOG;
    QMenu* MNTOOLS;
    QMenu* MNHELP;
    QAction* ACTUP;
    QAction* ACTBACK;
    QAction* ACTFORWARD;
    QAction* ACTTYPEPATH;
    QAction* ACTFILTER;
    QAction* ACTHIDDEN;
    QAction* ACTOPEN;
    QAction* ACTPLAY;
    QAction* ACTADDCOPY;
    QAction* ACTADDDEST;
    QAction* ACTRENAME;
    QAction* ACTTRASH;
    QAction* ACTUNDO;
    QAction* ACTCOPYPATH;
    QAction* ACTPROPS;
    QAction* ACTBTNTEXT; // settings line 19: the toolbar buttons show their text
    QAction* ACTGUIDE;
    QAction* ACTKEYS;
    QAction* ACTABOUT;
    QMenu* PopupMenuTree;
    QAction* ACTTREEDEST;
    QAction* ACTTREEOPEN;

    void PlaceClicked(const std::string& path);
    void GoBack();
    void GoForward();
    void TypePathClick(); // Ctrl+L, a click on the path bar
    void PathEntered();
    void LeavePathEditing();
    void ShowHiddenClick(bool show);
    void FilterClick(); // Ctrl+F
    void RenameInPlaceClick(); // F2
    void TrashClick();         // Delete
    void UndoClick();          // Ctrl+Z
    bool PlayIfVideo(int row);
    void OpenClick();
    void PlayClick();
    void AddAsDestinationClick();
    void CopyPathClick();
    void PropertiesClick();
    void TreeAddAsDestinationClick();
    // A drop of text/uri-list: from the browser itself (as "+"), or
    // from another program.
    void DropOnCopyList(const QMimeData* data, bool fromBrowser);
    void DropOnDestList(const QMimeData* data);
    void ApplyButtonText(bool withText);
    void ShowMediaButtonCaption(bool scanning);
    void AboutClick();
    void GuideClick();
    void ShortcutsClick();
    // Every command of the menu bar that has a key, with its key.
    std::vector<std::pair<QString, QString>> Shortcuts() const;
    QString AboutText() const;
    QString GuideText() const;
    void ShowStatus(const QString& text);
    // The disk a media scan opens on: the last one scanned, else the first
    // external disk of the places.
    std::string MediaDialogStart() const;
    // The rows of the browser the context menu and the keys act on.
    std::vector<int> SelectedBrowserRows() const;
    // Tests read what a help window would show instead of opening it.
    std::function<void(const QString& title, const QString& text)> showTextHook;

signals:
    void shown();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildDesktop();
    void BuildMenuBar();
    void BuildListMenu();
    void ShowText(const QString& title, const QString& text);
    FolderHistory history_;
    SessionUndo sessionUndo_;
    RenameJournal browserJournal_;
    void BuildSelectionTab();
    void BuildCopyTab();
    void BuildSettingTab();
    void BuildBottomBar();
    void BuildMenus();
    void ConnectSettingHandlers();
    void ConnectSelectionHandlers();
    void ConnectArchiveHandlers();
    void ConnectTitleCheckHandlers();
    void ConnectMediaHandlers();
    void ShowWalkPath(const std::string& path);
    void ShowSelectionInfo(const SelectionInfo& s);
    void ShowScanProgress(const std::string& folder);
    void ShowScanRunning(bool running);
    void ApplyPlacement(WindowPlacement p);
    void RestoreWindowState();
    void SaveWindowState();
    std::string WindowStatePath() const;
    // Asks whether to save changed settings before the window closes;
    // false: the user chose to stay.
    bool SettingsSavedOrDropped();
    void PlaceAgainWhenFramed(int triesLeft);
    // Runs a handler inside the error guard.
    template <class F>
    void Guard(F&& f)
    {
        RunGuarded(ui_, std::forward<F>(f));
    }

    UiServices& ui_;
    ProgramState state_;
    QButtonGroup* copyOptionGroup_;
    QButtonGroup* copyModeGroup_;
    bool titleCheckRunning_ = false;
    bool titleCheckDone_ = false; // a check has run: its comparison, empty or not, is there
    WindowPlacement placement_ = WindowPlacement::Full;
    QSize placedFrame_; // frame size the last placement allowed for
    bool placedOnce_ = false;
    bool archiveLoadPending_ = false; // start-up's archive load waits for the first paint
    QtFileCopier* runningCopier_ = nullptr; // the copy job's, while one runs
    WindowStateValues remembered_;          // read at start
    bool restoredGeometry_ = false;         // the start took the remembered place
    void RunPendingArchiveLoad();
    QTimer scanCountTimer_;
};

// The program's windows in the order they are created: the main window
// first (its FormCreate runs at once), then the five secondary windows,
// hidden, owned by the main window.
std::unique_ptr<MainWindow> CreateMainWindow(UiServices& ui, std::string programFolder = {});

// Loads Qt's own Italian texts ("Annulla", "Sì", "Apri") whatever the
// machine's locale, and makes Italian the default locale of the widgets.
void InstallItalianTranslation(QApplication& app);

} // namespace vt
