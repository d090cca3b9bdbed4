/*
 * Builds and runs the modal single-rename dialog. Execute fills the dialog for one item, centres
 * it, runs exec and returns renamed_, which only a successful DoRename sets. Each tool button
 * reads the new-name edit through CurrentEdit (name bytes plus a byte-based selection), passes it
 * to one tool function, and Apply writes the ToolResult back. Undo follows textChanged and each
 * SetName, while eventFilter catches Enter in the new-name edit. Each rename is recorded in
 * journal_ as a pass of its own, so the dialog can undo the last pass.
 */
#include "rename/qt/RenameDialog.h"

#include "rename/GroupRename.h"

#include <cerrno>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ShellRows.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/Widgets.h"
#include "selection/Volumes.h"

namespace vt {

namespace {

// A static text on a sunken frame.
QLabel* StaticText(QWidget* parent, const QString& objectName)
{
    auto* l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    // The text can be selected and copied with the mouse but not edited, and the label never takes
    // the keyboard focus.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(380);
    return l;
}

// The tool buttons never take the focus: the new-name edit keeps it, and
// with it the selection the tools work on.
QPushButton* BitBtn(QWidget* parent, const QString& objectName, const QString& caption, const QIcon& icon = {})
{
    auto* b = new QPushButton(icon, caption, parent);
    b->setObjectName(objectName);
    b->setFocusPolicy(Qt::NoFocus);
    // QDialog presses a default or auto-default button on Enter; with both off, none of these
    // buttons can answer the Enter meant for the new-name edit.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QToolButton* SpeedButton(QWidget* parent, const QString& objectName, const QString& caption, const QIcon& icon = {})
{
    QToolButton* b = MakeSpeedButton(parent, objectName, icon, {}, caption);
    // Only an icon-less button switches to text only, so buttons given an icon keep the style
    // MakeSpeedButton chose.
    if (icon.isNull())
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    return b;
}

QComboBox* Combo(QWidget* parent, const QString& objectName, const std::string_view* items, std::size_t count)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(objectName);
    c->setEditable(true);
    // Typed text never becomes an item: it only counts as "no item".
    c->setInsertPolicy(QComboBox::NoInsert);
    for (std::size_t i = 0; i < count; ++i)
        c->addItem(ToQ(std::string(items[i])));
    // Item 0 starts selected with its text shown, so ItemIndex returns 0 until the user picks or
    // types something else.
    c->setCurrentIndex(0);
    return c;
}

} // namespace

template <class F>
void RenameDialog::Guard(F&& f)
{
    // Each handler and FormShow goes through here, so all of them run inside RunGuarded with the
    // dialog's UiServices.
    RunGuarded(ui_, std::forward<F>(f));
}

RenameDialog::RenameDialog(QWidget* parent, UiServices& ui) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("RenameDialog"));
    setWindowTitle(QStringLiteral("Vantaro - Rinomina singola"));
    setModal(true);
    // Fixed border and no buttons in the title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    STVOLREN = StaticText(this, QStringLiteral("STVOLREN"));
    STPATHREN = StaticText(this, QStringLiteral("STPATHREN"));
    EDOLDNAME = new NameEdit(this);
    EDOLDNAME->setObjectName(QStringLiteral("EDOLDNAME"));
    EDOLDNAME->setReadOnly(true);
    // The old name can be clicked and selected for copying, but Tab never moves onto it.
    EDOLDNAME->setFocusPolicy(Qt::ClickFocus);
    EDNEWNAME = new NameEdit(this);
    EDNEWNAME->setObjectName(QStringLiteral("EDNEWNAME"));
    EDNEWNAME->SetAutoSelect(true);
    EDNEWNAME->SetKeepSelection(true);
    // The filter sends this edit's key events to eventFilter before the edit sees them; this is
    // where Enter is taken.
    EDNEWNAME->installEventFilter(this);
    SBUNDO = SpeedButton(this, QStringLiteral("SBUNDO"), QStringLiteral("Undo"),
                         QApplication::style()->standardIcon(QStyle::SP_ArrowBack));
    // Undo starts disabled and is enabled only by a change of the new name or by a tool result.
    SBUNDO->setEnabled(false);

    CBFIND = Combo(this, QStringLiteral("CBFIND"), std::data(kFindItems), std::size(kFindItems));
    CBSOST = Combo(this, QStringLiteral("CBSOST"), std::data(kPutItems), std::size(kPutItems));
    LBSOST = new QLabel(ToQ(std::string(kCounterStartText)), this);
    LBSOST->setObjectName(QStringLiteral("LBSOST"));
    SBPULISCI = SpeedButton(this, QStringLiteral("SBPULISCI"), QStringLiteral("Sostituisci"));
    BitBtn1 = BitBtn(this, QStringLiteral("BitBtn1"), {}, VtIcon(QStringLiteral("case_upper")));
    BitBtn2 = BitBtn(this, QStringLiteral("BitBtn2"), {}, VtIcon(QStringLiteral("case_first")));
    BitBtn3 = BitBtn(this, QStringLiteral("BitBtn3"), {}, VtIcon(QStringLiteral("case_lower")));
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        b->setIconSize(QSize(24, 16));

    GroupBoxCD = new QGroupBox(QStringLiteral("Gestione - CDx"), this);
    GroupBoxCD->setObjectName(QStringLiteral("Panel1"));
    RBCD1 = new QRadioButton(QStringLiteral("- CD1"), GroupBoxCD);
    RBCD1->setObjectName(QStringLiteral("RBCD1"));
    RBCD2 = new QRadioButton(QStringLiteral("- CD2"), GroupBoxCD);
    RBCD2->setObjectName(QStringLiteral("RBCD2"));
    for (QRadioButton* rb : {RBCD1, RBCD2})
        rb->setFocusPolicy(Qt::NoFocus);
    // A QButtonGroup is exclusive by default, so at most one of RBCD1 and RBCD2 is checked;
    // FormShow relies on this when it clears both.
    cdGroup_ = new QButtonGroup(this);
    cdGroup_->addButton(RBCD1);
    cdGroup_->addButton(RBCD2);
    BitBtn5 = BitBtn(GroupBoxCD, QStringLiteral("BitBtn5"), QStringLiteral("Sistema selezione"));
    BitBtn4 = BitBtn(GroupBoxCD, QStringLiteral("BitBtn4"), QStringLiteral("Aggiungi"));
    auto* cdLayout = new QGridLayout(GroupBoxCD);
    cdLayout->addWidget(RBCD1, 0, 0);
    cdLayout->addWidget(RBCD2, 1, 0);
    cdLayout->addWidget(BitBtn5, 0, 1);
    cdLayout->addWidget(BitBtn4, 1, 1);

    GroupBoxNome = new QGroupBox(QStringLiteral("Ricrea nome "), this);
    GroupBoxNome->setObjectName(QStringLiteral("Panel2"));
    BitBtn6 = BitBtn(GroupBoxNome, QStringLiteral("BitBtn6"), QStringLiteral("Crea Nome"));
    auto* nameLayout = new QGridLayout(GroupBoxNome);
    nameLayout->addWidget(new QLabel(QStringLiteral("Selezione = titolo +"), GroupBoxNome), 0, 0);
    nameLayout->addWidget(new QLabel(QStringLiteral("CDx settato + "), GroupBoxNome), 1, 0);
    nameLayout->addWidget(new QLabel(QStringLiteral("estensione file"), GroupBoxNome), 2, 0);
    nameLayout->addWidget(BitBtn6, 0, 1, 3, 1);

    SBRENOK = SpeedButton(this, QStringLiteral("SBRENOK"), QStringLiteral("ACCETTA"),
                          QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton));
    SBRENABORT = SpeedButton(this, QStringLiteral("SBRENABORT"), QStringLiteral("ANNULLA"),
                             QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton));
    SBRENUNDO = SpeedButton(this, QStringLiteral("SBRENUNDO"), QString::fromUtf8(kUndoLastRenameText),
                            QApplication::style()->standardIcon(QStyle::SP_ArrowBack));

    // Layout: the item's place and names on top, the tools below, the two
    // closing buttons at the bottom right.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Volume"), this), 0, 0);
    grid->addWidget(STVOLREN, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Path"), this), 1, 0);
    grid->addWidget(STPATHREN, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Nome corrente"), this), 2, 0);
    grid->addWidget(EDOLDNAME, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Nuovo nome"), this), 3, 0);
    grid->addWidget(EDNEWNAME, 3, 1, 1, 2);
    grid->addWidget(SBUNDO, 3, 3);

    auto* subst = new QHBoxLayout;
    subst->addWidget(new QLabel(QStringLiteral("Sostituisci"), this));
    subst->addWidget(CBFIND);
    subst->addWidget(new QLabel(QStringLiteral("Con"), this));
    subst->addWidget(CBSOST);
    subst->addWidget(SBPULISCI);
    subst->addWidget(LBSOST, 1);

    auto* tools = new QHBoxLayout;
    auto* caseButtons = new QVBoxLayout;
    caseButtons->addWidget(BitBtn1);
    caseButtons->addWidget(BitBtn2);
    caseButtons->addWidget(BitBtn3);
    tools->addLayout(caseButtons);
    tools->addWidget(GroupBoxCD);
    tools->addWidget(GroupBoxNome);
    tools->addStretch(1);
    auto* closing = new QVBoxLayout;
    closing->addWidget(SBRENUNDO);
    closing->addStretch(1);
    closing->addWidget(SBRENOK);
    closing->addWidget(SBRENABORT);
    tools->addLayout(closing);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(subst);
    main->addLayout(tools);
    // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Turns a member-function pointer into a slot that calls that member through Guard, so every
    // connection below runs guarded.
    auto guarded = [this](void (RenameDialog::*handler)()) { return [this, handler] { Guard([&] { (this->*handler)(); }); }; };
    connect(SBPULISCI, &QToolButton::clicked, this, guarded(&RenameDialog::SBPULISCIClick));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(&RenameDialog::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, guarded(&RenameDialog::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, guarded(&RenameDialog::BitBtn3Click));
    connect(BitBtn4, &QPushButton::clicked, this, guarded(&RenameDialog::BitBtn4Click));
    connect(BitBtn5, &QPushButton::clicked, this, guarded(&RenameDialog::BitBtn5Click));
    connect(BitBtn6, &QPushButton::clicked, this, guarded(&RenameDialog::BitBtn6Click));
    connect(SBUNDO, &QToolButton::clicked, this, guarded(&RenameDialog::SBUNDOClick));
    connect(SBRENOK, &QToolButton::clicked, this, guarded(&RenameDialog::SBRENOKClick));
    connect(SBRENABORT, &QToolButton::clicked, this, guarded(&RenameDialog::SBRENABORTClick));
    connect(SBRENUNDO, &QToolButton::clicked, this, guarded(&RenameDialog::SBRENUNDOClick));
    // Every change of the new name's text, typed or set, ends up in EDNEWNAMEChange and enables
    // Undo.
    connect(EDNEWNAME, &QLineEdit::textChanged, this, guarded(&RenameDialog::EDNEWNAMEChange));
}

// ------------------------------------------------------------------ opening

void RenameDialog::Fill(const std::string& folder, const std::string& name)
{
    folder_ = folder;
    STPATHREN->setText(PathToQ(folder));
    STVOLREN->setText(ToQ(GetVolumeLabel(folder)));
    EDOLDNAME->SetName(name);
    EDNEWNAME->SetName(name);
    // Undo is disabled after the SetName calls, so a textChanged that setting the names may send
    // cannot leave it on for a fresh opening.
    SBUNDO->setEnabled(false);
    renamed_ = false;
    // Clearing enterDown_ means an Enter release must follow an Enter press inside this opening
    // before it can rename.
    enterDown_ = false;
}

bool RenameDialog::Execute(const std::string& folder, const std::string& name)
{
    Fill(folder, name);
    adjustSize();
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    exec();
    return renamed_;
}

bool RenameDialog::Execute(const ShellRows& rows)
{
    int row = rows.FirstSelected();
    // FirstSelected returns a negative row when nothing is selected; the dialog then never opens
    // and reports no rename.
    if (row < 0)
        return false;
    return Execute(rows.FolderPath(), rows.Caption(row));
}

void RenameDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. FormShow runs only for the dialog's own show, so a restore does not reset the CD
    // buttons or the selection.
    if (!e->spontaneous())
        Guard([&] { FormShow(); });
}

void RenameDialog::FormShow()
{
    // An exclusive group never lets both buttons go off by themselves.
    cdGroup_->setExclusive(false);
    RBCD1->setChecked(false);
    RBCD2->setChecked(false);
    cdGroup_->setExclusive(true);
    // The starting CD choice is read from the old name, not the new one. CDChoice::None leaves
    // both buttons off.
    switch (CDChoiceOf(EDOLDNAME->Name())) {
    case CDChoice::CD1: RBCD1->setChecked(true); break;
    case CDChoice::CD2: RBCD2->setChecked(true); break;
    case CDChoice::None: break;
    }
    // OtherFocusReason counts as a non-mouse arrival, so the auto-select of EDNEWNAME applies.
    // selectAll then selects the whole name explicitly.
    EDNEWNAME->setFocus(Qt::OtherFocusReason);
    EDNEWNAME->selectAll();
}

// ------------------------------------------------------------------ tools

CDChoice RenameDialog::CDState() const
{
    if (RBCD1->isChecked())
        return CDChoice::CD1;
    if (RBCD2->isChecked())
        return CDChoice::CD2;
    return CDChoice::None;
}

EditText RenameDialog::CurrentEdit() const
{
    // Positions are in bytes of Name(), the units the tool functions work in, not Qt characters.
    return {EDNEWNAME->Name(), EDNEWNAME->SelStartBytes(), EDNEWNAME->SelLengthBytes()};
}

int RenameDialog::ItemIndex(const QComboBox* box)
{
    int i = box->currentIndex();
    // Typing over a chosen item keeps currentIndex but changes currentText. For example, if item 2
    // is picked and a letter is typed after it, the texts differ and the result is -1.
    if (i < 0 || box->currentText() != box->itemText(i))
        return -1;
    return i;
}

void RenameDialog::Apply(const ToolResult& r)
{
    if (r.beep)
        ui_.Beep();
    if (r.counter)
        LBSOST->setText(ToQ(*r.counter));
    if (r.setText) {
        // Setting the text moves the caret and drops the selection, so the tool's selection is
        // restored only after SetName.
        EDNEWNAME->SetName(r.edit.text);
        // Set again unchanged, the text sends no change; the tool still counts.
        SBUNDO->setEnabled(true);
        EDNEWNAME->SetSelectionBytes(r.edit.selStart, r.edit.selLength);
    }
    // The error is shown last, after the name and counter already show the tool's result.
    if (!r.error.empty())
        ui_.ShowError(r.error);
}

void RenameDialog::SBPULISCIClick() { Apply(SubstituteTool(CurrentEdit(), ItemIndex(CBFIND), ItemIndex(CBSOST))); }
void RenameDialog::BitBtn1Click() { Apply(LetterCaseTool(CurrentEdit(), CaseButton::Upper)); }
void RenameDialog::BitBtn2Click() { Apply(LetterCaseTool(CurrentEdit(), CaseButton::FirstUpper)); }
void RenameDialog::BitBtn3Click() { Apply(LetterCaseTool(CurrentEdit(), CaseButton::Lower)); }
void RenameDialog::BitBtn4Click() { Apply(AddCDTool(CurrentEdit(), CDState())); }
void RenameDialog::BitBtn5Click() { Apply(FixSelectionTool(CurrentEdit(), CDState())); }
void RenameDialog::BitBtn6Click() { Apply(MakeNameTool(CurrentEdit(), CDState())); }

void RenameDialog::SBUNDOClick()
{
    // Restores the old name's exact bytes, including any that are not valid UTF-8, and disables
    // Undo after the reset's textChanged.
    EDNEWNAME->SetName(EDOLDNAME->Name());
    SBUNDO->setEnabled(false);
}

void RenameDialog::EDNEWNAMEChange()
{
    if (!SBUNDO->isEnabled())
        SBUNDO->setEnabled(true);
}

// ------------------------------------------------------------------ closing

bool RenameDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == EDNEWNAME && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(e);
        bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Auto-repeated Enter events are not taken here; they go on to the usual handling.
        if (enter && !k->isAutoRepeat()) {
            if (e->type() == QEvent::KeyPress) {
                enterDown_ = true;
            } else if (enterDown_) {
                // Only an Enter pressed here too: the release of the Enter
                // that opened the dialog from another window does not rename.
                enterDown_ = false;
                // 13 is the key code EDNEWNAMEKeyUp checks for; any other code does nothing there.
                Guard([&] { EDNEWNAMEKeyUp(13); });
            }
            return true; // the dialog's own Enter handling stays out of it
        }
    }
    return QDialog::eventFilter(watched, e);
}

void RenameDialog::EDNEWNAMEKeyUp(int key)
{
    if (key == 13)
        DoRename();
}

void RenameDialog::SBRENOKClick() { DoRename(); }

void RenameDialog::DoRename()
{
    // No test first: an unchanged or empty name goes to the rename as typed.
    // A name whose undecodable bytes the typing could not keep is refused
    // before anything is renamed.
    // The rename goes on record first, as a pass of its own, so that
    // "Annulla ultima rinomina" can give the name back.
    // A film's sidecar files are renamed with it, or nothing is.
    GroupRenameResult r{EILSEQ, {}};
    // The error starts as EILSEQ, so a name refused for lost bytes reports an illegal byte
    // sequence without anything being touched.
    if (!EDNEWNAME->LostBytes()) {
        const RenameGroup group =
            MakeRenameGroup(folder_, EDOLDNAME->Name(), EDNEWNAME->Name(), videoTypes_, sidecarTypes_);
        // The single group gets a fresh journal pass, and front() is its one result.
        r = RenameGroups({group}, &journal_, journal_.BeginPass()).front();
    }
    renamed_ = r.err == 0;
    if (!renamed_) {
        // The reason on a second line; the dialog stays open with the name
        // as typed, so the user can correct it or cancel.
        ui_.ShowError(std::string(kRenameFailedText) + "\n" + GroupRenameFailureText(r));
        // Focus returns to the new name. Its kept selection survives the message box, so the user
        // can correct the name at once.
        EDNEWNAME->setFocus();
        return;
    }
    // Closes the modal loop; Execute then returns renamed_, which is true here.
    done(QDialog::Accepted);
}

// Undoes the last recorded pass of this dialog's journal and shows its summary. The dialog stays
// open and renamed_ is not changed.
void RenameDialog::SBRENUNDOClick() { ui_.Message(MsgIcon::None, UndoSummaryText(UndoPass(journal_))); }

void RenameDialog::SBRENABORTClick()
{
    // Cleared before reject, so Execute and Renamed() report no rename even after an earlier
    // failed attempt in the same opening.
    renamed_ = false;
    reject();
}

} // namespace vt
