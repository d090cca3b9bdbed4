#pragma once
// CatalogWindow ("Catalogo"): the media of the disk catalogue, whether each
// is plugged in now, a search of every catalogued title as the user types,
// and the stored medium opened in the media title list.
#include <QDialog>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "catalog/Catalog.h"
#include "media/MediaTitles.h"
#include "platform/UiServices.h"

namespace vt {

// What the catalogue window asks of the main window.
class CatalogHost {
public:
    virtual ~CatalogHost() = default;
    // The catalogue file of the settings (or the per-user default).
    virtual std::string CatalogPath() const = 0;
    // Shows the media title list after a stored medium was opened in it.
    virtual void ShowStoredMediumList(const std::string& label, const std::string& mountedAt) = 0;
};

class CatalogWindow : public QDialog {
    Q_OBJECT
public:
    CatalogWindow(QWidget* parent, MediaState& media, UiServices& ui, CatalogHost& host);
    ~CatalogWindow() override;

    // Opens the catalogue of the settings and shows the window modally. A
    // catalogue that cannot be opened throws (the error box names the
    // file) and the window stays closed.
    void Execute();
    // Opens the catalogue and fills the window without showing it.
    void Open();
    // The media list read again.
    void RefreshMedia();
    // The label of the selected medium; empty when none is.
    std::string SelectedLabel() const;

    // ---- handlers
    void EDCATFINDChange();
    void LVCATMEDIASelectItem();
    void LVCATFINDSelectItem();
    void SBCATOPENClick();
    void SBCATDELClick();
    void SBCATEDITClick();

    QTreeWidget* LVCATMEDIA;
    QLineEdit* EDCATLABEL;
    QLineEdit* EDCATNOTE;
    QPushButton* SBCATEDIT;
    QPushButton* SBCATOPEN;
    QPushButton* SBCATDEL;
    QLineEdit* EDCATFIND;
    // The filters beside the search field (CatalogFilter).
    QSpinBox* EDCATMAXH;     // Altezza max, 0: any
    QLineEdit* EDCATCODEC;   // video codec
    QLineEdit* EDCATAUDIO;   // an audio language
    QCheckBox* CBCATNOAUDIO; // ... that the title lacks
    QLineEdit* EDCATSUB;     // a subtitle language
    QCheckBox* CBCATNOSUB;
    QCheckBox* CBCATHDR;
    QLineEdit* EDCATSHORTER; // "80m"
    QLineEdit* EDCATLONGER;  // "3h"
    // The filter the controls say; a length that cannot be read is left out.
    CatalogFilter FilterFromControls() const;
    QTreeWidget* LVCATFIND;
    QLabel* LBCATSTATUS;

    // The most titles a search shows.
    static constexpr std::size_t kShownHits = 1000;

private:
    template <class F>
    void Guard(F&& f);
    void SelectMedium(const std::string& label);

    MediaState& media_;
    UiServices& ui_;
    CatalogHost& host_;
    std::unique_ptr<Catalog> catalog_;
    std::string path_; // the file open
};

} // namespace vt
