#pragma once
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

#include "archive/FilmArchive.h"

namespace vt {

// The picture view of the details window: a JPEG shown scaled to fit, its
// proportions kept, centred.
class PictureView : public QLabel {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    // Throws PlatformError with the reader's text when the file cannot be
    // decoded; the view is then unchanged.
    void LoadFromFile(const std::string& path);
    void ClearPicture();
    bool HasPicture() const { return !picture_.isNull(); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Rescale();
    QPixmap picture_;
};

// Details of one archive title with its cover picture. It has no logic of
// its own: ShowRecord fills and shows it.
class TitleDetailsWindow : public QDialog {
    Q_OBJECT
public:
    TitleDetailsWindow(QWidget* parent, const ArchiveState& archive);

    // Fills the window from record n of the archive, sets its picture
    // (cover, else poster) and shows it modally over its parent. A picture
    // that cannot be decoded throws PlatformError before the window is
    // shown.
    void ShowRecord(int n);

    QLineEdit* DBEDtitolo;
    QLineEdit* DBEDgenere;
    QLineEdit* DBEDdurata;
    QLineEdit* DBEDdatau;
    QLineEdit* DBEDdataa;
    QLineEdit* DBEDattore1;
    QLineEdit* DBEDattore2;
    QLineEdit* DBEDregia;
    QLineEdit* DBEDposizione;
    QLineEdit* DBEDdimmb;
    QPlainTextEdit* DBMtrama;
    PictureView* DBJPGcover;

private:
    const ArchiveState& archive_;
};

} // namespace vt
