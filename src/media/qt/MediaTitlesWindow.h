#pragma once
// MediaTitlesWindow: the titles of the medium scanned last, in a list the user sorts
// by any column and searches for duplicate titles; the selected title can
// be played or its file deleted. The rows are the media title table of the
// program state, shown through MediaTitleModel; the window keeps none of
// its own.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <cstdint>
#include <functional>

#include "media/MediaTitles.h"
#include "media/PlayerLaunch.h"
#include "platform/UiServices.h"

namespace vt {

class MediaTitleModel;

// What the media titles window asks of the main window.
class MediaTitlesHost {
public:
    virtual ~MediaTitlesHost() = default;
    // The player chosen in the settings (PLAYER).
    virtual std::string PlayerPath() const = 0;
    // CANCELLA deletes for good instead of moving to the Trash.
    virtual bool DeletePermanently() const = 0;
    // The catalogue of disks that "Salva nel catalogo" stores into.
    virtual std::string CatalogPath() const = 0;
    // "Stesso film in altro formato": the duplicate search ignores the
    // titles' extensions.
    virtual bool AnyFormat() const { return false; }
};

class MediaTitlesWindow : public QDialog {
    Q_OBJECT
public:
    MediaTitlesWindow(QWidget* parent, MediaState& media, UiServices& ui, const MediaTitlesHost& host);

    // PUMHDEXEC, after the scan: panel 0 := "Numero titoli trovati : N",
    // the new rows, shown modally.
    // `stopped`: the user stopped the scan; panel 1 says so, with the count.
    void ShowAfterScan(bool stopped = false);
    // Before ShowAfterScan: the folders the scan could not read, one
    // message each ("cartella non letta: ..."), for the "Messaggi" list,
    // whose last line counts them; none hides the list.
    void SetScanMessages(const std::vector<std::string>& unreadFolders, bool stopped);
    // PUMHDSHOWLIST: shown modally with the rows as they are.
    void ShowList();
    // "Apri nella lista titoli" of the catalogue: the list holds a stored
    // medium (not to be stored again); the panels say which and where.
    void ShowStored(const std::string& label, const std::string& mountedAt);
    // Shows the table's rows again after the logic changed it.
    void Reload();
    // Index of the selected row (= table entry), -1 when none is.
    int SelectedRow() const;

    // ---- handlers
    void FormShow();
    void LVSUCColumnClick(int column);
    void LVSUCSelectItem(bool selected);
    // A double click plays the title, as PLAY does.
    void LVSUCDblClick();
    // "Dettagli titolo DB" of the list's menu: the archive details of the
    // selected title, when it is in the archive.
    void PUMDETTTITClick();
    void SBSEARCHClick();
    void SBCATSAVEClick(); // "Salva nel catalogo"
    void SBHDDELClick();
    void SBHDPLAYClick();
    // The header's menu: shows or hides an optional detail column; shown,
    // the details of the titles that have none are read first.
    void ShowDetailColumn(int column, bool shown);
    // "Esporta CSV…": the list, as it is ordered, to a CSV file.
    void SBCSVClick();

    // LVSUCDblClick on a title of the archive calls this with its record
    // number. The title-details window is wired here when it exists; until
    // then a double click does nothing.
    std::function<void(std::int32_t recordNumber)> ShowFilmDetailsHook;
    // How PLAY starts the player; tests record the command instead.
    Spawner spawn;
    // The file "Esporta CSV…" writes, asked of the user; empty: none
    // chosen. Tests answer it.
    std::function<std::string()> AskCsvPath;

    QTreeView* LVSUC;
    MediaTitleModel* model;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0; // the count of the scan
    QLabel* StatusPanel1; // this window's messages
    QListWidget* LBMESSAGGI; // what the last scan could not read, and its count
    QMenu* PopupMenu1;
    QMenu* PUMCOLONNE;                 // the header's menu of optional columns
    QAction* PUMCOL[kMediaColumnCount - kFirstDetailColumn];
    QToolButton* SBCSV;
    QAction* PUMHDPLAY;
    QAction* PUMDETTTIT;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QCheckBox* CBSDDATAF;
    QCheckBox* CBSDDIMF;
    QCheckBox* CBSDRIS;
    QToolButton* SBSEARCH;
    QToolButton* SBCATSAVE;
    QGroupBox* GroupBox2;
    QToolButton* SBHDPLAY;
    QToolButton* SBHDDEL;

protected:
    void showEvent(QShowEvent* e) override;

private:
    template <class F>
    void Guard(F&& f);
    // After a sort: the header shows its column and direction, and the
    // list starts again from its first row.
    void ShowSorted();
    // The detail columns as MediaState says.
    void ApplyDetailColumns();

    MediaState& media_;
    UiServices& ui_;
    const MediaTitlesHost& host_;
    bool shownOnce_ = false;
};

} // namespace vt
