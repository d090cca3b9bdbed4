/*
 * Explains the title check's state images on the shell list in two ways. The first is a legend
 * strip of the marks with short words, built hidden. The second is an event filter on the list's
 * viewport that answers a tooltip event over a marked row with the text from CheckStateHint. The
 * legend's pictures come from ImageList3 at the kOutcome indexes, and their tooltips come from the
 * same CheckStateHint, so the legend and the row tips give the same text for each mark.
 */
#include "archive/qt/CheckLegend.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include "archive/TitleCheck.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/ShellBrowser.h"

namespace vt {

namespace {

// Answers the viewport's tooltip events with the hint of the row's mark.
class CheckHintFilter : public QObject {
public:
    // The list is the QObject parent, so the filter is deleted along with it.
    CheckHintFilter(ShellList* list) : QObject(list), list_(list) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Every other event, and tooltip events of any other object, pass on unhandled.
        if (e->type() != QEvent::ToolTip || watched != list_->viewport())
            return false;
        auto* help = static_cast<QHelpEvent*>(e);
        // A point below the last row gives an invalid index and so an empty hint. Otherwise the
        // hint depends on the row's state image and on whether its caption names a "CD2" part.
        const QModelIndex index = list_->indexAt(help->pos());
        const std::string hint = index.isValid() ? CheckStateHint(list_->StateImage(index.row()),
                                                                  IsSecondPartName(list_->Caption(index.row())))
                                                 : std::string();
        if (hint.empty())
            return false; // the list's own tooltip, if it has one
        // With the row's rectangle given, the tip hides once the mouse leaves that row. Returning
        // true keeps the list from showing a tooltip of its own.
        QToolTip::showText(help->globalPos(), ToQ(hint), list_->viewport(), list_->visualRect(index));
        return true;
    }

private:
    ShellList* list_;
};

} // namespace

QWidget* MakeCheckLegend(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("CHECKLEGEND"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(3);
    // Indexed by the kOutcome constants, so the list must reach index kOutcomeMissing (6).
    const QList<QIcon> marks = ImageList3();
    auto picture = [&](int index, const QString& hint) {
        auto* l = new QLabel(w);
        l->setPixmap(marks[index].pixmap(16, 16));
        l->setToolTip(hint);
        h->addWidget(l);
    };
    auto text = [&](const QString& t) {
        auto* l = new QLabel(t, w);
        h->addWidget(l);
        h->addSpacing(6);
    };
    // The marks differ in shape as well as colour: "=" same details, the
    // crossed "=" different details, "!" not found.
    picture(kOutcomeArchiveEqual, ToQ(CheckStateHint(kOutcomeArchiveEqual, false)));
    picture(kOutcomeMediaEqual, ToQ(CheckStateHint(kOutcomeMediaEqual, false)));
    text(QStringLiteral("uguale"));
    picture(kOutcomeArchiveDiffers, ToQ(CheckStateHint(kOutcomeArchiveDiffers, false)));
    picture(kOutcomeMediaDiffers, ToQ(CheckStateHint(kOutcomeMediaDiffers, false)));
    text(QStringLiteral("diverso"));
    picture(kOutcomeMissing, ToQ(CheckStateHint(kOutcomeMissing, false)));
    text(QStringLiteral("mancante"));
    // The same text is used as the label and as its tooltip, so a note cut short can still be read
    // in full.
    const QString note = QStringLiteral("cilindro: archivio, rettangolo: media; il CD2 ha il segno del CD1");
    auto* db = new QLabel(note, w);
    db->setObjectName(QStringLiteral("CHECKLEGENDNOTE"));
    db->setToolTip(note);
    // On a narrow list the note is cut, it never widens the list.
    db->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(db, 1);
    w->setToolTip(QStringLiteral("Segni del controllo titoli: passare sopra una riga per i dettagli"));
    w->hide();
    return w;
}

void InstallCheckHints(ShellList* list)
{
    // Installed on the viewport, not the list, because that is where the tooltip events of the
    // rows arrive.
    list->viewport()->installEventFilter(new CheckHintFilter(list));
}

} // namespace vt
