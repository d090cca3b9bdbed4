/*
 * Implements UiServices with Qt message boxes, the application override cursor and a sound effect,
 * and converts between the core's byte strings and QString. busyDepth_ counts nested SetBusy
 * calls, so only the outermost pair pushes and pops the wait cursor. Each dialog method pushes an
 * arrow cursor when the count is above zero and pops it after exec, which keeps the override stack
 * balanced.
 */
#include "platform/qt/QtUiServices.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>

#include "platform/Files.h"
#include "platform/Text.h"

namespace vt {

// ToQ and FromQ treat text as UTF-8, while PathToQ and PathFromQ go through QFile's file-name
// codec, the pair used for names on disk.
QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromQ(const QString& s)
{
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}
QString PathToQ(const std::string& path) { return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))); }
std::string PathFromQ(const QString& path)
{
    QByteArray b = QFile::encodeName(path);
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QtUiServices::QtUiServices() = default;
QtUiServices::~QtUiServices() = default;

void QtUiServices::Beep() { QApplication::beep(); }

namespace {
// Titles of the message boxes, as the Italian desktop words them.
QString TitleFor(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Error: return QStringLiteral("Errore");
    case MsgIcon::Warning: return QStringLiteral("Avviso");
    case MsgIcon::Information: return QStringLiteral("Informazioni");
    // Any other icon, such as None, takes the application name as its title.
    default: return QApplication::applicationName();
    }
}
QMessageBox::Icon BoxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}
// The text as the terminal's messages show it: the lone CR that breaks
// the lines of a text written for the Windows message box becomes a line
// break, and a control character in a name a "?".
QString BoxText(const std::string& text) { return ToQ(PrintableText(text, true)); }
} // namespace

void QtUiServices::Message(MsgIcon icon, const std::string& text)
{
    // A message box must be seen: lift the busy cursor while it is up.
    bool busy = busyDepth_ > 0;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    // parent_ is a QPointer, so a window that has been destroyed yields null and the box opens
    // without a parent.
    QMessageBox box(BoxIcon(icon), TitleFor(icon), BoxText(text), QMessageBox::Ok, parent_.data());
    box.setTextFormat(Qt::PlainText); // a name that looks like markup is shown as it is
    box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
}

bool QtUiServices::Confirm(MsgIcon icon, const std::string& text)
{
    bool busy = busyDepth_ > 0;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    // With no icon, Confirm shows the question icon.
    QMessageBox box(icon == MsgIcon::None ? QMessageBox::Question : BoxIcon(icon), QStringLiteral("Conferma"), BoxText(text),
                    QMessageBox::Yes | QMessageBox::No, parent_.data());
    box.setTextFormat(Qt::PlainText);
    // No is the default button, so pressing Enter without choosing does not confirm.
    box.setDefaultButton(QMessageBox::No);
    bool yes = box.exec() == QMessageBox::Yes;
    if (busy)
        QApplication::restoreOverrideCursor();
    return yes;
}

// Returns the index of the button clicked. answer starts as escapeButton and is replaced only when
// clickedButton matches one of the added buttons, so escapeButton, even -1, comes back when none
// matches.
int QtUiServices::Choose(MsgIcon icon, const std::string& text, const std::vector<std::string>& buttons,
                         int escapeButton)
{
    bool busy = busyDepth_ > 0;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(icon == MsgIcon::None ? QMessageBox::Question : BoxIcon(icon), QStringLiteral("Conferma"),
                    BoxText(text), QMessageBox::NoButton, parent_.data());
    std::vector<QPushButton*> pushed;
    for (const auto& b : buttons)
        pushed.push_back(box.addButton(ToQ(b), QMessageBox::ActionRole));
    // An escapeButton out of range sets neither the escape button nor the default button.
    if (escapeButton >= 0 && static_cast<std::size_t>(escapeButton) < pushed.size()) {
        box.setEscapeButton(pushed[static_cast<std::size_t>(escapeButton)]);
        box.setDefaultButton(pushed[static_cast<std::size_t>(escapeButton)]);
    }
    box.exec();
    int answer = escapeButton;
    for (std::size_t i = 0; i < pushed.size(); ++i)
        if (box.clickedButton() == pushed[i])
            answer = static_cast<int>(i);
    if (busy)
        QApplication::restoreOverrideCursor();
    return answer;
}

// A SetBusy(false) at depth 0 is ignored, so the count never goes below zero and the cursor is
// never popped without a push.
void QtUiServices::SetBusy(bool busy)
{
    if (busy) {
        if (busyDepth_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0) {
        if (--busyDepth_ == 0)
            QApplication::restoreOverrideCursor();
    }
}

void QtUiServices::ProcessEvents() { QApplication::processEvents(); }

// A file that does not exist plays nothing and leaves the current sound as it is.
void QtUiServices::PlaySound(const std::string& path)
{
    if (!FileExists(path))
        return;
    // A new sound replaces the one playing.
    sound_ = std::make_unique<QSoundEffect>();
    sound_->setSource(QUrl::fromLocalFile(PathToQ(path)));
    sound_->play();
}

} // namespace vt
