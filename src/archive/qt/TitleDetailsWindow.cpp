/*
 * Builds a modal dialog that shows one archive record's details beside its cover picture, scaled
 * to fit. PictureView keeps the decoded image in picture_ and, on each load and each resize, sets
 * a copy scaled to the label's current size, so every scaling starts from the full image. The
 * constructor lays out the text fields and the plot box on the left and the framed picture on the
 * right. ShowRecord reads the record with DetailsOf, sets the picture first, fills the fields,
 * centres the dialog over its parent and runs it modally.
 */
#include "archive/qt/TitleDetailsWindow.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "archive/FilmDetails.h"
#include "platform/Error.h"
#include "platform/qt/QtUiServices.h"

namespace vt {

PictureView::PictureView(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(100, 100);
    // Ignored size policies make the label disregard its pixmap's size hint, so a large picture
    // cannot force the dialog wider or taller; the layout alone sizes the view.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PictureView::LoadFromFile(const std::string& path)
{
    QImageReader reader(PathToQ(path));
    // Applies the orientation stored in the image's metadata, so a photo saved rotated is shown
    // upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // The throw comes before picture_ is assigned, so a failed load leaves the previous picture in
    // place.
    if (image.isNull())
        throw PlatformError(FromQ(reader.errorString()) + ": " + path);
    picture_ = QPixmap::fromImage(image);
    Rescale();
}

void PictureView::ClearPicture()
{
    picture_ = QPixmap();
    // Resetting picture_ as well as the label's pixmap turns later Rescale calls into no-ops, so a
    // resize cannot bring the old picture back.
    clear();
}

void PictureView::resizeEvent(QResizeEvent* e)
{
    // The base handler runs first so that size() already holds the new size when the picture is
    // scaled.
    QLabel::resizeEvent(e);
    Rescale();
}

void PictureView::Rescale()
{
    if (picture_.isNull())
        return;
    // Always scaled from the stored original: for example, a 1000x1500 picture in a 300x300 view
    // becomes 200x300, centred.
    setPixmap(picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

namespace {
QLineEdit* Field(QWidget* parent, const char* name, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Read-only fields get a tinted background so that they stand apart from the editable ones.
    if (readOnly) {
        e->setReadOnly(true);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, QColor(0xff, 0xff, 0xe1)); // the info colour
        e->setPalette(pal);
    }
    return e;
}
// Every caption in the window's own font: "Titolo" and "Genere" are no
// larger than the others.
QLabel* Caption(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }
} // namespace

TitleDetailsWindow::TitleDetailsWindow(QWidget* parent, const ArchiveState& archive)
    : QDialog(parent), archive_(archive)
{
    setObjectName(QStringLiteral("TitleDetailsWindow"));
    setWindowTitle(QStringLiteral("Vantaro - Dettagli titolo in Database"));
    setModal(true);
    setMinimumSize(680, 460);
    resize(680, 460);

    auto* datidb = new QWidget(this);
    datidb->setObjectName(QStringLiteral("DATIDB"));
    auto* g = new QGridLayout(datidb);
    DBEDtitolo = Field(datidb, "DBEDtitolo", true);
    DBEDgenere = Field(datidb, "DBEDgenere", false);
    DBEDdurata = Field(datidb, "DBEDdurata", false);
    DBEDdatau = Field(datidb, "DBEDdatau", false);
    DBEDdataa = Field(datidb, "DBEDdataa", true);
    DBEDattore1 = Field(datidb, "DBEDattore1", false);
    DBEDattore2 = Field(datidb, "DBEDattore2", false);
    DBEDregia = Field(datidb, "DBEDregia", false);
    DBEDposizione = Field(datidb, "DBEDposizione", false);
    DBEDdimmb = Field(datidb, "DBEDdimmb", true);
    // r is the grid row. A field that ends its row takes r++, so the rows run Titolo 0,
    // Genere/Durata 1, Anno 2, Attori A 3, Attori B 4, Regia 5, Posizione 6, the Trama caption 7,
    // and the plot box 8.
    int r = 0;
    g->addWidget(Caption(datidb, "Titolo"), r, 0);
    g->addWidget(DBEDtitolo, r++, 1, 1, 3);
    g->addWidget(Caption(datidb, "Genere"), r, 0);
    g->addWidget(DBEDgenere, r, 1);
    g->addWidget(Caption(datidb, "Durata"), r, 2);
    g->addWidget(DBEDdurata, r++, 3);
    g->addWidget(Caption(datidb, "Anno"), r, 0);
    g->addWidget(DBEDdatau, r, 1);
    g->addWidget(Caption(datidb, "Data Arrivo"), r, 2);
    g->addWidget(DBEDdataa, r++, 3);
    g->addWidget(Caption(datidb, "Attori A"), r, 0);
    g->addWidget(DBEDattore1, r++, 1, 1, 3);
    g->addWidget(Caption(datidb, "Attori B"), r, 0);
    g->addWidget(DBEDattore2, r++, 1, 1, 3);
    g->addWidget(Caption(datidb, "Regia"), r, 0);
    g->addWidget(DBEDregia, r++, 1, 1, 3);
    g->addWidget(Caption(datidb, "Posizione"), r, 0);
    g->addWidget(DBEDposizione, r, 1);
    g->addWidget(Caption(datidb, "Dim MB"), r, 2);
    g->addWidget(DBEDdimmb, r++, 3);
    g->addWidget(Caption(datidb, "Trama"), r++, 0);
    DBMtrama = new QPlainTextEdit(datidb);
    DBMtrama->setObjectName(QStringLiteral("DBMtrama"));
    DBMtrama->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g->addWidget(DBMtrama, r, 0, 1, 4);
    // Only the plot row stretches, so extra height goes to the plot box and the single-line fields
    // keep their height.
    g->setRowStretch(r, 1);

    // The bevelled frame around the picture.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("VrBlotter3"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(4);
    frame->setStyleSheet(QStringLiteral("#VrBlotter3 { background: #808080; border: 4px outset #32cd32; }"));
    auto* fl = new QVBoxLayout(frame);
    fl->setContentsMargins(6, 6, 6, 6);
    DBJPGcover = new PictureView(frame);
    DBJPGcover->setObjectName(QStringLiteral("DBJPGcover"));
    fl->addWidget(DBJPGcover);

    auto* h = new QHBoxLayout(this);
    // Stretch factors 3 and 2 give the fields three fifths of any extra width and the picture two
    // fifths.
    h->addWidget(datidb, 3);
    h->addWidget(frame, 2);
}

void TitleDetailsWindow::ShowRecord(int n)
{
    TitleDetailsWindow& f = *this;
    FilmDetails d = DetailsOf(archive_, n);
    // The picture first: one that cannot be decoded stops here, before
    // anything is shown.
    if (d.picture.empty())
        f.DBJPGcover->ClearPicture();
    else
        f.DBJPGcover->LoadFromFile(d.picture);
    f.DBEDtitolo->setText(PathToQ(d.titolo));
    f.DBEDgenere->setText(ToQ(d.genere));
    f.DBEDdurata->setText(ToQ(d.durata));
    f.DBEDdatau->setText(ToQ(d.datau));
    f.DBEDdataa->setText(ToQ(d.dataa));
    f.DBEDattore1->setText(ToQ(d.attore1));
    f.DBEDattore2->setText(ToQ(d.attore2));
    f.DBEDregia->setText(ToQ(d.regia));
    f.DBEDposizione->setText(ToQ(d.posizione));
    f.DBEDdimmb->setText(ToQ(d.dimmb));
    f.DBMtrama->setPlainText(ToQ(d.trama));
    // A dialog with no parent is left where Qt places it.
    if (parentWidget())
        f.move(parentWidget()->geometry().center() - f.rect().center());
    // exec blocks until the user closes the window, so ShowRecord returns only after that.
    f.exec();
}

} // namespace vt
